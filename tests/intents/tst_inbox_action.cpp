// The inbox action: bodies made from message content, identifiers for messages without one, and the run
// through the host against the tool stand-in.
#include "HostedActions.h"
#include "app/Log.h"
#include "common/Text.h"
#include "intents/ListInboxIntent.h"
#include "support/LogCapture.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

namespace {

// Anchored at both ends and limited to upper-case digits, so a lower-case identifier or one in
// braces does not match.
const QRegularExpression
    upperCaseUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// Turns JSON text into the content object a message carries. The text must be null or hold a JSON
// object, because the result of the conversion is dereferenced without a check.
std::optional<AnyCodable::Object> content(const QByteArray &json)
{
    // A null byte array stands for a message without content. That is not the same as "{}", which
    // is content with no entries and gives a different body.
    if (json.isNull())
        return std::nullopt;
    const std::optional<AnyCodable> value = AnyCodable::fromJson(nlohmann::json::parse(json.toStdString()));
    return *value->get<AnyCodable::Object>();
}

// A value that is not a string reads as empty, so a wrong kind fails the comparison that follows
// instead of throwing out of the test.
QString text(const nlohmann::json &json)
{
    return json.is_string() ? Json::toQt(json.get<std::string>()) : QString();
}

QByteArray inboxScenario(const QByteArray &answer)
{
    return QByteArray::fromStdString(nlohmann::json({{"inbox", {{"stdout", answer.toStdString()}}}}).dump());
}

} // namespace

class InboxActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void body_data();
    void body();
    void longStructuredContentIsCutByCharacters();
    void structuredContentKeepsItsValues();
    void contentThatCannotBeEncoded();
    void messagesWithoutIdGetFreshIds();
    void listsEveryItemInOrder();
    void undecodableItemsFailTheWholeAnswer_data();
    void undecodableItemsFailTheWholeAnswer();

private:
    HostedActions m_actions;
};

void InboxActionTest::initTestCase()
{
    QVERIFY(m_actions.start());
}

void InboxActionTest::init()
{
    m_actions.reset();
}

// A string under "text" is the body, unchanged. Any other content is shown as compact JSON, and a
// message with no content gets a fixed phrase.
void InboxActionTest::body_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("body");
    // Longer than the 120 characters that structured content is cut to, to show that the limit
    // does not apply to text.
    const QString longText = QString(300, u'长');
    QTest::newRow("no content") << QByteArray() << QStringLiteral("（无文本内容）");
    QTest::newRow("text whole, other entries ignored")
        << QByteArray::fromStdString(nlohmann::json({{"text", longText.toStdString()}, {"kind", "note"}}).dump())
        << longText;
    QTest::newRow("text untrimmed") << QByteArray(R"({"text": "  hi\n"})") << QStringLiteral("  hi\n");
    // An empty string is still text, so the body is empty and the phrase for missing content is
    // not used.
    QTest::newRow("empty text") << QByteArray(R"({"text": ""})") << QString();
    // The entry counts as text when it is a string. A number or a null under the same key makes
    // the whole object structured content.
    QTest::newRow("text that is a number") << QByteArray(R"({"text": 42})") << QStringLiteral(R"({"text":42})");
    QTest::newRow("text that is null") << QByteArray(R"({"text": null})") << QStringLiteral(R"({"text":null})");
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("{}");
    QTest::newRow("no text entry") << QByteArray(R"({"kind": "code", "lang": "c++"})")
                                   << QStringLiteral(R"({"kind":"code","lang":"c++"})");
    // Slashes are escaped in the compact form, so each one takes two of the characters counted
    // towards the limit.
    QTest::newRow("slashes as the platform encoder writes them")
        << QByteArray(R"({"url": "https://q.example/a"})") << QStringLiteral(R"({"url":"https:\/\/q.example\/a"})");
    QTest::newRow("non-ASCII kept") << QByteArray(R"({"t": "你好 \"x\""})") << QStringLiteral(R"({"t":"你好 \"x\""})");
}

void InboxActionTest::body()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, body);
    // The scope operator is needed: QFETCH declares a local named content, which hides the helper
    // function.
    QCOMPARE(ListInboxIntent::body(::content(content)), body);
}

