// The state document: the fast reader must agree with the reference reading of the same text, nlohmann's.
#include "FuzzInput.h"
#include "state/StateModels.h"
#include "support/StateDocumentReference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray document = FuzzInput::bytes(data, size);
    const std::optional<PanelState> state = PanelState::decode(document);
    const std::optional<JSONValue> tree = StateDocumentReference::documentTree(document);
    const std::optional<PanelState> reference = tree ? StateDocumentReference::read(*tree) : std::nullopt;
    FuzzInput::require(state == reference, "the document reads as its tree does");
    return 0;
}
