// The messaging, friendship, share and lookup actions run through the action host against the tool
// stand-in: what each asks, passes to the tool, answers and logs; the owner gate; declined confirmations;
// failures of the tool.
#include "HostedActions.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "intents/ActionRegistry.h"
#include "support/LogCapture.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

// QTest::addColumn and QFETCH accept a type only when Qt's meta-type system knows it, and
// std::optional of this enum is not known by itself. The macro has to stand at global scope, so it
// comes before the unnamed namespace and ahead of its first use in runs_data.
Q_DECLARE_METATYPE(std::optional<ConfirmationActionName>)

namespace {

using Runs = QList<QStringList>;

// A scenario in which `subcommand` prints `stdout` and exits 0.
QByteArray answering(const QString &subcommand, const QByteArray &stdoutText)
{
    // The nested braces become objects because each inner pair starts with a string. For "inbox"
    // and "[]\n" the result is {"inbox":{"stdout":"[]\n"}}. dump() throws on strings that are not
    // valid UTF-8, so the output given here has to be valid UTF-8.
    const nlohmann::json scenario = {{Json::toStd(subcommand), {{"stdout", stdoutText.toStdString()}}}};
    return QByteArray::fromStdString(scenario.dump());
}

// Lets QCOMPARE work on text, so a mismatch prints both documents. nlohmann::json sorts object
// keys by default, so key order in the expected literals does not matter; array order does, and a
// key holding null differs from an absent key.
QString dumped(const nlohmann::json &json)
{
    return QString::fromStdString(json.dump());
}

// Parsing and dumping the expected text again removes its line breaks and indentation, which lets
// the data rows lay out their JSON freely. Malformed text throws, so each expected literal must be
// complete JSON.
nlohmann::json parsedJson(const QByteArray &text)
{
    return nlohmann::json::parse(text.toStdString());
}

// The intents lines that begin with the action's type name.
QStringList actionLines(const CapturingLogSink &log, const QString &type)
{
    // The anchor drops lines of the gate and the runner, such as "BiometricGate: …" and "cli: …",
    // which go to the same category. The colon stops a type from matching a longer name that
    // starts with it. The type enters the pattern unescaped, so it must hold no regex characters.
    return log.messages(QStringLiteral("intents")).filter(QRegularExpression(u'^' + type + u':'));
}

// The actions of these tests with parameters that their tool run can use.
struct ActionCase {
    // ASCII only, because the data functions convert it with fromLatin1. It also serves as the
    // start of the row names.
    const char *type;
    // JSON text handed to the action host as it stands. It must be complete enough for the action
    // to reach the tool, since failingTool expects exactly one run for each entry.
    const char *parameters;
    // The tool's own word, used as the key of the scenario. It can differ from the action's name:
    // ReplyIntent runs "send" and ApproveIntent runs "accept".
    const char *subcommand;
    // True when the action reads the tool's output to build its answer. Such actions fail on
    // output they cannot decode, and the runner logs a failing exit status for them. With false,
    // the exit status alone decides, so "not json at all" with status 0 still counts as success.
    bool decodesAnswer;
};

// Feeds both declinedConfirmationRunsNothing_data and failingTool_data, so an entry added here
// gets its decline and failure rows without further code. The expected answers and log lines of
// successful runs are written out separately in runs_data.
constexpr ActionCase actionCases[] = {
    {"ReplyIntent", R"({"friend": "bob", "text": "hi"})", "send", false},
    {"ListInboxIntent", "{}", "inbox", true},
    {"ClaimIntent", R"({"shareId": "s1", "code": "c1"})", "claim", true},
    {"ConnectIntent", R"({"peer": "bob"})", "connect", true},
    {"ApproveIntent", R"({"peer": "bob"})", "accept", false},
    {"RequestsIntent", "{}", "requests", true},
    {"FriendsIntent", "{}", "friends", true},
    {"ShareIntent", R"({"text": "t"})", "share", true},
    {"WhoisIntent", R"({"peer": "bob"})", "whois", true},
    {"ContactsIntent", "{}", "contacts", true},
    {"BlockIntent", R"({"peer": "bob"})", "block", false},
    {"UnfriendIntent", R"({"friend": "bob"})", "unfriend", false},
};

} // namespace

// Qt Test finds the tests through the private slots: each slot runs as a test, a slot with the
// suffix _data supplies the rows of its namesake, and initTestCase and init are hooks recognised
// by name. Renaming one of a pair separates the test from its rows. The usual path of a test is to
// set the tool's scenario, begin log capture, run the action, then check the reply, the questions
// asked, the tool runs and the log.
class ToolActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void declarations_data();
    void declarations();
    void listedInOrder();

    void runs_data();
    void runs();

    void gate_data();
    void gate();
    void gateOffNeverAsks();
    void declinedConfirmationRunsNothing_data();
    void declinedConfirmationRunsNothing();

    void failingTool_data();
    void failingTool();
    void undecodableAnswers_data();
    void undecodableAnswers();

private:
    HostedActions m_actions;
};

void ToolActionsTest::initTestCase()
{
    // A failure here makes Qt Test skip all the tests of the class, so none of them runs against a
    // host that did not start.
    QVERIFY(m_actions.start());
}

// Runs before each data row, not just before each test function, so rows of the same test do not
// see each other's state.
void ToolActionsTest::init()
{
    // Tests count questions and tool runs from zero, and they change the answers of the confirmer
    // and the authority without restoring them. Both habits rest on this reset.
    m_actions.reset();
    // The setting lives outside the fixture, and gate and declinedConfirmationRunsNothing switch
    // it on without switching it off again. Without this line their value would carry over into
    // later tests, and gateOffNeverAsks depends on starting with it off.
    SettingsStore::set(SettingsStore::Key::biometricGate, false);
}

