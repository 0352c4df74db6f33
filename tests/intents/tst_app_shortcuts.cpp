// The nine App Shortcuts and the launcher's phrase rule.
#include "intents/ActionRegistry.h"
#include "intents/QuillmoteShortcuts.h"

#include <QTest>

namespace {

using Expected = QList<std::pair<QString, double>>;

} // namespace

// Checks the fixed list of shortcuts and the matching of a typed query against it. The first three
// tests walk the list itself: its order, the product name within its phrases, and the agreement of
// its titles with those of the registered actions. matching() passes queries through
// QuillmoteShortcuts::match() and compares action types and relevances. Several of its rows expect
// more than one match, so they depend on the order that nineEntriesInOrder() fixes.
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
    // Compared by index, so the order of the rows is part of what is tested.
    const QList<Row> expected = {
        {QStringLiteral("ListInboxIntent"), QStringLiteral("查看 Quillmote 收件箱"),
         QStringLiteral("Show my Quillmote inbox"), QStringLiteral("查看收件箱")},
        {QStringLiteral("SendMessageIntent"), QStringLiteral("用 Quillmote 发消息"),
         QStringLiteral("Send a message with Quillmote"), QStringLiteral("发送消息")},
        {QStringLiteral("ReplyIntent"), QStringLiteral("用 Quillmote 回复好友"), QStringLiteral("Reply with Quillmote"),
         QStringLiteral("回复好友")},
        {QStringLiteral("ConnectIntent"), QStringLiteral("用 Quillmote 发起好友申请"),
         QStringLiteral("Send a friend request with Quillmote"), QStringLiteral("发起好友申请")},
        {QStringLiteral("RequestsIntent"), QStringLiteral("看 Quillmote 好友申请"),
         QStringLiteral("Show friend requests in Quillmote"), QStringLiteral("查看好友申请")},
        {QStringLiteral("ApproveIntent"), QStringLiteral("用 Quillmote 通过好友申请"),
         QStringLiteral("Approve a friend request in Quillmote"), QStringLiteral("通过好友申请")},
        {QStringLiteral("FriendsIntent"), QStringLiteral("我的 Quillmote 好友"), QStringLiteral("My Quillmote friends"),
         QStringLiteral("我的好友")},
        {QStringLiteral("ContactsIntent"), QStringLiteral("查看 Quillmote 联系人"),
         QStringLiteral("Show my Quillmote contacts"), QStringLiteral("联系人状态")},
        {QStringLiteral("ClaimIntent"), QStringLiteral("用 Quillmote 领取分享"),
         QStringLiteral("Claim a share in Quillmote"), QStringLiteral("领取分享")},
    };

    const QList<AppShortcut> shortcuts = QuillmoteShortcuts::appShortcuts();
    // Has to come before the loop: a failed QCOMPARE returns, which keeps expected.at(i) within
    // its range.
    QCOMPARE(shortcuts.size(), expected.size());
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        const AppShortcut &shortcut = shortcuts.at(i);
        QCOMPARE(shortcut.actionType, expected.at(i).type);
        QCOMPARE(shortcut.phrases.size(), 2);
        // Phrases are stored with a token in place of the name, and phraseText() fills it in. The
        // Chinese phrase comes first, the English one second.
        QCOMPARE(QuillmoteShortcuts::phraseText(shortcut.phrases.at(0)), expected.at(i).chinese);
        QCOMPARE(QuillmoteShortcuts::phraseText(shortcut.phrases.at(1)), expected.at(i).english);
        QCOMPARE(shortcut.shortTitle, expected.at(i).shortTitle);
        QVERIFY(!shortcut.iconName.isEmpty());
    }
    // The friend requests' phrase says "看", not "查看".
    QVERIFY(QuillmoteShortcuts::phraseText(shortcuts.at(4).phrases.at(0)).startsWith(QStringLiteral("看 ")));
}

// Counts twice, because one count misses a case: a phrase that holds the token and also spells out
// the name would pass the first check, but would show the name twice once the token is filled in.
void AppShortcutsTest::everyPhraseHoldsTheNameOnce()
{
    for (const AppShortcut &shortcut : QuillmoteShortcuts::appShortcuts()) {
        for (const QString &phrase : shortcut.phrases) {
            QCOMPARE(phrase.count(QuillmoteShortcuts::applicationNameToken), 1);
            QCOMPARE(QuillmoteShortcuts::phraseText(phrase).count(QStringLiteral("Quillmote")), 1);
        }
    }
}

