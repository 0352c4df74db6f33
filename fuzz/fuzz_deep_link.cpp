// quillmote:// links: any text resolves to one target.
#include "FuzzInput.h"
#include "app/DeepLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const DeepLink::Target target = DeepLink::resolve(FuzzInput::text(data, size));
    // Only a conversation link carries a rule of its own; for the other targets it is enough that
    // resolve() returns.
    if (const auto *open = std::get_if<DeepLink::OpenConversation>(&target))
        FuzzInput::require(!open->handle.isEmpty(), "a conversation link names a handle");
    return 0;
}