// Each row holds the full JSON entry that the host must list for one action. "confirmation" names
// the button of the question and is null when the action does not ask. "gate" is the reason text
// of the owner check, the same text that gate_data expects in the log, and is null for ungated
// actions.
void ToolActionsTest::declarations_data()
{
    QTest::addColumn<QByteArray>("declaration");
    // The type appears twice in a row: the first argument is just the row's label, while the test
    // looks the entry up by the "type" inside the JSON.
    const auto row = [](const char *type, const char *declaration) { QTest::newRow(type) << QByteArray(declaration); };
    row("ReplyIntent", R"({"type": "ReplyIntent", "title": "回复好友",
        "parameters": [{"name": "friend", "type": "FriendEntity", "title": "好友", "optional": false},
                       {"name": "text", "type": "string", "title": "回复内容", "optional": false}],
        "summary": "回复 ${friend}：${text}", "confirmation": ".send", "gate": null})");
    row("ListInboxIntent", R"({"type": "ListInboxIntent", "title": "查看收件箱", "parameters": [],
        "summary": null, "confirmation": null, "gate": null})");
    row("ClaimIntent", R"({"type": "ClaimIntent", "title": "领取分享",
        "parameters": [{"name": "shareId", "type": "string", "title": "分享 ID", "optional": false},
                       {"name": "code", "type": "string", "title": "访问码", "optional": false}],
        "summary": "领取分享 ${shareId}（访问码 ${code}）", "confirmation": null, "gate": null})");
    row("ConnectIntent", R"({"type": "ConnectIntent", "title": "发起好友申请",
        "parameters": [{"name": "peer", "type": "string", "title": "对方 handle", "optional": false}],
        "summary": "向 @${peer} 发起好友申请", "confirmation": ".continue", "gate": "发起好友申请"})");
    row("ApproveIntent", R"({"type": "ApproveIntent", "title": "通过好友申请",
        "parameters": [{"name": "peer", "type": "string", "title": "申请人 handle", "optional": false}],
        "summary": "通过 @${peer} 的好友申请", "confirmation": ".continue", "gate": "批准好友申请"})");
    row("RequestsIntent", R"({"type": "RequestsIntent", "title": "查看好友申请", "parameters": [],
        "summary": null, "confirmation": null, "gate": null})");
    row("FriendsIntent", R"({"type": "FriendsIntent", "title": "我的好友", "parameters": [],
        "summary": null, "confirmation": null, "gate": null})");
    // The range of days in the title is text for display. The share rows of runs_data expect 0, 45
    // and -3 to reach the tool unchanged, so the declaration does not stand for a limit that the
    // action enforces.
    row("ShareIntent", R"({"type": "ShareIntent", "title": "创建分享链接",
        "parameters": [{"name": "text", "type": "string", "title": "分享内容", "optional": false},
                       {"name": "days", "type": "int", "title": "有效天数（1-30，可选）", "optional": true}],
        "summary": "创建分享：${text}", "confirmation": ".continue", "gate": null})");
    row("WhoisIntent", R"({"type": "WhoisIntent", "title": "查询用户",
        "parameters": [{"name": "peer", "type": "string", "title": "用户 handle", "optional": false}],
        "summary": "查询 @${peer}", "confirmation": null, "gate": null})");
    row("ContactsIntent", R"({"type": "ContactsIntent", "title": "联系人状态", "parameters": [],
        "summary": null, "confirmation": null, "gate": null})");
    row("BlockIntent", R"({"type": "BlockIntent", "title": "屏蔽用户",
        "parameters": [{"name": "peer", "type": "string", "title": "用户 handle", "optional": false}],
        "summary": "屏蔽 @${peer}", "confirmation": ".continue", "gate": "屏蔽用户"})");
    row("UnfriendIntent", R"({"type": "UnfriendIntent", "title": "解除好友",
        "parameters": [{"name": "friend", "type": "FriendEntity", "title": "好友", "optional": false}],
        "summary": "解除好友 ${friend}", "confirmation": ".continue", "gate": "解除好友"})");
    // The filter is listed like an action and has a declaration, but it has no entry in
    // actionCases, as those cover actions that run the tool.
    row("QuillmoteFocusFilter", R"({"type": "QuillmoteFocusFilter", "title": "Quillmote 消息过滤",
        "parameters": [{"name": "allowBreakthrough", "type": "bool", "title": "允许 Quillmote 消息破限",
                        "optional": true}],
        "summary": "在此专注模式下，允许 Quillmote 消息破限：${allowBreakthrough}", "confirmation": null,
        "gate": null})");
}

void ToolActionsTest::declarations()
{
    QFETCH(QByteArray, declaration);
    // Copies the array out of the answer, so `listed` does not depend on the temporary that
    // answerOf returns.
    const nlohmann::json listed =
        HostedActions::answerOf(m_actions.call(QStringLiteral("ListActions"), {})).at("actions");
    QVERIFY(listed.is_array());
    const nlohmann::json expected = parsedJson(declaration);
    // Looks the entry up by type rather than by position, so that a changed order fails in
    // listedInOrder alone and not in each row here.
    const auto found = std::find_if(listed.begin(), listed.end(), [&expected](const nlohmann::json &entry) {
        return entry["type"] == expected["type"];
    });
    // Must come before the comparison below, which dereferences the iterator. The row's tag is the
    // type, so the failure message names the missing action.
    QVERIFY2(found != listed.end(), QTest::currentDataTag());
    // Compares whole entries: an extra key, a missing null or parameters in another order fail as
    // surely as a wrong title.
    QCOMPARE(dumped(*found), dumped(expected));
}

// Covers the names and their order for the complete list, including the actions whose declarations
// have no row above. An additional action, a missing one or a duplicate also fails, because the
// two lists must have the same length.
void ToolActionsTest::listedInOrder()
{
    // All 22 actions in the order the host lists them, the Focus filter after them.
    const QStringList order = {QStringLiteral("SendMessageIntent"),
                               QStringLiteral("ReplyIntent"),
                               QStringLiteral("ListInboxIntent"),
                               QStringLiteral("ClaimIntent"),
                               QStringLiteral("ConnectIntent"),
                               QStringLiteral("ApproveIntent"),
                               QStringLiteral("RequestsIntent"),
                               QStringLiteral("FriendsIntent"),
                               QStringLiteral("ShareIntent"),
                               QStringLiteral("WhoisIntent"),
                               QStringLiteral("ContactsIntent"),
                               QStringLiteral("BlockIntent"),
                               QStringLiteral("UnfriendIntent"),
                               QStringLiteral("AcceptStrangersIntent"),
                               QStringLiteral("SharesIntent"),
                               QStringLiteral("RevokeShareIntent"),
                               QStringLiteral("PublishCapabilitiesIntent"),
                               QStringLiteral("SendToDeviceIntent"),
                               QStringLiteral("DevicesIntent"),
                               QStringLiteral("ForwardIntent"),
                               QStringLiteral("DoctorIntent"),
                               QStringLiteral("WhoamiIntent"),
                               QStringLiteral("QuillmoteFocusFilter")};
    QStringList listed;
    // The answer needs a name of its own: looping directly over at("actions") of a temporary would
    // leave the loop with a reference into a destroyed object in language versions before C++23.
    const nlohmann::json answer = HostedActions::answerOf(m_actions.call(QStringLiteral("ListActions"), {}));
    // value() gives an empty string for an entry without a type, which then shows up as a
    // difference in the comparison below instead of throwing here.
    for (const nlohmann::json &entry : answer.at("actions"))
        listed.append(Json::toQt(entry.value("type", std::string())));
    QCOMPARE(listed, order);
}

