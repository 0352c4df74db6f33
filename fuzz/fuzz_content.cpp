// A message's content: parts, preview, search text and pretty text, for each message type family. The
// first byte picks the type; the rest is the content's JSON text. The texts stay within their bounds.
#include "FuzzInput.h"
#include "state/ContentNormalizer.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::array<QString, 5> types = {QStringLiteral("chat"), QStringLiteral("agent.finding"),
                                                 QStringLiteral("agent.task"), QStringLiteral("artifact.file"),
                                                 QStringLiteral("agent.discussion")};
    const QString &type = types[data[0] % types.size()];
    const std::optional<JSONValue> content = JSONValue::parse(FuzzInput::bytes(data + 1, size - 1));
    if (!content)
        return 0;
    FuzzInput::require(!ContentNormalizer::parts(*content).isEmpty(), "every content has a part");
    FuzzInput::require(!ContentNormalizer::preview(type, *content).isEmpty(), "every content has a preview");
    // Its plain texts come from the input; what the pretty-printer adds is bounded.
    FuzzInput::require(ContentNormalizer::searchText(*content).size() <=
                           static_cast<qsizetype>(size) + ContentNormalizer::searchTextMaximumPrettyLength + 1,
                       "the search text stays within its bound");
    FuzzInput::require(content->pretty().size() <= JSONValue::prettyMaximumLength + 1,
                       "the pretty text stays within its bound");
    return 0;
}