void InboxActionTest::longStructuredContentIsCutByCharacters()
{
    // A thumb with a skin tone is one character of two code points (four UTF-16 units).
    const QString thumb = QStringLiteral("👍🏽");
    // Confirms the premise first: if the thumb counted as more than one character, the expected
    // text below would be wrong.
    QCOMPARE(Text::graphemeCount(thumb), 1);
    QString note;
    for (int i = 0; i < 200; ++i)
        note += thumb;
    const QByteArray json = QByteArray::fromStdString(nlohmann::json({{"note", note.toStdString()}}).dump());

    // The encoded object has 9 characters before the thumbs, 200 thumbs and 2 closing characters,
    // 211 in total, so it has to be cut.
    const QString body = ListInboxIntent::body(content(json));
    QCOMPARE(Text::graphemeCount(body), 120);
    // The opening {"note":" takes 9 of the 120 characters, which leaves 111 thumbs. The cut falls
    // inside the JSON string and adds no closing quote or ellipsis. Counting UTF-16 units instead
    // would stop much earlier and could split a thumb.
    QString expected = QStringLiteral(R"({"note":")");
    while (Text::graphemeCount(expected) < 120)
        expected += thumb;
    QCOMPARE(body, expected);

    // Six characters before the x's, 112 x's and two after them make exactly 120, so this stays
    // whole: the limit is inclusive.
    const QByteArray shorter = R"({"n":")" + QByteArray(112, 'x') + R"("})";
    QCOMPARE(ListInboxIntent::body(content(shorter)).size(), 120);
    QCOMPARE(ListInboxIntent::body(content(shorter)), QString::fromLatin1(shorter));
}

void InboxActionTest::structuredContentKeepsItsValues()
{
    // Keys may come out in another order; the values and their kinds stay.
    const QByteArray json = R"({"parts": [1, 2.5, true, null, {"x": "y"}, []], "kind": "mixed", "n": -7})";
    const QString body = ListInboxIntent::body(content(json));
    // None of the keys or values contains a blank, so one in the body could come only from
    // formatting.
    QVERIFY(!body.contains(u' '));
    // Parsing and dumping both sides puts the keys in the same order and leaves differences in
    // values or kinds visible, such as 1 turned into 1.0 or true into 1.
    QCOMPARE(QString::fromStdString(nlohmann::json::parse(body.toStdString()).dump()),
             QString::fromStdString(nlohmann::json::parse(json.toStdString()).dump()));
}

void InboxActionTest::contentThatCannotBeEncoded()
{
    // JSON carries no infinite number, so such content has no compact form.
    const AnyCodable::Object content = {{QStringLiteral("ratio"), AnyCodable(std::numeric_limits<double>::infinity())}};
    // This phrase differs from the one for missing content: the message has content, but it cannot
    // be shown.
    QCOMPARE(ListInboxIntent::body(content), QStringLiteral("（结构化消息）"));
}

void InboxActionTest::messagesWithoutIdGetFreshIds()
{
    // Covers an absent identifier, a null one and a given one. The first two items have the same
    // sender and no content, so nothing in them could tell their identifiers apart.
    const QByteArray answer = R"([{"sender": {"handle": "bob"}, "message": {}},
                                  {"sender": {"handle": "bob"}, "message": {"id": null, "content": null}},
                                  {"sender": {"handle": "ann"}, "message": {"id": "m-3"}}])";
    m_actions.tool.setScenario(inboxScenario(answer));

    QStringList firstIds;
    // Run twice on the same answer to show that the identifiers are made anew for each run and not
    // derived from the item.
    for (int run = 0; run < 2; ++run) {
        const nlohmann::json value =
            HostedActions::answerOf(m_actions.run(QStringLiteral("ListInboxIntent"), "{}"))["value"];
        QCOMPARE(value.size(), 3u);
        const QString first = text(value[0]["id"]);
        const QString second = text(value[1]["id"]);
        QVERIFY2(upperCaseUuid.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(upperCaseUuid.match(second).hasMatch(), qPrintable(second));
        QVERIFY(first != second);
        // Compares with the earlier run before this run's identifiers are added; on the first pass
        // the list is empty.
        QVERIFY(!firstIds.contains(first) && !firstIds.contains(second));
        firstIds << first << second;
        // An identifier the tool supplies is passed on unchanged.
        QCOMPARE(text(value[2]["id"]), QStringLiteral("m-3"));
        QCOMPARE(text(value[0]["subtitle"]), QStringLiteral("（无文本内容）"));
        QCOMPARE(text(value[1]["subtitle"]), QStringLiteral("（无文本内容）"));
    }
}