void AppShortcutsTest::shortTitlesAreTheActionsTitles()
{
    for (const AppShortcut &shortcut : QuillmoteShortcuts::appShortcuts()) {
        const ActionDeclaration *action = ActionRegistry::find(shortcut.actionType);
        // find() gives a pointer that can be null. The check returns before the next line would
        // use it, and prints the type that has no action.
        QVERIFY2(action, qPrintable(shortcut.actionType));
        QCOMPARE(shortcut.shortTitle, action->title);
    }
}

// A query equal to a whole phrase scores 1.0 and one that is just the beginning of a phrase scores
// 0.7. Letter case is ignored, a run of blanks counts as one, and a query shorter than two
// characters finds nothing.
void AppShortcutsTest::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<Expected>("expected");

    const Expected inbox{{QStringLiteral("ListInboxIntent"), 1.0}};
    QTest::newRow("english phrase, lower case") << QStringLiteral("show my quillmote inbox") << inbox;
    QTest::newRow("chinese phrase") << QStringLiteral("查看 Quillmote 收件箱") << inbox;
    QTest::newRow("letter case and runs of blanks") << QStringLiteral("SHOW  my\t QuillMote   INBOX") << inbox;
    QTest::newRow("ideographic spaces") << QStringLiteral("查看\u3000QUILLMOTE\u3000收件箱") << inbox;
    QTest::newRow("blanks before and after") << QStringLiteral("  show my quillmote inbox \t") << inbox;
    QTest::newRow("ideographic blanks before and after")
        << QStringLiteral("\u3000查看 Quillmote 收件箱\u3000") << inbox;
    QTest::newRow("a beginning after blanks")
        << QStringLiteral(" \tshow my")
        << Expected{{QStringLiteral("ListInboxIntent"), 0.7}, {QStringLiteral("ContactsIntent"), 0.7}};
    QTest::newRow("phrase ending in the name")
        << QStringLiteral("show friend requests in quillmote") << Expected{{QStringLiteral("RequestsIntent"), 1.0}};
    // Both entries score 0.7, and they come in the order of the list, with ListInboxIntent at
    // index 0 and ContactsIntent at index 7.
    QTest::newRow("beginning shared by two entries")
        << QStringLiteral("show my")
        << Expected{{QStringLiteral("ListInboxIntent"), 0.7}, {QStringLiteral("ContactsIntent"), 0.7}};
    QTest::newRow("two chinese characters")
        << QStringLiteral("查看")
        << Expected{{QStringLiteral("ListInboxIntent"), 0.7}, {QStringLiteral("ContactsIntent"), 0.7}};
    // "查看 Quillmote 收件箱" contains "看 q" as well, if case is ignored, but not at its beginning, so
    // the inbox is not found.
    QTest::newRow("look, not view") << QStringLiteral("看 q") << Expected{{QStringLiteral("RequestsIntent"), 0.7}};
    // The blank at the end counts here: "用 " has two characters and is long enough, while "用"
    // alone would be as short as "看" below. Blanks after a complete phrase, as in the rows above,
    // still allow a relevance of 1.0.
    QTest::newRow("a beginning that ends in a space") << QStringLiteral("用 ")
                                                      << Expected{{QStringLiteral("SendMessageIntent"), 0.7},
                                                                  {QStringLiteral("ReplyIntent"), 0.7},
                                                                  {QStringLiteral("ConnectIntent"), 0.7},
                                                                  {QStringLiteral("ApproveIntent"), 0.7},
                                                                  {QStringLiteral("ClaimIntent"), 0.7}};
    QTest::newRow("one character is too short") << QStringLiteral("s") << Expected();
    QTest::newRow("one chinese character is too short") << QStringLiteral("看") << Expected();
    QTest::newRow("empty") << QString() << Expected();
    QTest::newRow("only blanks") << QStringLiteral("   ") << Expected();
    // Every phrase contains the name, but none starts with it, and a match inside a phrase does
    // not count.
    QTest::newRow("the name alone begins no phrase") << QStringLiteral("quillmote") << Expected();
    // The query has to be a beginning of the phrase, not the other way round, so one extra word
    // ends the match.
    QTest::newRow("more than the phrase") << QStringLiteral("show my quillmote inbox now") << Expected();
}

void AppShortcutsTest::matching()
{
    QFETCH(QString, query);
    QFETCH(Expected, expected);

    Expected found;
    // Reduces each match to its type and relevance, in the order returned, since that is all the
    // rows describe.
    for (const ShortcutMatch &match : QuillmoteShortcuts::match(query))
        found.append({match.shortcut.actionType, match.relevance});
    // The pairs are compared with ==, so a relevance has to equal 0.7 or 1.0 exactly, without the
    // tolerance QCOMPARE gives to plain doubles.
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(AppShortcutsTest)
#include "tst_app_shortcuts.moc"