// Each row follows one successful run from end to end: the parameters go in, the tool prints the
// scenario's output, and the remaining columns state the question, the command line, the reply and
// the log line that must result. "Successful" includes runs in which the tool exits 0 but reports
// "ok":false.
void ToolActionsTest::runs_data()
{
    // A row streams its values in exactly this column order, and Qt Test checks the type of each
    // value against its column. A column inserted in the middle therefore means a change to every
    // row below.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<std::optional<ConfirmationActionName>>("confirmation");
    QTest::addColumn<QString>("confirmationText");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("logLine");

    // The named constants give the streamed values the column's exact type. A bare
    // ConfirmationActionName::send would arrive as the enum and not as the optional, and would not
    // fit the column. `none` is the empty optional, for actions that run without asking.
    constexpr std::optional<ConfirmationActionName> none;
    constexpr std::optional<ConfirmationActionName> send = ConfirmationActionName::send;
    constexpr std::optional<ConfirmationActionName> continue_ = ConfirmationActionName::continue_;
    const QString shareQuestion =
        QStringLiteral("确认创建公开分享链接？内容会明文暂存在服务器，直到对方领取/过期/你撤销。");
    // Every share row gets this same output from the tool. The access code is expected in the
    // dialog, while the reply's "value" carries just the link and the log line just the id.
    const QByteArray shareAnswer = R"({"id":"s1","code":"9Z","url":"https://q.example/s/s1"})";
    const QByteArray shareDialog =
        R"({"dialog": "分享已创建。链接 https://q.example/s/s1，访问码 9Z（只显示这一次）。",
            "value": "https://q.example/s/s1"})";

    // The tool's output "sent\n" is no JSON, yet the reply succeeds, because this action goes by
    // the exit status. The friend and the text are separate arguments, so neither needs quoting.
    QTest::newRow("reply") << QStringLiteral("ReplyIntent") << QByteArray(R"({"friend": "bob", "text": "hi"})")
                           << answering(QStringLiteral("send"), "sent\n") << send << QStringLiteral("确认回复 @bob：hi")
                           << QStringList{QStringLiteral("send"), QStringLiteral("bob"), QStringLiteral("hi"),
                                          QStringLiteral("--json"), QStringLiteral("--yes")}
                           << QByteArray(R"({"dialog": "已回复 @bob。"})")
                           << QStringLiteral("ReplyIntent: replied to @bob");
    // The friend is an id and goes through untouched, unlike the typed handles of ConnectIntent.
    // The texts put their own "@" in front, so "@bob " reads "@@bob " in the question, the dialog
    // and the log. In the raw strings \n is a JSON escape, in the QStringLiterals a C++ one; both
    // mean one line feed.
    QTest::newRow("reply trims nothing") << QStringLiteral("ReplyIntent")
                                         << QByteArray(R"({"friend": "@bob ", "text": "  hi\n"})")
                                         << answering(QStringLiteral("send"), "") << send
                                         << QStringLiteral("确认回复 @@bob ：  hi\n")
                                         << QStringList{QStringLiteral("send"), QStringLiteral("@bob "),
                                                        QStringLiteral("  hi\n"), QStringLiteral("--json"),
                                                        QStringLiteral("--yes")}
                                         << QByteArray(R"({"dialog": "已回复 @@bob 。"})")
                                         << QStringLiteral("ReplyIntent: replied to @@bob ");

    // The inbox answer is a bare array, not an object with a list inside. An item takes its id
    // from message.id, its title from sender.handle with "@" in front, and its subtitle from
    // message.content.text.
    QTest::newRow("inbox") << QStringLiteral("ListInboxIntent") << QByteArray("{}")
                           << answering(
                                  QStringLiteral("inbox"),
                                  R"([{"sender":{"handle":"bob"},"message":{"id":"m1","content":{"text":"hi"}}}])")
                           << none << QString()
                           << QStringList{QStringLiteral("inbox"), QStringLiteral("--once"), QStringLiteral("--json")}
                           << QByteArray(R"({"dialog": "收件箱有 1 条消息。",
                                             "value": [{"id": "m1", "title": "@bob", "subtitle": "hi"}]})")
                           << QStringLiteral("ListInboxIntent: 1 message(s)");
    // No messages is a success with its own sentence, and "value" stays present as an empty array
    // rather than being left out.
    QTest::newRow("empty inbox") << QStringLiteral("ListInboxIntent") << QByteArray("{}")
                                 << answering(QStringLiteral("inbox"), "[]\n") << none << QString()
                                 << QStringList{QStringLiteral("inbox"), QStringLiteral("--once"),
                                                QStringLiteral("--json")}
                                 << QByteArray(R"({"dialog": "收件箱为空。", "value": []})")
                                 << QStringLiteral("ListInboxIntent: 0 message(s)");

    // Spaces around and inside the id and the code reach the tool unchanged. The code does not
    // appear in the expected log lines, which carry the id and the "ok" flag alone; that is why
    // "ClaimIntent:  s 1  ok=true" has doubled spaces.
    const QStringList claimArguments = {QStringLiteral("claim"), QStringLiteral(" s 1 "), QStringLiteral(" 9 Z"),
                                        QStringLiteral("--json")};
    const QByteArray claimParameters = R"({"shareId": " s 1 ", "code": " 9 Z"})";
    QTest::newRow("claim from someone") << QStringLiteral("ClaimIntent") << claimParameters
                                        << answering(QStringLiteral("claim"), R"({"ok":true,"from":"alice"})") << none
                                        << QString() << claimArguments
                                        << QByteArray(R"({"dialog": "已领取来自 @alice 的分享。"})")
                                        << QStringLiteral("ClaimIntent:  s 1  ok=true");
    // A null "from" is replaced by a general word for the other side, without the "@" that a real
    // handle gets.
    QTest::newRow("claim without creator")
        << QStringLiteral("ClaimIntent") << claimParameters
        << answering(QStringLiteral("claim"), R"({"ok":true,"from":null})") << none << QString() << claimArguments
        << QByteArray(R"({"dialog": "已领取来自 对方 的分享。"})") << QStringLiteral("ClaimIntent:  s 1  ok=true");
    // "ok":false changes the log line but not the dialog, and the reply is no error. This differs
    // from ConnectIntent, where the flag selects the sentence. The absent "from" is treated like
    // the null one above.
    QTest::newRow("claim the tool calls failed")
        << QStringLiteral("ClaimIntent") << claimParameters << answering(QStringLiteral("claim"), R"({"ok":false})")
        << none << QString() << claimArguments << QByteArray(R"({"dialog": "已领取来自 对方 的分享。"})")
        << QStringLiteral("ClaimIntent:  s 1  ok=false");
    // Only null or a missing key selects the substitute word. An empty string counts as a handle,
    // so the dialog shows a lone "@".
    QTest::newRow("claim from an empty handle")
        << QStringLiteral("ClaimIntent") << claimParameters
        << answering(QStringLiteral("claim"), R"({"ok":true,"from":""})") << none << QString() << claimArguments
        << QByteArray(R"({"dialog": "已领取来自 @ 的分享。"})") << QStringLiteral("ClaimIntent:  s 1  ok=true");

    // " @@bob " loses its spaces and both "@" signs and becomes "bob", and the texts then add a
    // single "@". The output also has a progress line before the JSON, which the decoding has to
    // get past to find "ok".
    QTest::newRow("connect trims @ and spaces")
        << QStringLiteral("ConnectIntent") << QByteArray(R"({"peer": " @@bob "})")
        << answering(QStringLiteral("connect"), "requesting…\n{\"ok\":true}\n") << continue_
        << QStringLiteral("确认向 @bob 发起好友申请？")
        << QStringList{QStringLiteral("connect"), QStringLiteral("bob"), QStringLiteral("--json"),
                       QStringLiteral("--yes")}
        << QByteArray(R"({"dialog": "已向 @bob 发起好友申请，等待对方通过。"})")
        << QStringLiteral("ConnectIntent: connect @bob ok=true");
    // Trimming covers "@" and the space character, not whitespace in general. From "@bob\t " the
    // last space goes, then the tab stops the trimming, which leaves "bob\t" for the argument and
    // the texts alike.
    QTest::newRow("connect keeps a tab") << QStringLiteral("ConnectIntent") << QByteArray(R"({"peer": "@bob\t "})")
                                         << answering(QStringLiteral("connect"), R"({"ok":true})") << continue_
                                         << QStringLiteral("确认向 @bob\t 发起好友申请？")
                                         << QStringList{QStringLiteral("connect"), QStringLiteral("bob\t"),
                                                        QStringLiteral("--json"), QStringLiteral("--yes")}
                                         << QByteArray(R"({"dialog": "已向 @bob\t 发起好友申请，等待对方通过。"})")
                                         << QStringLiteral("ConnectIntent: connect @bob\t ok=true");
    // A refusal reported in the output with exit status 0 is a normal reply with a different
    // sentence, not a D-Bus error. The error path belongs to failing statuses and to output that
    // cannot be decoded.
    QTest::newRow("connect refused by the tool")
        << QStringLiteral("ConnectIntent") << QByteArray(R"({"peer": "bob"})")
        << answering(QStringLiteral("connect"), R"({"ok":false,"state":"blocked"})") << continue_
        << QStringLiteral("确认向 @bob 发起好友申请？")
        << QStringList{QStringLiteral("connect"), QStringLiteral("bob"), QStringLiteral("--json"),
                       QStringLiteral("--yes")}
        << QByteArray(R"({"dialog": "未能向 @bob 发起好友申请。"})")
        << QStringLiteral("ConnectIntent: connect @bob ok=false");
    // Trimming " @ " leaves nothing, and the action still asks and still runs the tool with an
    // empty argument in that place. QString() works as the expected value because Qt compares a
    // null string equal to an empty one.
    QTest::newRow("connect with an empty peer")
        << QStringLiteral("ConnectIntent") << QByteArray(R"({"peer": " @ "})")
        << answering(QStringLiteral("connect"), R"({"ok":true,"state":"pending"})") << continue_
        << QStringLiteral("确认向 @ 发起好友申请？")
        << QStringList{QStringLiteral("connect"), QString(), QStringLiteral("--json"), QStringLiteral("--yes")}
        << QByteArray(R"({"dialog": "已向 @ 发起好友申请，等待对方通过。"})")
        << QStringLiteral("ConnectIntent: connect @ ok=true");

    // Shows that the line feed survives trimming and that the output is not decoded: text that is
    // no JSON, together with exit status 0, gives the success sentence.
    QTest::newRow("approve") << QStringLiteral("ApproveIntent") << QByteArray(R"({"peer": "@ann\n"})")
                             << answering(QStringLiteral("accept"), "not json at all") << continue_
                             << QStringLiteral("确认通过 @ann\n 的好友申请？通过后对方可以给你发消息。")
                             << QStringList{QStringLiteral("accept"), QStringLiteral("ann\n"), QStringLiteral("--json"),
                                            QStringLiteral("--yes")}
                             << QByteArray(R"({"dialog": "已通过 @ann\n 的好友申请。"})")
                             << QStringLiteral("ApproveIntent: accepted @ann\n");

    // The list keeps the tool's order, letter case and duplicates. With "dan" twice, the count is
    // 3 and the items hold "dan" twice, so an id is not unique within "value".
    QTest::newRow("requests") << QStringLiteral("RequestsIntent") << QByteArray("{}")
                              << answering(QStringLiteral("requests"), R"({"requests":["dan","Eve","dan"]})") << none
                              << QString() << QStringList{QStringLiteral("requests"), QStringLiteral("--json")}
                              << QByteArray(R"({"dialog": "有 3 条待处理好友申请。", "value": [
                                     {"id": "dan", "title": "@dan"}, {"id": "Eve", "title": "@Eve"},
                                     {"id": "dan", "title": "@dan"}]})")
                              << QStringLiteral("RequestsIntent: 3 pending request(s)");
    // One is a count like any other, not "none".
    QTest::newRow("exactly one request")
        << QStringLiteral("RequestsIntent") << QByteArray("{}")
        << answering(QStringLiteral("requests"), R"({"requests":["dan"]})") << none << QString()
        << QStringList{QStringLiteral("requests"), QStringLiteral("--json")}
        << QByteArray(R"({"dialog": "有 1 条待处理好友申请。", "value": [{"id": "dan", "title": "@dan"}]})")
        << QStringLiteral("RequestsIntent: 1 pending request(s)");
    QTest::newRow("no requests") << QStringLiteral("RequestsIntent") << QByteArray("{}")
                                 << answering(QStringLiteral("requests"), R"({"requests":[]})") << none << QString()
                                 << QStringList{QStringLiteral("requests"), QStringLiteral("--json")}
                                 << QByteArray(R"({"dialog": "没有待处理的好友申请。", "value": []})")
                                 << QStringLiteral("RequestsIntent: 0 pending request(s)");

    // As with requests, nothing is merged: two equal handles count as 2 and give two equal items.
    QTest::newRow("friends keep duplicates")
        << QStringLiteral("FriendsIntent") << QByteArray("{}")
        << answering(QStringLiteral("friends"), R"({"friends":["ann","ann"]})") << none << QString()
        << QStringList{QStringLiteral("friends"), QStringLiteral("--json")}
        << QByteArray(R"({"dialog": "你有 2 位好友。",
                          "value": [{"id": "ann", "title": "@ann"}, {"id": "ann", "title": "@ann"}]})")
        << QStringLiteral("FriendsIntent: 2 friend(s)");
    // The additional key "extra" is ignored, so the tool may add fields to its answer without
    // breaking the decoding.
    QTest::newRow("no friends") << QStringLiteral("FriendsIntent") << QByteArray("{}")
                                << answering(QStringLiteral("friends"), R"({"friends":[],"extra":1})") << none
                                << QString() << QStringList{QStringLiteral("friends"), QStringLiteral("--json")}
                                << QByteArray(
                                       R"({"dialog": "你还没有好友。用「发起好友申请」添加一位。", "value": []})")
                                << QStringLiteral("FriendsIntent: 0 friend(s)");

    // The share rows differ just in parameters and resulting arguments; question, tool output,
    // dialog and log line are the same for all. Capturing by reference is fine as the lambda is
    // called within this function only.
    const auto shareRow = [&](const char *tag, const QByteArray &parameters, const QStringList &arguments) {
        QTest::newRow(tag) << QStringLiteral("ShareIntent") << parameters
                           << answering(QStringLiteral("share"), shareAnswer) << continue_ << shareQuestion << arguments
                           << shareDialog << QStringLiteral("ShareIntent: created share s1");
    };
    // The text keeps its leading and trailing spaces and its line feed as one argument. Without
    // "days" the command line has no --days at all, which leaves the duration to the tool.
    shareRow(
        "share without days", R"({"text": "  two\nlines "})",
        {QStringLiteral("share"), QStringLiteral("--text"), QStringLiteral("  two\nlines "), QStringLiteral("--json")});
    // An explicit null means the same as leaving the optional parameter out.
    shareRow("share with days null", R"({"text": "t", "days": null})",
             {QStringLiteral("share"), QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--json")});
    shareRow("share for 7 days", R"({"text": "t", "days": 7})",
             {QStringLiteral("share"), QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--days"),
              QStringLiteral("7"), QStringLiteral("--json")});
    // Zero is a given value and not "absent", so --days 0 must appear. A test for truth instead of
    // presence in the action would fail this row.
    shareRow("share for 0 days", R"({"text": "t", "days": 0})",
             {QStringLiteral("share"), QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--days"),
              QStringLiteral("0"), QStringLiteral("--json")});
    // No clamping: the number goes to the tool as it was given, and likewise the negative one in
    // the next row.
    shareRow("share for 45 days", R"({"text": "t", "days": 45})",
             {QStringLiteral("share"), QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--days"),
              QStringLiteral("45"), QStringLiteral("--json")});
    shareRow("share for -3 days", R"({"text": "t", "days": -3})",
             {QStringLiteral("share"), QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--days"),
              QStringLiteral("-3"), QStringLiteral("--json")});

    const QStringList whoisBob = {QStringLiteral("whois"), QStringLiteral("bob"), QStringLiteral("--json")};
    // A null "kind" is left out of the dialog, leaving no stray separator, while the log line
    // shows "?" for it.
    QTest::newRow("whois handle only") << QStringLiteral("WhoisIntent") << QByteArray(R"({"peer": "@bob"})")
                                       << answering(QStringLiteral("whois"), R"({"handle":"bob","kind":null})") << none
                                       << QString() << whoisBob << QByteArray(R"({"dialog": "@bob"})")
                                       << QStringLiteral("WhoisIntent: @bob kind=?");
    QTest::newRow("whois kind and fingerprint")
        << QStringLiteral("WhoisIntent") << QByteArray(R"({"peer": "bob"})")
        << answering(QStringLiteral("whois"), R"({"handle":"bob","kind":"agent","keyFingerprint":"AB:CD"})") << none
        << QString() << whoisBob << QByteArray(R"({"dialog": "@bob · agent\n指纹 AB:CD"})")
        << QStringLiteral("WhoisIntent: @bob kind=agent");
    // The trimming works at both ends, so " bob@" also becomes "bob". The dialog joins handle,
    // kind and verification with " · " in that order and puts the fingerprint on a second line.
    QTest::newRow("whois everything")
        << QStringLiteral("WhoisIntent") << QByteArray(R"({"peer": " bob@"})")
        << answering(QStringLiteral("whois"),
                     R"({"handle":"bob","kind":"human","verification":"verified","keyFingerprint":"AB:CD"})")
        << none << QString() << whoisBob << QByteArray(R"({"dialog": "@bob · human · verified\n指纹 AB:CD"})")
        << QStringLiteral("WhoisIntent: @bob kind=human");
    // The argument keeps the case the user typed, "Bob", whereas the dialog and the log show the
    // handle from the tool's answer, "bob". A verification of "none" is shown as it stands and is
    // not treated as missing.
    QTest::newRow("whois shows the tool's handle")
        << QStringLiteral("WhoisIntent") << QByteArray(R"({"peer": "Bob"})")
        << answering(QStringLiteral("whois"), R"({"handle":"bob","verification":"none"})") << none << QString()
        << QStringList{QStringLiteral("whois"), QStringLiteral("Bob"), QStringLiteral("--json")}
        << QByteArray(R"({"dialog": "@bob · none"})") << QStringLiteral("WhoisIntent: @bob kind=?");

    // A contact counts as online only when the flag is true. Of the four here, false, missing and
    // null do not count, which gives 1 of 4. A missing or null flag is allowed, but
    // undecodableAnswers expects a failure when it is text.
    QTest::newRow("contacts") << QStringLiteral("ContactsIntent") << QByteArray("{}")
                              << answering(QStringLiteral("contacts"), R"({"contacts":[{"handle":"ann","online":true},
                                     {"handle":"bob","online":false},{"handle":"cat"},{"handle":"dan","online":null}]})")
                              << none << QString() << QStringList{QStringLiteral("contacts"), QStringLiteral("--json")}
                              << QByteArray(R"({"dialog": "共 4 位联系人，1 位在线。", "value": [
                                     {"id": "ann", "title": "@ann"}, {"id": "bob", "title": "@bob"},
                                     {"id": "cat", "title": "@cat"}, {"id": "dan", "title": "@dan"}]})")
                              << QStringLiteral("ContactsIntent: 4 contact(s), 1 online");
    QTest::newRow("no contacts") << QStringLiteral("ContactsIntent") << QByteArray("{}")
                                 << answering(QStringLiteral("contacts"), R"({"contacts":[]})") << none << QString()
                                 << QStringList{QStringLiteral("contacts"), QStringLiteral("--json")}
                                 << QByteArray(R"({"dialog": "还没有联系人。", "value": []})")
                                 << QStringLiteral("ContactsIntent: 0 contact(s), 0 online");

    // The output says "ok":false and the action still reports success, since it does not read the
    // output. The expected command line has --json but no --yes, unlike those of reply, connect
    // and approve.
    QTest::newRow("block") << QStringLiteral("BlockIntent") << QByteArray(R"({"peer": " @eve"})")
                           << answering(QStringLiteral("block"), "{\"ok\":false}") << continue_
                           << QStringLiteral("确认屏蔽 @eve？屏蔽后对方无法再给你发消息。")
                           << QStringList{QStringLiteral("block"), QStringLiteral("eve"), QStringLiteral("--json")}
                           << QByteArray(R"({"dialog": "已屏蔽 @eve。"})")
                           << QStringLiteral("BlockIntent: blocked @eve");

    // The friend is an id, as in ReplyIntent, so " @bob" is passed on with its space and "@". The
    // texts add one "@" in front and read "@ @bob".
    QTest::newRow("unfriend uses the id unchanged")
        << QStringLiteral("UnfriendIntent") << QByteArray(R"({"friend": " @bob"})")
        << answering(QStringLiteral("unfriend"), "") << continue_ << QStringLiteral("确认解除与 @ @bob 的好友关系？")
        << QStringList{QStringLiteral("unfriend"), QStringLiteral(" @bob"), QStringLiteral("--json")}
        << QByteArray(R"({"dialog": "已解除与 @ @bob 的好友关系。"})")
        << QStringLiteral("UnfriendIntent: unfriended @ @bob");
}

