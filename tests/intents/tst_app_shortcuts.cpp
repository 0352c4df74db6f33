// The nine App Shortcuts and the launcher's phrase rule.
#include "intents/ActionRegistry.h"
#include "intents/QuillmoteShortcuts.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Expected = QList<std::pair<QString, double>>;

} // namespace

class AppShortcutsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nineEntriesInOrder();
    void everyPhraseHoldsTheNameOnce();
    void shortTitlesAreTheActionsTitles();
    void matching_data();
    void matching();
};

void AppShortcutsTest::nineEntriesInOrder()
{
    struct Row {
        QString type, chinese, english, shortTitle;
    };
    const QList<Row> expected = {
        {u"ListInboxIntent"_s, u"查看 Quillmote 收件箱"_s, u"Show my Quillmote inbox"_s, u"查看收件箱"_s},
        {u"SendMessageIntent"_s, u"用 Quillmote 发消息"_s, u"Send a message with Quillmote"_s, u"发送消息"_s},
        {u"ReplyIntent"_s, u"用 Quillmote 回复好友"_s, u"Reply with Quillmote"_s, u"回复好友"_s},
        {u"ConnectIntent"_s, u"用 Quillmote 发起好友申请"_s, u"Send a friend request with Quillmote"_s,
         u"发起好友申请"_s},
        {u"RequestsIntent"_s, u"看 Quillmote 好友申请"_s, u"Show friend requests in Quillmote"_s, u"查看好友申请"_s},
        {u"ApproveIntent"_s, u"用 Quillmote 通过好友申请"_s, u"Approve a friend request in Quillmote"_s,
         u"通过好友申请"_s},
        {u"FriendsIntent"_s, u"我的 Quillmote 好友"_s, u"My Quillmote friends"_s, u"我的好友"_s},
        {u"ContactsIntent"_s, u"查看 Quillmote 联系人"_s, u"Show my Quillmote contacts"_s, u"联系人状态"_s},
        {u"ClaimIntent"_s, u"用 Quillmote 领取分享"_s, u"Claim a share in Quillmote"_s, u"领取分享"_s},
    };

    const QList<AppShortcut> shortcuts = QuillmoteShortcuts::appShortcuts();
    QCOMPARE(shortcuts.size(), expected.size());
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        const AppShortcut &shortcut = shortcuts.at(i);
        QCOMPARE(shortcut.actionType, expected.at(i).type);
        QCOMPARE(shortcut.phrases.size(), 2);
        QCOMPARE(QuillmoteShortcuts::phraseText(shortcut.phrases.at(0)), expected.at(i).chinese);
        QCOMPARE(QuillmoteShortcuts::phraseText(shortcut.phrases.at(1)), expected.at(i).english);
        QCOMPARE(shortcut.shortTitle, expected.at(i).shortTitle);
        QVERIFY(!shortcut.iconName.isEmpty());
    }
    // The friend requests' phrase says "看", not "查看".
    QVERIFY(QuillmoteShortcuts::phraseText(shortcuts.at(4).phrases.at(0)).startsWith(u"看 "_s));
}

void AppShortcutsTest::everyPhraseHoldsTheNameOnce()
{
    for (const AppShortcut &shortcut : QuillmoteShortcuts::appShortcuts()) {
        for (const QString &phrase : shortcut.phrases) {
            QCOMPARE(phrase.count(QuillmoteShortcuts::applicationNameToken), 1);
            QCOMPARE(QuillmoteShortcuts::phraseText(phrase).count(u"Quillmote"_s), 1);
        }
    }
}

void AppShortcutsTest::shortTitlesAreTheActionsTitles()
{
    for (const AppShortcut &shortcut : QuillmoteShortcuts::appShortcuts()) {
        const ActionDeclaration *action = ActionRegistry::find(shortcut.actionType);
        QVERIFY2(action, qPrintable(shortcut.actionType));
        QCOMPARE(shortcut.shortTitle, action->title);
    }
}

void AppShortcutsTest::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<Expected>("expected");

    const Expected inbox{{u"ListInboxIntent"_s, 1.0}};
    QTest::newRow("english phrase, lower case") << u"show my quillmote inbox"_s << inbox;
    QTest::newRow("chinese phrase") << u"查看 Quillmote 收件箱"_s << inbox;
    QTest::newRow("letter case and runs of blanks") << u"SHOW  my\t QuillMote   INBOX"_s << inbox;
    QTest::newRow("ideographic spaces") << u"查看\u3000QUILLMOTE\u3000收件箱"_s << inbox;
    QTest::newRow("blanks before and after") << u"  show my quillmote inbox \t"_s << inbox;
    QTest::newRow("ideographic blanks before and after") << u"\u3000查看 Quillmote 收件箱\u3000"_s << inbox;
    QTest::newRow("a beginning after blanks")
        << u" \tshow my"_s << Expected{{u"ListInboxIntent"_s, 0.7}, {u"ContactsIntent"_s, 0.7}};
    QTest::newRow("phrase ending in the name")
        << u"show friend requests in quillmote"_s << Expected{{u"RequestsIntent"_s, 1.0}};
    QTest::newRow("beginning shared by two entries")
        << u"show my"_s << Expected{{u"ListInboxIntent"_s, 0.7}, {u"ContactsIntent"_s, 0.7}};
    QTest::newRow("two chinese characters")
        << u"查看"_s << Expected{{u"ListInboxIntent"_s, 0.7}, {u"ContactsIntent"_s, 0.7}};
    QTest::newRow("look, not view") << u"看 q"_s << Expected{{u"RequestsIntent"_s, 0.7}};
    QTest::newRow("a beginning that ends in a space") << u"用 "_s
                                                      << Expected{{u"SendMessageIntent"_s, 0.7},
                                                                  {u"ReplyIntent"_s, 0.7},
                                                                  {u"ConnectIntent"_s, 0.7},
                                                                  {u"ApproveIntent"_s, 0.7},
                                                                  {u"ClaimIntent"_s, 0.7}};
    QTest::newRow("one character is too short") << u"s"_s << Expected();
    QTest::newRow("one chinese character is too short") << u"看"_s << Expected();
    QTest::newRow("empty") << QString() << Expected();
    QTest::newRow("only blanks") << u"   "_s << Expected();
    QTest::newRow("the name alone begins no phrase") << u"quillmote"_s << Expected();
    QTest::newRow("more than the phrase") << u"show my quillmote inbox now"_s << Expected();
}

void AppShortcutsTest::matching()
{
    QFETCH(QString, query);
    QFETCH(Expected, expected);

    Expected found;
    for (const ShortcutMatch &match : QuillmoteShortcuts::match(query))
        found.append({match.shortcut.actionType, match.relevance});
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(AppShortcutsTest)
#include "tst_app_shortcuts.moc"
