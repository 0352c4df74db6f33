/*
 * Checks how DeepLink::resolve turns a link string into one of several target types. Each row of
 * the data table holds a link and the expected outcome as a short text, and describe flattens the
 * returned variant into that text so one comparison covers both the chosen type and the handle it
 * carries. The rows fix three things: when a string counts as a link, how scheme and host are
 * matched, and which path or query value supplies the handle.
 */
#include "app/DeepLink.h"

#include <QTest>

namespace {

// "open:<handle>", "legacy:<handle>", "none", "foreign" or "nourl".
QString describe(const DeepLink::Target &target)
{
    // The variant is flattened at compile time, one branch per alternative. An alternative not
    // named here falls into the last branch and reads as "nourl", so a new target type needs its
    // own branch.
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, DeepLink::OpenConversation>)
                return QStringLiteral("open:") + value.handle;
            else if constexpr (std::is_same_v<T, DeepLink::LegacySender>)
                return QStringLiteral("legacy:") + value.handle;
            else if constexpr (std::is_same_v<T, DeepLink::NoTarget>)
                return QStringLiteral("none:") + value.absoluteString;
            else if constexpr (std::is_same_v<T, DeepLink::ForeignScheme>)
                return QStringLiteral("foreign");
            else
                return QStringLiteral("nourl");
        },
        target);
}

} // namespace

class DeepLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data();
    void resolve();
};

void DeepLinkTest::resolve_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    // Takes QString for both values because the columns are declared as QString and the streamed
    // types must match them.
    const auto row = [](const char *name, const QString &link, const QString &expected) {
        QTest::newRow(name) << link << expected;
    };
    row("conversation", QStringLiteral("quillmote://conversation/alice"), QStringLiteral("open:alice"));
    row("host in capitals", QStringLiteral("quillmote://CONVERSATION/alice"), QStringLiteral("open:alice"));
    // The scheme is compared with its case as written, while the host in the row above is matched
    // in any case.
    row("scheme in capitals", QStringLiteral("QUILLMOTE://conversation/alice"), QStringLiteral("foreign"));
    row("mixed-case scheme", QStringLiteral("Quillmote://conversation/alice"), QStringLiteral("foreign"));
    row("other scheme", QStringLiteral("https://conversation/alice"), QStringLiteral("foreign"));
    // A string without a scheme still parses as a URL, so it ends as "foreign" and not as "nourl".
    row("no scheme", QStringLiteral("conversation/alice"), QStringLiteral("foreign"));
    row("empty", QString(), QStringLiteral("nourl"));
    row("not a url", QStringLiteral("quillmote://conversation/a b"), QStringLiteral("nourl"));
    row("first path component only", QStringLiteral("quillmote://conversation/alice/extra"),
        QStringLiteral("open:alice"));
    // The handle is percent-decoded as UTF-8: %E5%B0%8F gives 小 and %E6%98%8E gives 明.
    row("percent-encoded path", QStringLiteral("quillmote://conversation/%E5%B0%8F%E6%98%8E"),
        QStringLiteral("open:小明"));
    row("at sign kept", QStringLiteral("quillmote://conversation/%40alice"), QStringLiteral("open:@alice"));
    row("path only slash", QStringLiteral("quillmote://conversation/"),
        QStringLiteral("none:quillmote://conversation/"));
    row("no path", QStringLiteral("quillmote://conversation"), QStringLiteral("none:quillmote://conversation"));
    row("open conversation", QStringLiteral("quillmote://open?conversation=bob"), QStringLiteral("open:bob"));
    // A plus is not read as a space, as form decoding would do; %20 in the next row is what yields
    // one.
    row("plus stays plus", QStringLiteral("quillmote://open?conversation=a+b"), QStringLiteral("open:a+b"));
    row("encoded query", QStringLiteral("quillmote://open?conversation=a%20b%26c"), QStringLiteral("open:a b&c"));
    row("conversation wins over sender", QStringLiteral("quillmote://open?sender=x&conversation=bob"),
        QStringLiteral("open:bob"));
    // The first conversation item decides even when it is empty: "bob" is never looked at, and the
    // lookup moves on to sender, giving "legacy:s".
    row("first conversation item only", QStringLiteral("quillmote://open?conversation=&conversation=bob&sender=s"),
        QStringLiteral("legacy:s"));
    row("empty conversation, sender", QStringLiteral("quillmote://open?conversation=&sender=carol"),
        QStringLiteral("legacy:carol"));
    row("sender only", QStringLiteral("quillmote://open?sender=carol"), QStringLiteral("legacy:carol"));
    row("empty sender", QStringLiteral("quillmote://open?sender="), QStringLiteral("none:quillmote://open?sender="));
    row("valueless sender", QStringLiteral("quillmote://open?sender"), QStringLiteral("none:quillmote://open?sender"));
    row("name case matters", QStringLiteral("quillmote://open?Conversation=bob"),
        QStringLiteral("none:quillmote://open?Conversation=bob"));
    row("open without query", QStringLiteral("quillmote://open"), QStringLiteral("none:quillmote://open"));
    row("other host", QStringLiteral("quillmote://profile/alice"), QStringLiteral("none:quillmote://profile/alice"));
    // The scheme matches, but without "//" there is no host, so the result is "none" with the full
    // link kept.
    row("no slashes", QStringLiteral("quillmote:conversation/alice"),
        QStringLiteral("none:quillmote:conversation/alice"));
}

void DeepLinkTest::resolve()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QCOMPARE(describe(DeepLink::resolve(link)), expected);
}

QTEST_GUILESS_MAIN(DeepLinkTest)
#include "tst_deep_link.moc"