// Checks one row of runs_data with the owner gate off. The reply is checked first, then what the
// confirmer, the tool and the log recorded while it was produced.
void ToolActionsTest::runs()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, parameters);
    QFETCH(QByteArray, scenario);
    QFETCH(std::optional<ConfirmationActionName>, confirmation);
    QFETCH(QString, confirmationText);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, answer);
    QFETCH(QString, logLine);
    // The scenario and the log capture must both be in place before the run, because the action
    // uses the tool and writes its line during that call.
    m_actions.tool.setScenario(scenario);
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    // Comes before the answer is decoded, so an unexpected failure shows its own message in the
    // test output.
    QCOMPARE(reply.errorMessage(), QString());
    QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped(parsedJson(answer)));

    if (confirmation) {
        // The size is checked first because first() requires a list that is not empty, and
        // QCOMPARE leaves the function when it fails. It also shows that the user is asked once,
        // not repeatedly.
        QCOMPARE(m_actions.confirmer->asked.size(), 1);
        QCOMPARE(m_actions.confirmer->asked.first().first, *confirmation);
        QCOMPARE(m_actions.confirmer->asked.first().second, confirmationText);
    } else {
        QVERIFY(m_actions.confirmer->asked.isEmpty());
    }
    // Compares the complete list of runs, so a second run, an additional argument or another
    // argument order fails.
    QCOMPARE(m_actions.tool.runs(), Runs{arguments});
    // Exactly one line of the action is allowed; the check after it adds that this line was logged
    // at Info level.
    QCOMPARE(actionLines(*log, type), QStringList{logLine});
    QVERIFY(log->contains(QStringLiteral("intents"), LogLevel::Info, logLine));
}

