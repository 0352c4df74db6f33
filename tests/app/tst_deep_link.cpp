#include "app/DeepLink.h"

#include <QTest>

namespace {

// "open:<handle>", "legacy:<handle>", "none", "foreign" or "nourl".
QString describe(const DeepLink::Target &target)
{
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, DeepLink::OpenConversation>)
                return u"open:"_qs + value.handle;
            else if constexpr (std::is_same_v<T, DeepLink::LegacySender>)
                return u"legacy:"_qs + value.handle;
            else if constexpr (std::is_same_v<T, DeepLink::NoTarget>)
                return u"none:"_qs + value.absoluteString;
            else if constexpr (std::is_same_v<T, DeepLink::ForeignScheme>)
                return u"foreign"_qs;
            else
                return u"nourl"_qs;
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
    const auto row = [](const char *name, const QString &link, const QString &expected) {
        QTest::newRow(name) << link << expected;
    };
    row("conversation", u"quillmote://conversation/alice"_qs, u"open:alice"_qs);
    row("host in capitals", u"quillmote://CONVERSATION/alice"_qs, u"open:alice"_qs);
    row("scheme in capitals", u"QUILLMOTE://conversation/alice"_qs, u"foreign"_qs);
    row("mixed-case scheme", u"Quillmote://conversation/alice"_qs, u"foreign"_qs);
    row("other scheme", u"https://conversation/alice"_qs, u"foreign"_qs);
    row("no scheme", u"conversation/alice"_qs, u"foreign"_qs);
    row("empty", QString(), u"nourl"_qs);
    row("not a url", u"quillmote://conversation/a b"_qs, u"nourl"_qs);
    row("first path component only", u"quillmote://conversation/alice/extra"_qs, u"open:alice"_qs);
    row("percent-encoded path", u"quillmote://conversation/%E5%B0%8F%E6%98%8E"_qs, u"open:小明"_qs);
    row("at sign kept", u"quillmote://conversation/%40alice"_qs, u"open:@alice"_qs);
    row("path only slash", u"quillmote://conversation/"_qs, u"none:quillmote://conversation/"_qs);
    row("no path", u"quillmote://conversation"_qs, u"none:quillmote://conversation"_qs);
    row("open conversation", u"quillmote://open?conversation=bob"_qs, u"open:bob"_qs);
    row("plus stays plus", u"quillmote://open?conversation=a+b"_qs, u"open:a+b"_qs);
    row("encoded query", u"quillmote://open?conversation=a%20b%26c"_qs, u"open:a b&c"_qs);
    row("conversation wins over sender", u"quillmote://open?sender=x&conversation=bob"_qs, u"open:bob"_qs);
    row("first conversation item only", u"quillmote://open?conversation=&conversation=bob&sender=s"_qs,
        u"legacy:s"_qs);
    row("empty conversation, sender", u"quillmote://open?conversation=&sender=carol"_qs, u"legacy:carol"_qs);
    row("sender only", u"quillmote://open?sender=carol"_qs, u"legacy:carol"_qs);
    row("empty sender", u"quillmote://open?sender="_qs, u"none:quillmote://open?sender="_qs);
    row("valueless sender", u"quillmote://open?sender"_qs, u"none:quillmote://open?sender"_qs);
    row("name case matters", u"quillmote://open?Conversation=bob"_qs, u"none:quillmote://open?Conversation=bob"_qs);
    row("open without query", u"quillmote://open"_qs, u"none:quillmote://open"_qs);
    row("other host", u"quillmote://profile/alice"_qs, u"none:quillmote://profile/alice"_qs);
    row("no slashes", u"quillmote:conversation/alice"_qs, u"none:quillmote:conversation/alice"_qs);
}

void DeepLinkTest::resolve()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QCOMPARE(describe(DeepLink::resolve(link)), expected);
}

QTEST_GUILESS_MAIN(DeepLinkTest)
#include "tst_deep_link.moc"
