// The tool's answers and AnyCodable: an output decodes or is refused as malformed, and a decoded value
// reads back the same from its own encoding.
#include "FuzzInput.h"
#include "cli/CLIError.h"
#include "cli/CLIRunner.h"
#include "common/Json.h"
#include "common/Text.h"
#include "intents/AnyCodable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output = FuzzInput::bytes(data, size);
    std::optional<AnyCodable> answer;
    try {
        answer = CLIRunner::decodeAnswer<AnyCodable>({QStringLiteral("status")},
                                                     CLIResult{0, Text::fromUtf8Lossy(output), {}});
    } catch (const CLIError &error) {
        FuzzInput::require(error.kind() == CLIError::Kind::MalformedOutput, "an undecodable answer is malformed");
        return 0;
    }
    const std::optional<QByteArray> encoded = answer->encode();
    FuzzInput::require(encoded.has_value(), "a decoded answer encodes");
    const std::optional<nlohmann::json> again = Json::parse(*encoded);
    FuzzInput::require(again && AnyCodable::fromJson(*again) == answer, "an encoded answer reads back the same");
    return 0;
}
