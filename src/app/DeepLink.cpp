/*
 * Turns the text of a link into one Target. resolve() first drops text that QUrl cannot parse
 * strictly, then checks the scheme on the raw text, then lets the host choose between the path and
 * the query as the source of a handle. Both are split while still percent-encoded and decoded
 * piece by piece, so an escaped separator stays inside its handle.
 */
#include "app/DeepLink.h"

#include <QUrl>

#include <optional>

namespace DeepLink {

namespace {

// The scheme as written: the text before the first ":" when it is a valid scheme.
QString rawScheme(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    // A missing colon (-1) and a leading one (0) both end here, so at(0) is read only from
    // non-empty text.
    if (colon <= 0 || !text.at(0).isLetter())
        return {};
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        const bool allowed = (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'+' || c == u'-' || c == u'.';
        if (!allowed)
            return {};
    }
    return text.left(colon);
}

QString decoded(const QString &encoded)
{
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

struct QueryItem {
    QString name;
    std::optional<QString> value;
};

// The query's items in order, percent-decoded; "+" stays "+".
QList<QueryItem> queryItems(const QUrl &url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    // Splitting comes before decoding: "a=1%262" stays one item with the value "1&2".
    for (const QString &piece : url.query(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            items.append({decoded(piece), std::nullopt});
        else
            items.append({decoded(piece.left(equals)), decoded(piece.mid(equals + 1))});
    }
    return items;
}

// The first item of that name decides, even if a later duplicate has a better value. A name
// without "=" gives an empty string, an absent name nullopt.
std::optional<QString> firstValue(const QList<QueryItem> &items, const QString &name)
{
    for (const QueryItem &item : items) {
        if (item.name == name)
            return item.value.value_or(QString());
    }
    return std::nullopt;
}

} // namespace

Target resolve(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return NoURL{};
    if (rawScheme(text) != QLatin1String("quillmote"))
        return ForeignScheme{};

    const NoTarget none{text};
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host == QLatin1String("conversation")) {
        // "/abc/def" splits into "", "abc" and "def", and "abc" becomes the handle. A lone "%2F"
        // decodes to "/" and is passed over.
        for (const QString &component : url.path(QUrl::FullyEncoded).split(u'/')) {
            const QString handle = decoded(component);
            if (!handle.isEmpty() && handle != QLatin1String("/"))
                return OpenConversation{handle};
        }
        return none;
    }
    if (host == QLatin1String("open")) {
        const QList<QueryItem> items = queryItems(url);
        if (const auto conversation = firstValue(items, QStringLiteral("conversation"));
            conversation && !conversation->isEmpty())
            return OpenConversation{*conversation};
        // Reached when conversation is absent or empty: "?conversation=&sender=x" gives
        // LegacySender with "x".
        if (const auto sender = firstValue(items, QStringLiteral("sender")); sender && !sender->isEmpty())
            return LegacySender{*sender};
    }
    return none;
}

} // namespace DeepLink
