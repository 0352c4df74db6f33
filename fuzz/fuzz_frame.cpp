// The socket's frame decoder: any line, decoded or refused, never a crash.
#include "FuzzInput.h"
#include "ipc/IPCContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray line = FuzzInput::bytes(data, size);
    if (const std::optional<NotifyFrame> frame = NotifyFrame::decode(line)) {
        FuzzInput::require(!line.contains('\0'), "a frame holding a NUL is refused");
        FuzzInput::require(!frame->displayTitle().isNull(), "a decoded frame has a title to show");
    }
    return 0;
}
