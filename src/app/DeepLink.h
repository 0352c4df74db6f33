#pragma once

#include <QString>

#include <variant>

// What a quillmote:// link asks for, decided from the link's raw text.
namespace DeepLink {

struct NoURL {};          // empty or not a URL at all
struct ForeignScheme {};  // no scheme, or not exactly "quillmote"
struct OpenConversation { // conversation/<handle> or open?conversation=<handle>
    QString handle;
};
struct LegacySender { // open?sender=<handle>: only logged
    QString handle;
};
struct NoTarget { // a quillmote link without a usable handle
    QString absoluteString;
};

using Target = std::variant<NoURL, ForeignScheme, OpenConversation, LegacySender, NoTarget>;

// The scheme is compared on the raw text, since URL parsers lower-case it.
Target resolve(const QString &text);

} // namespace DeepLink