// Combines four gated actions with three outcomes of the owner check, which makes 12 rows such as
// "BlockIntent failed". The scenario is a working tool in all of them, so in the refused rows
// nothing but the check can be what stops the run.
void ToolActionsTest::gate_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("polkitAction");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("check");

    struct Gated {
        const char *type;
        const char *parameters;
        QByteArray scenario;
        // The gate text from the action's declaration. It contains Chinese and is therefore
        // converted with fromUtf8, whereas the polkit id below is plain ASCII.
        const char *reason;
        const char *polkitAction;
        // The dialog of an authorized run. Refused runs share one sentence for all actions, which
        // the test holds itself.
        const char *dialog;
    };
    const Gated gated[] = {
        {"ConnectIntent", R"({"peer": "@bob"})", answering(QStringLiteral("connect"), R"({"ok":true})"), "发起好友申请",
         "com.quillmote.notifier.connect", "已向 @bob 发起好友申请，等待对方通过。"},
        {"ApproveIntent", R"({"peer": "@bob"})", answering(QStringLiteral("accept"), ""), "批准好友申请",
         "com.quillmote.notifier.approve", "已通过 @bob 的好友申请。"},
        {"BlockIntent", R"({"peer": "@bob"})", answering(QStringLiteral("block"), ""), "屏蔽用户",
         "com.quillmote.notifier.block", "已屏蔽 @bob。"},
        {"UnfriendIntent", R"({"friend": "bob"})", answering(QStringLiteral("unfriend"), ""), "解除好友",
         "com.quillmote.notifier.unfriend", "已解除与 @bob 的好友关系。"},
    };
    for (const Gated &action : gated) {
        for (const char *check : {"authorized", "not authorized", "failed"}) {
            QTest::addRow("%s %s", action.type, check)
                << QString::fromLatin1(action.type) << QByteArray(action.parameters) << action.scenario
                << QString::fromUtf8(action.reason) << QString::fromLatin1(action.polkitAction)
                << QString::fromUtf8(action.dialog) << QString::fromLatin1(check);
        }
    }
}