void InboxActionTest::listsEveryItemInOrder()
{
    // The answer has a progress line in front, entries the action does not use, and m1 twice. Both
    // m1 items must be listed, since the inbox does not merge messages with the same identifier.
    const QByteArray answer =
        "checking relay…\n"
        R"([{"sender": {"handle": "bob", "name": "Bob"}, "message": {"id": "m1", "content": {"text": "hi"}}, "seen": false}, {"sender": {"handle": "@ann"}, "message": {"id": "m2", "content": {"type": "image", "url": "a/b.png"}}}, {"sender": {"handle": "bob"}, "message": {"id": "m1", "content": {"text": "again"}}}])"
        "\n";
    m_actions.tool.setScenario(inboxScenario(answer));
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(QStringLiteral("ListInboxIntent"), "{}");
    // The title puts an at sign before the handle as it is, so "@ann" becomes "@@ann". The second
    // message has no text and appears as compact JSON. Parsing the expected answer and dumping it
    // again removes its layout before the comparison.
    const nlohmann::json expected = nlohmann::json::parse(R"({"dialog": "收件箱有 3 条消息。", "value": [
        {"id": "m1", "title": "@bob", "subtitle": "hi"},
        {"id": "m2", "title": "@@ann", "subtitle": "{\"type\":\"image\",\"url\":\"a\\/b.png\"}"},
        {"id": "m1", "title": "@bob", "subtitle": "again"}]})");
    QCOMPARE(QString::fromStdString(HostedActions::answerOf(reply).dump()), QString::fromStdString(expected.dump()));
    // One line with the number of messages; their content is not logged.
    QCOMPARE(log->messages(QStringLiteral("intents")), QStringList{QStringLiteral("ListInboxIntent: 3 message(s)")});
    QVERIFY(m_actions.confirmer->asked.isEmpty());
}

void InboxActionTest::undecodableItemsFailTheWholeAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    // The first item would decode by itself. The second spoils the whole answer, so the action
    // fails instead of returning a shortened list.
    QTest::newRow("item without message") << QByteArray(R"([{"sender": {"handle": "bob"}, "message": {}},
                                                            {"sender": {"handle": "ann"}}])");
    QTest::newRow("sender without handle") << QByteArray(R"([{"sender": {"name": "Bob"}, "message": {}}])");
    QTest::newRow("item without sender") << QByteArray(R"([{"message": {"id": "m1"}}])");
    // An identifier may be missing or null, as tested above, but one of another kind is not
    // converted.
    QTest::newRow("id that is a number") << QByteArray(R"([{"sender": {"handle": "bob"}, "message": {"id": 7}}])");
    // Content has to be an object or absent; bare text is not accepted in place of {"text": "hi"}.
    QTest::newRow("content that is a string")
        << QByteArray(R"([{"sender": {"handle": "bob"}, "message": {"content": "hi"}}])");
    QTest::newRow("content that is an array")
        << QByteArray(R"([{"sender": {"handle": "bob"}, "message": {"content": ["hi"]}}])");
    QTest::newRow("an object instead of the array") << QByteArray(R"({"sender": {"handle": "bob"}, "message": {}})");
}

void InboxActionTest::undecodableItemsFailTheWholeAnswer()
{
    QFETCH(QByteArray, answer);
    m_actions.tool.setScenario(inboxScenario(answer));
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(QStringLiteral("ListInboxIntent"), "{}");
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::failedError));
    // The message quotes the tool's output, cut to 200 characters counted as the user sees them,
    // so a long answer does not fill it.
    QCOMPARE(reply.errorMessage(),
             QStringLiteral("无法解析 quillmote 输出：") + Text::graphemePrefix(QString::fromUtf8(answer), 200));
    // The tool exited with 0, so the runner logs no status, and the action logs its count after a
    // successful decoding alone.
    QVERIFY(log->messages(QStringLiteral("intents")).isEmpty());
}

QTEST_GUILESS_MAIN(InboxActionTest)
#include "tst_inbox_action.moc"