// Switches the gate on, sets the authority's answer and follows the run through confirmation,
// owner check and tool. The confirmation is asked in all three outcomes, and the authority is
// asked once, with the polkit id that belongs to the action.
void ToolActionsTest::gate()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, parameters);
    QFETCH(QByteArray, scenario);
    QFETCH(QString, reason);
    QFETCH(QString, polkitAction);
    QFETCH(QString, dialog);
    QFETCH(QString, check);
    SettingsStore::set(SettingsStore::Key::biometricGate, true);
    m_actions.tool.setScenario(scenario);
    // The two refusals differ in the second field: without an error text the owner was simply not
    // authorized, with one the check itself failed. For "authorized" nothing is set, so that row
    // relies on the authority's answer after reset being yes.
    if (check == u"not authorized")
        m_actions.authority->answer = OwnerCheck{false, std::nullopt};
    else if (check == u"failed")
        m_actions.authority->answer = OwnerCheck{false, QStringLiteral("Authentication was cancelled")};
    const bool authorized = check == u"authorized";
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    QCOMPARE(reply.errorMessage(), QString());
    QCOMPARE(m_actions.confirmer->asked.size(), 1);
    QCOMPARE(m_actions.authority->asked, QStringList{polkitAction});
    if (authorized) {
        // The nested braces convert to a JSON object with the single key "dialog", so the reply
        // may not hold anything besides it.
        QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped({{"dialog", Json::toStd(dialog)}}));
        QCOMPARE(m_actions.tool.runs().size(), 1);
        QVERIFY(log->contains(QStringLiteral("intents"), LogLevel::Info,
                              QStringLiteral("BiometricGate: authorized action=") + reason));
        // The count is enough here, as runs already checks the wording of the action's line.
        QCOMPARE(actionLines(*log, type).size(), 1);
    } else {
        // A normal, successful answer: the owner said no, the tool never ran, the action logged nothing.
        QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped({{"dialog", "已取消：未通过 Touch ID 验证。"}}));
        QVERIFY(m_actions.tool.runs().isEmpty());
        QVERIFY(actionLines(*log, type).isEmpty());
        // Both refusals are logged as errors, although the reply is a success. For BlockIntent the
        // failed one reads "BiometricGate: failed action=屏蔽用户 error=Authentication was cancelled",
        // and the denied one carries no error part.
        const QString line = check == u"failed"
                                 ? QStringLiteral("BiometricGate: failed action=") + reason +
                                       QStringLiteral(" error=Authentication was cancelled")
                                 : QStringLiteral("BiometricGate: denied (not authorized) action=") + reason;
        QVERIFY(log->contains(QStringLiteral("intents"), LogLevel::Error, line));
    }
}

// Shows that the setting decides whether the authority is consulted at all. The gate is off
// because init switched it off.
void ToolActionsTest::gateOffNeverAsks()
{
    m_actions.tool.setScenario(answering(QStringLiteral("block"), ""));
    // The authority would refuse if asked, so consulting it by mistake would also change the reply
    // and keep the tool from running, not just leave an entry in `asked`.
    m_actions.authority->answer = OwnerCheck{false, std::nullopt};

    const QDBusMessage reply = m_actions.run(QStringLiteral("BlockIntent"), R"({"peer": "bob"})");
    QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped({{"dialog", "已屏蔽 @bob。"}}));
    QVERIFY(m_actions.authority->asked.isEmpty());
    QCOMPARE(m_actions.tool.runs().size(), 1);
}

// The registry decides which actions get a row, so the test follows the declarations: an action in
// actionCases that gains a confirmation is covered at once, and those without one, such as
// WhoisIntent, are skipped.
void ToolActionsTest::declinedConfirmationRunsNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    for (const ActionCase &action : actionCases) {
        const ActionDeclaration *declaration = ActionRegistry::find(QString::fromLatin1(action.type));
        // Guards the dereference below: a type in actionCases that the registry does not know ends
        // the function with a failure.
        QVERIFY(declaration);
        if (declaration->confirmation)
            QTest::newRow(action.type) << declaration->type << QByteArray(action.parameters);
    }
}

void ToolActionsTest::declinedConfirmationRunsNothing()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, parameters);
    // Everything would succeed: only the user's "no" stops the action.
    m_actions.tool.setScenario(R"({"*": {"stdout": "{\"ok\":true,\"id\":\"s\",\"code\":\"c\",\"url\":\"u\"}"}})");
    // With the gate on, a gated action would go on to ask the authority. That it stays unasked
    // shows that the confirmation comes first and that a "no" ends the action there.
    SettingsStore::set(SettingsStore::Key::biometricGate, true);
    m_actions.confirmer->answer = false;
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    // Declining the confirmation gives a D-Bus error with the cancelled name, while a refused
    // owner check gives a normal reply with a dialog. Callers can tell the two apart by this.
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::cancelledError));
    QCOMPARE(m_actions.confirmer->asked.size(), 1);
    QVERIFY(m_actions.authority->asked.isEmpty());
    QVERIFY(m_actions.tool.runs().isEmpty());
    // The whole category must be empty, which covers lines of the gate and the runner as well as
    // those of the action.
    QVERIFY(log->messages(QStringLiteral("intents")).isEmpty());
}

// Gives each of the 12 entries of actionCases three failing exit statuses, and the 8 that decode
// their output one more row for output that is no JSON, 44 rows in all.
void ToolActionsTest::failingTool_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("runnerLine");

    for (const ActionCase &action : actionCases) {
        const QString subcommand = QString::fromLatin1(action.subcommand);
        // Builds one row from the tool's behaviour and the expected error message. The runner's
        // log line is kept just for actions that decode the output; for the others the column is
        // empty, meaning no line at all.
        const auto row = [&](const char *failure, const nlohmann::json &answer, const QString &message,
                             const QString &runnerLine) {
            const nlohmann::json scenario = {{action.subcommand, answer}};
            QTest::addRow("%s %s", action.type, failure)
                << QString::fromLatin1(action.type) << QByteArray(action.parameters)
                << QByteArray::fromStdString(scenario.dump()) << message
                << (action.decodesAnswer ? runnerLine : QString());
        };
        // The message is the tool's standard error with the surrounding blank lines and spaces
        // removed, so "\n  no route to relay  \n" becomes "no route to relay". The exit status 3
        // appears in the log line but not in the message.
        row("standard error", {{"stderr", "\n  no route to relay  \n"}, {"exit", 3}},
            QStringLiteral("no route to relay"), QStringLiteral("cli: ") + subcommand + QStringLiteral(" exit 3"));
        // Standard error made up of whitespace counts as empty, and the message falls back to a
        // sentence with the exit status.
        row("blank standard error", {{"stderr", " \n \r\n"}, {"exit", 2}}, QStringLiteral("quillmote 退出码 2。"),
            QStringLiteral("cli: ") + subcommand + QStringLiteral(" exit 2"));
        // The exit status takes precedence over the output: an answer that could be decoded does
        // not rescue a run that ended with 1.
        row("valid answer with a failing status",
            {{"stdout", R"({"ok":true,"requests":[],"friends":[]})"}, {"exit", 1}},
            QStringLiteral("quillmote 退出码 1。"), QStringLiteral("cli: ") + subcommand + QStringLiteral(" exit 1"));
        // Here the tool exits 0, so the runner has no failing status to log and the expected line
        // is empty. The message quotes the output untrimmed, with its final line feed. Actions
        // that ignore the output have no such row, as this run would be a success for them.
        if (action.decodesAnswer)
            row("output that is no answer", {{"stdout", "Error: relay down\n"}},
                QStringLiteral("无法解析 quillmote 输出：Error: relay down\n"), QString());
    }
}

// Runs with the gate off, so the request gets past the confirmation and as far as the tool. Its
// failure must come back as a D-Bus error with the failed name and the row's message.
void ToolActionsTest::failingTool()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, parameters);
    QFETCH(QByteArray, scenario);
    QFETCH(QString, message);
    QFETCH(QString, runnerLine);
    m_actions.tool.setScenario(scenario);
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::failedError));
    QCOMPARE(reply.errorMessage(), message);
    // One run: a failure is not retried.
    QCOMPARE(m_actions.tool.runs().size(), 1);
    // No line of the action; only the runner reports a failing status of a run that decodes an answer.
    QCOMPARE(log->messages(QStringLiteral("intents")), runnerLine.isEmpty() ? QStringList() : QStringList{runnerLine});
}

// The outputs here are valid JSON from a tool that exits 0, but their shape is wrong for the
// action. Together the rows state which fields are required and that types are not converted.
void ToolActionsTest::undecodableAnswers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("connect without ok") << QStringLiteral("ConnectIntent") << QByteArray(R"({"peer": "bob"})")
                                        << QStringLiteral("connect") << QByteArray(R"({"state":"pending"})");
    QTest::newRow("friends as one string") << QStringLiteral("FriendsIntent") << QByteArray("{}")
                                           << QStringLiteral("friends") << QByteArray(R"({"friends":"ann"})");
    // The list must stand under the action's own key; one under "friends" does not stand in for
    // "requests".
    QTest::newRow("requests without the list") << QStringLiteral("RequestsIntent") << QByteArray("{}")
                                               << QStringLiteral("requests") << QByteArray(R"({"friends":[]})");
    // The text "true" is not accepted in place of the boolean, even though "from" is fine.
    QTest::newRow("claim with ok as text")
        << QStringLiteral("ClaimIntent") << QByteArray(R"({"shareId": "s", "code": "c"})") << QStringLiteral("claim")
        << QByteArray(R"({"ok":"true","from":"alice"})");
    QTest::newRow("share without code") << QStringLiteral("ShareIntent") << QByteArray(R"({"text": "t"})")
                                        << QStringLiteral("share")
                                        << QByteArray(R"({"id":"s1","url":"https://q.example/s/s1"})");
    QTest::newRow("whois without handle") << QStringLiteral("WhoisIntent") << QByteArray(R"({"peer": "bob"})")
                                          << QStringLiteral("whois") << QByteArray(R"({"kind":"agent"})");
    // One bad entry makes the whole answer fail. The valid contact before it is not returned as a
    // partial list.
    QTest::newRow("contact without handle")
        << QStringLiteral("ContactsIntent") << QByteArray("{}") << QStringLiteral("contacts")
        << QByteArray(R"({"contacts":[{"handle":"ann"},{"online":true}]})");
    // The online flag may be missing or null, as the contacts row of runs_data shows, but text is
    // an error and not a "no".
    QTest::newRow("contact online as text")
        << QStringLiteral("ContactsIntent") << QByteArray("{}") << QStringLiteral("contacts")
        << QByteArray(R"({"contacts":[{"handle":"ann","online":"yes"}]})");
}

// Expects the same kind of error as output that is no JSON at all, with the complete output quoted
// after the fixed sentence. The action's own log line must be absent, since that one reports a
// finished action.
void ToolActionsTest::undecodableAnswers()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, parameters);
    QFETCH(QString, subcommand);
    QFETCH(QByteArray, output);
    m_actions.tool.setScenario(answering(subcommand, output));
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::failedError));
    QCOMPARE(reply.errorMessage(), QStringLiteral("无法解析 quillmote 输出：") + QString::fromUtf8(output));
    QVERIFY(actionLines(*log, type).isEmpty());
}

// Supplies main() with a QCoreApplication, which gives the tests an event loop without needing a
// display. The moc file is included after it because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(ToolActionsTest)
#include "tst_tool_actions.moc"
