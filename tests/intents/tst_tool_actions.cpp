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

Q_DECLARE_METATYPE(std::optional<ConfirmationActionName>)

namespace {

using Runs = QList<QStringList>;

// A scenario in which `subcommand` prints `stdout` and exits 0.
QByteArray answering(const QString &subcommand, const QByteArray &stdoutText)
{
    const nlohmann::json scenario = {{Json::toStd(subcommand), {{"stdout", stdoutText.toStdString()}}}};
    return QByteArray::fromStdString(scenario.dump());
}

QString dumped(const nlohmann::json &json)
{
    return QString::fromStdString(json.dump());
}

nlohmann::json parsedJson(const QByteArray &text)
{
    return nlohmann::json::parse(text.toStdString());
}

// The intents lines that begin with the action's type name.
QStringList actionLines(const CapturingLogSink &log, const QString &type)
{
    return log.messages(QStringLiteral("intents")).filter(QRegularExpression(u'^' + type + u':'));
}

// The actions of these tests with parameters that their tool run can use.
struct ActionCase {
    const char *type;
    const char *parameters;
    const char *subcommand;
    bool decodesAnswer;
};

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
    QVERIFY(m_actions.start());
}

void ToolActionsTest::init()
{
    m_actions.reset();
    SettingsStore::set(SettingsStore::Key::biometricGate, false);
}

void ToolActionsTest::declarations_data()
{
    QTest::addColumn<QByteArray>("declaration");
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
    row("QuillmoteFocusFilter", R"({"type": "QuillmoteFocusFilter", "title": "Quillmote 消息过滤",
        "parameters": [{"name": "allowBreakthrough", "type": "bool", "title": "允许 Quillmote 消息破限",
                        "optional": true}],
        "summary": "在此专注模式下，允许 Quillmote 消息破限：${allowBreakthrough}", "confirmation": null,
        "gate": null})");
}

void ToolActionsTest::declarations()
{
    QFETCH(QByteArray, declaration);
    const nlohmann::json listed = HostedActions::answerOf(m_actions.call(QStringLiteral("ListActions"), {})).at("actions");
    QVERIFY(listed.is_array());
    const nlohmann::json expected = parsedJson(declaration);
    const auto found = std::find_if(listed.begin(), listed.end(), [&expected](const nlohmann::json &entry) {
        return entry["type"] == expected["type"];
    });
    QVERIFY2(found != listed.end(), QTest::currentDataTag());
    QCOMPARE(dumped(*found), dumped(expected));
}

void ToolActionsTest::listedInOrder()
{
    // All 22 actions in the order the host lists them, the Focus filter after them.
    const QStringList order = {u"SendMessageIntent"_qs,
                               u"ReplyIntent"_qs,
                               u"ListInboxIntent"_qs,
                               u"ClaimIntent"_qs,
                               u"ConnectIntent"_qs,
                               u"ApproveIntent"_qs,
                               u"RequestsIntent"_qs,
                               u"FriendsIntent"_qs,
                               u"ShareIntent"_qs,
                               u"WhoisIntent"_qs,
                               u"ContactsIntent"_qs,
                               u"BlockIntent"_qs,
                               u"UnfriendIntent"_qs,
                               u"AcceptStrangersIntent"_qs,
                               u"SharesIntent"_qs,
                               u"RevokeShareIntent"_qs,
                               u"PublishCapabilitiesIntent"_qs,
                               u"SendToDeviceIntent"_qs,
                               u"DevicesIntent"_qs,
                               u"ForwardIntent"_qs,
                               u"DoctorIntent"_qs,
                               u"WhoamiIntent"_qs,
                               u"QuillmoteFocusFilter"_qs};
    QStringList listed;
    const nlohmann::json answer = HostedActions::answerOf(m_actions.call(QStringLiteral("ListActions"), {}));
    for (const nlohmann::json &entry : answer.at("actions"))
        listed.append(Json::toQt(entry.value("type", std::string())));
    QCOMPARE(listed, order);
}

void ToolActionsTest::runs_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<std::optional<ConfirmationActionName>>("confirmation");
    QTest::addColumn<QString>("confirmationText");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("logLine");

    constexpr std::optional<ConfirmationActionName> none;
    constexpr std::optional<ConfirmationActionName> send = ConfirmationActionName::send;
    constexpr std::optional<ConfirmationActionName> continue_ = ConfirmationActionName::continue_;
    const QString shareQuestion = u"确认创建公开分享链接？内容会明文暂存在服务器，直到对方领取/过期/你撤销。"_qs;
    const QByteArray shareAnswer = R"({"id":"s1","code":"9Z","url":"https://q.example/s/s1"})";
    const QByteArray shareDialog =
        R"({"dialog": "分享已创建。链接 https://q.example/s/s1，访问码 9Z（只显示这一次）。",
            "value": "https://q.example/s/s1"})";

    QTest::newRow("reply") << u"ReplyIntent"_qs << QByteArray(R"({"friend": "bob", "text": "hi"})")
                           << answering(u"send"_qs, "sent\n") << send << u"确认回复 @bob：hi"_qs
                           << QStringList{u"send"_qs, u"bob"_qs, u"hi"_qs, u"--json"_qs, u"--yes"_qs}
                           << QByteArray(R"({"dialog": "已回复 @bob。"})") << u"ReplyIntent: replied to @bob"_qs;
    QTest::newRow("reply trims nothing") << u"ReplyIntent"_qs << QByteArray(R"({"friend": "@bob ", "text": "  hi\n"})")
                                         << answering(u"send"_qs, "") << send << u"确认回复 @@bob ：  hi\n"_qs
                                         << QStringList{u"send"_qs, u"@bob "_qs, u"  hi\n"_qs, u"--json"_qs,
                                                        u"--yes"_qs}
                                         << QByteArray(R"({"dialog": "已回复 @@bob 。"})")
                                         << u"ReplyIntent: replied to @@bob "_qs;

    QTest::newRow("inbox") << u"ListInboxIntent"_qs << QByteArray("{}")
                           << answering(
                                  u"inbox"_qs,
                                  R"([{"sender":{"handle":"bob"},"message":{"id":"m1","content":{"text":"hi"}}}])")
                           << none << QString() << QStringList{u"inbox"_qs, u"--once"_qs, u"--json"_qs}
                           << QByteArray(R"({"dialog": "收件箱有 1 条消息。",
                                             "value": [{"id": "m1", "title": "@bob", "subtitle": "hi"}]})")
                           << u"ListInboxIntent: 1 message(s)"_qs;
    QTest::newRow("empty inbox") << u"ListInboxIntent"_qs << QByteArray("{}") << answering(u"inbox"_qs, "[]\n") << none
                                 << QString() << QStringList{u"inbox"_qs, u"--once"_qs, u"--json"_qs}
                                 << QByteArray(R"({"dialog": "收件箱为空。", "value": []})")
                                 << u"ListInboxIntent: 0 message(s)"_qs;

    const QStringList claimArguments = {u"claim"_qs, u" s 1 "_qs, u" 9 Z"_qs, u"--json"_qs};
    const QByteArray claimParameters = R"({"shareId": " s 1 ", "code": " 9 Z"})";
    QTest::newRow("claim from someone") << u"ClaimIntent"_qs << claimParameters
                                        << answering(u"claim"_qs, R"({"ok":true,"from":"alice"})") << none << QString()
                                        << claimArguments << QByteArray(R"({"dialog": "已领取来自 @alice 的分享。"})")
                                        << u"ClaimIntent:  s 1  ok=true"_qs;
    QTest::newRow("claim without creator")
        << u"ClaimIntent"_qs << claimParameters << answering(u"claim"_qs, R"({"ok":true,"from":null})") << none
        << QString() << claimArguments << QByteArray(R"({"dialog": "已领取来自 对方 的分享。"})")
        << u"ClaimIntent:  s 1  ok=true"_qs;
    QTest::newRow("claim the tool calls failed")
        << u"ClaimIntent"_qs << claimParameters << answering(u"claim"_qs, R"({"ok":false})") << none << QString()
        << claimArguments << QByteArray(R"({"dialog": "已领取来自 对方 的分享。"})")
        << u"ClaimIntent:  s 1  ok=false"_qs;
    QTest::newRow("claim from an empty handle")
        << u"ClaimIntent"_qs << claimParameters << answering(u"claim"_qs, R"({"ok":true,"from":""})") << none
        << QString() << claimArguments << QByteArray(R"({"dialog": "已领取来自 @ 的分享。"})")
        << u"ClaimIntent:  s 1  ok=true"_qs;

    QTest::newRow("connect trims @ and spaces")
        << u"ConnectIntent"_qs << QByteArray(R"({"peer": " @@bob "})")
        << answering(u"connect"_qs, "requesting…\n{\"ok\":true}\n") << continue_ << u"确认向 @bob 发起好友申请？"_qs
        << QStringList{u"connect"_qs, u"bob"_qs, u"--json"_qs, u"--yes"_qs}
        << QByteArray(R"({"dialog": "已向 @bob 发起好友申请，等待对方通过。"})")
        << u"ConnectIntent: connect @bob ok=true"_qs;
    QTest::newRow("connect keeps a tab") << u"ConnectIntent"_qs << QByteArray(R"({"peer": "@bob\t "})")
                                         << answering(u"connect"_qs, R"({"ok":true})") << continue_
                                         << u"确认向 @bob\t 发起好友申请？"_qs
                                         << QStringList{u"connect"_qs, u"bob\t"_qs, u"--json"_qs, u"--yes"_qs}
                                         << QByteArray(R"({"dialog": "已向 @bob\t 发起好友申请，等待对方通过。"})")
                                         << u"ConnectIntent: connect @bob\t ok=true"_qs;
    QTest::newRow("connect refused by the tool")
        << u"ConnectIntent"_qs << QByteArray(R"({"peer": "bob"})")
        << answering(u"connect"_qs, R"({"ok":false,"state":"blocked"})") << continue_
        << u"确认向 @bob 发起好友申请？"_qs << QStringList{u"connect"_qs, u"bob"_qs, u"--json"_qs, u"--yes"_qs}
        << QByteArray(R"({"dialog": "未能向 @bob 发起好友申请。"})") << u"ConnectIntent: connect @bob ok=false"_qs;
    QTest::newRow("connect with an empty peer")
        << u"ConnectIntent"_qs << QByteArray(R"({"peer": " @ "})")
        << answering(u"connect"_qs, R"({"ok":true,"state":"pending"})") << continue_ << u"确认向 @ 发起好友申请？"_qs
        << QStringList{u"connect"_qs, QString(), u"--json"_qs, u"--yes"_qs}
        << QByteArray(R"({"dialog": "已向 @ 发起好友申请，等待对方通过。"})") << u"ConnectIntent: connect @ ok=true"_qs;

    QTest::newRow("approve") << u"ApproveIntent"_qs << QByteArray(R"({"peer": "@ann\n"})")
                             << answering(u"accept"_qs, "not json at all") << continue_
                             << u"确认通过 @ann\n 的好友申请？通过后对方可以给你发消息。"_qs
                             << QStringList{u"accept"_qs, u"ann\n"_qs, u"--json"_qs, u"--yes"_qs}
                             << QByteArray(R"({"dialog": "已通过 @ann\n 的好友申请。"})")
                             << u"ApproveIntent: accepted @ann\n"_qs;

    QTest::newRow("requests") << u"RequestsIntent"_qs << QByteArray("{}")
                              << answering(u"requests"_qs, R"({"requests":["dan","Eve","dan"]})") << none << QString()
                              << QStringList{u"requests"_qs, u"--json"_qs}
                              << QByteArray(R"({"dialog": "有 3 条待处理好友申请。", "value": [
                                     {"id": "dan", "title": "@dan"}, {"id": "Eve", "title": "@Eve"},
                                     {"id": "dan", "title": "@dan"}]})")
                              << u"RequestsIntent: 3 pending request(s)"_qs;
    QTest::newRow("no requests") << u"RequestsIntent"_qs << QByteArray("{}")
                                 << answering(u"requests"_qs, R"({"requests":[]})") << none << QString()
                                 << QStringList{u"requests"_qs, u"--json"_qs}
                                 << QByteArray(R"({"dialog": "没有待处理的好友申请。", "value": []})")
                                 << u"RequestsIntent: 0 pending request(s)"_qs;

    QTest::newRow("friends keep duplicates")
        << u"FriendsIntent"_qs << QByteArray("{}") << answering(u"friends"_qs, R"({"friends":["ann","ann"]})") << none
        << QString() << QStringList{u"friends"_qs, u"--json"_qs} << QByteArray(R"({"dialog": "你有 2 位好友。",
                          "value": [{"id": "ann", "title": "@ann"}, {"id": "ann", "title": "@ann"}]})")
        << u"FriendsIntent: 2 friend(s)"_qs;
    QTest::newRow("no friends") << u"FriendsIntent"_qs << QByteArray("{}")
                                << answering(u"friends"_qs, R"({"friends":[],"extra":1})") << none << QString()
                                << QStringList{u"friends"_qs, u"--json"_qs}
                                << QByteArray(
                                       R"({"dialog": "你还没有好友。用「发起好友申请」添加一位。", "value": []})")
                                << u"FriendsIntent: 0 friend(s)"_qs;

    const auto shareRow = [&](const char *tag, const QByteArray &parameters, const QStringList &arguments) {
        QTest::newRow(tag) << u"ShareIntent"_qs << parameters << answering(u"share"_qs, shareAnswer) << continue_
                           << shareQuestion << arguments << shareDialog << u"ShareIntent: created share s1"_qs;
    };
    shareRow("share without days", R"({"text": "  two\nlines "})",
             {u"share"_qs, u"--text"_qs, u"  two\nlines "_qs, u"--json"_qs});
    shareRow("share with days null", R"({"text": "t", "days": null})",
             {u"share"_qs, u"--text"_qs, u"t"_qs, u"--json"_qs});
    shareRow("share for 7 days", R"({"text": "t", "days": 7})",
             {u"share"_qs, u"--text"_qs, u"t"_qs, u"--days"_qs, u"7"_qs, u"--json"_qs});
    shareRow("share for 0 days", R"({"text": "t", "days": 0})",
             {u"share"_qs, u"--text"_qs, u"t"_qs, u"--days"_qs, u"0"_qs, u"--json"_qs});
    shareRow("share for 45 days", R"({"text": "t", "days": 45})",
             {u"share"_qs, u"--text"_qs, u"t"_qs, u"--days"_qs, u"45"_qs, u"--json"_qs});
    shareRow("share for -3 days", R"({"text": "t", "days": -3})",
             {u"share"_qs, u"--text"_qs, u"t"_qs, u"--days"_qs, u"-3"_qs, u"--json"_qs});

    const QStringList whoisBob = {u"whois"_qs, u"bob"_qs, u"--json"_qs};
    QTest::newRow("whois handle only") << u"WhoisIntent"_qs << QByteArray(R"({"peer": "@bob"})")
                                       << answering(u"whois"_qs, R"({"handle":"bob","kind":null})") << none << QString()
                                       << whoisBob << QByteArray(R"({"dialog": "@bob"})")
                                       << u"WhoisIntent: @bob kind=?"_qs;
    QTest::newRow("whois kind and fingerprint")
        << u"WhoisIntent"_qs << QByteArray(R"({"peer": "bob"})")
        << answering(u"whois"_qs, R"({"handle":"bob","kind":"agent","keyFingerprint":"AB:CD"})") << none << QString()
        << whoisBob << QByteArray(R"({"dialog": "@bob · agent\n指纹 AB:CD"})") << u"WhoisIntent: @bob kind=agent"_qs;
    QTest::newRow("whois everything")
        << u"WhoisIntent"_qs << QByteArray(R"({"peer": " bob@"})")
        << answering(u"whois"_qs,
                     R"({"handle":"bob","kind":"human","verification":"verified","keyFingerprint":"AB:CD"})")
        << none << QString() << whoisBob << QByteArray(R"({"dialog": "@bob · human · verified\n指纹 AB:CD"})")
        << u"WhoisIntent: @bob kind=human"_qs;
    QTest::newRow("whois shows the tool's handle")
        << u"WhoisIntent"_qs << QByteArray(R"({"peer": "Bob"})")
        << answering(u"whois"_qs, R"({"handle":"bob","verification":"none"})") << none << QString()
        << QStringList{u"whois"_qs, u"Bob"_qs, u"--json"_qs} << QByteArray(R"({"dialog": "@bob · none"})")
        << u"WhoisIntent: @bob kind=?"_qs;

    QTest::newRow("contacts") << u"ContactsIntent"_qs << QByteArray("{}")
                              << answering(u"contacts"_qs, R"({"contacts":[{"handle":"ann","online":true},
                                     {"handle":"bob","online":false},{"handle":"cat"},{"handle":"dan","online":null}]})")
                              << none << QString() << QStringList{u"contacts"_qs, u"--json"_qs}
                              << QByteArray(R"({"dialog": "共 4 位联系人，1 位在线。", "value": [
                                     {"id": "ann", "title": "@ann"}, {"id": "bob", "title": "@bob"},
                                     {"id": "cat", "title": "@cat"}, {"id": "dan", "title": "@dan"}]})")
                              << u"ContactsIntent: 4 contact(s), 1 online"_qs;
    QTest::newRow("no contacts") << u"ContactsIntent"_qs << QByteArray("{}")
                                 << answering(u"contacts"_qs, R"({"contacts":[]})") << none << QString()
                                 << QStringList{u"contacts"_qs, u"--json"_qs}
                                 << QByteArray(R"({"dialog": "还没有联系人。", "value": []})")
                                 << u"ContactsIntent: 0 contact(s), 0 online"_qs;

    QTest::newRow("block") << u"BlockIntent"_qs << QByteArray(R"({"peer": " @eve"})")
                           << answering(u"block"_qs, "{\"ok\":false}") << continue_
                           << u"确认屏蔽 @eve？屏蔽后对方无法再给你发消息。"_qs
                           << QStringList{u"block"_qs, u"eve"_qs, u"--json"_qs}
                           << QByteArray(R"({"dialog": "已屏蔽 @eve。"})") << u"BlockIntent: blocked @eve"_qs;

    QTest::newRow("unfriend uses the id unchanged")
        << u"UnfriendIntent"_qs << QByteArray(R"({"friend": " @bob"})") << answering(u"unfriend"_qs, "") << continue_
        << u"确认解除与 @ @bob 的好友关系？"_qs << QStringList{u"unfriend"_qs, u" @bob"_qs, u"--json"_qs}
        << QByteArray(R"({"dialog": "已解除与 @ @bob 的好友关系。"})") << u"UnfriendIntent: unfriended @ @bob"_qs;
}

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
    m_actions.tool.setScenario(scenario);
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    QCOMPARE(reply.errorMessage(), QString());
    QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped(parsedJson(answer)));

    if (confirmation) {
        QCOMPARE(m_actions.confirmer->asked.size(), 1);
        QCOMPARE(m_actions.confirmer->asked.first().first, *confirmation);
        QCOMPARE(m_actions.confirmer->asked.first().second, confirmationText);
    } else {
        QVERIFY(m_actions.confirmer->asked.isEmpty());
    }
    QCOMPARE(m_actions.tool.runs(), Runs{arguments});
    QCOMPARE(actionLines(*log, type), QStringList{logLine});
    QVERIFY(log->contains(u"intents"_qs, LogLevel::Info, logLine));
}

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
        const char *reason;
        const char *polkitAction;
        const char *dialog;
    };
    const Gated gated[] = {
        {"ConnectIntent", R"({"peer": "@bob"})", answering(u"connect"_qs, R"({"ok":true})"), "发起好友申请",
         "com.quillmote.notifier.connect", "已向 @bob 发起好友申请，等待对方通过。"},
        {"ApproveIntent", R"({"peer": "@bob"})", answering(u"accept"_qs, ""), "批准好友申请",
         "com.quillmote.notifier.approve", "已通过 @bob 的好友申请。"},
        {"BlockIntent", R"({"peer": "@bob"})", answering(u"block"_qs, ""), "屏蔽用户", "com.quillmote.notifier.block",
         "已屏蔽 @bob。"},
        {"UnfriendIntent", R"({"friend": "bob"})", answering(u"unfriend"_qs, ""), "解除好友",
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
    if (check == u"not authorized")
        m_actions.authority->answer = OwnerCheck{false, std::nullopt};
    else if (check == u"failed")
        m_actions.authority->answer = OwnerCheck{false, u"Authentication was cancelled"_qs};
    const bool authorized = check == u"authorized";
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    QCOMPARE(reply.errorMessage(), QString());
    QCOMPARE(m_actions.confirmer->asked.size(), 1);
    QCOMPARE(m_actions.authority->asked, QStringList{polkitAction});
    if (authorized) {
        QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped({{"dialog", Json::toStd(dialog)}}));
        QCOMPARE(m_actions.tool.runs().size(), 1);
        QVERIFY(log->contains(u"intents"_qs, LogLevel::Info, u"BiometricGate: authorized action="_qs + reason));
        QCOMPARE(actionLines(*log, type).size(), 1);
    } else {
        // A normal, successful answer: the owner said no, the tool never ran, the action logged nothing.
        QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped({{"dialog", "已取消：未通过 Touch ID 验证。"}}));
        QVERIFY(m_actions.tool.runs().isEmpty());
        QVERIFY(actionLines(*log, type).isEmpty());
        const QString line = check == u"failed" ? u"BiometricGate: failed action="_qs + reason +
                                                      u" error=Authentication was cancelled"_qs
                                                : u"BiometricGate: denied (not authorized) action="_qs + reason;
        QVERIFY(log->contains(u"intents"_qs, LogLevel::Error, line));
    }
}

void ToolActionsTest::gateOffNeverAsks()
{
    m_actions.tool.setScenario(answering(u"block"_qs, ""));
    m_actions.authority->answer = OwnerCheck{false, std::nullopt};

    const QDBusMessage reply = m_actions.run(u"BlockIntent"_qs, R"({"peer": "bob"})");
    QCOMPARE(dumped(HostedActions::answerOf(reply)), dumped({{"dialog", "已屏蔽 @bob。"}}));
    QVERIFY(m_actions.authority->asked.isEmpty());
    QCOMPARE(m_actions.tool.runs().size(), 1);
}

void ToolActionsTest::declinedConfirmationRunsNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    for (const ActionCase &action : actionCases) {
        const ActionDeclaration *declaration = ActionRegistry::find(QString::fromLatin1(action.type));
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
    SettingsStore::set(SettingsStore::Key::biometricGate, true);
    m_actions.confirmer->answer = false;
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(type, parameters);
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::cancelledError));
    QCOMPARE(m_actions.confirmer->asked.size(), 1);
    QVERIFY(m_actions.authority->asked.isEmpty());
    QVERIFY(m_actions.tool.runs().isEmpty());
    QVERIFY(log->messages(u"intents"_qs).isEmpty());
}

void ToolActionsTest::failingTool_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("runnerLine");

    for (const ActionCase &action : actionCases) {
        const QString subcommand = QString::fromLatin1(action.subcommand);
        const auto row = [&](const char *failure, const nlohmann::json &answer, const QString &message,
                             const QString &runnerLine) {
            const nlohmann::json scenario = {{action.subcommand, answer}};
            QTest::addRow("%s %s", action.type, failure)
                << QString::fromLatin1(action.type) << QByteArray(action.parameters)
                << QByteArray::fromStdString(scenario.dump()) << message
                << (action.decodesAnswer ? runnerLine : QString());
        };
        row("standard error", {{"stderr", "\n  no route to relay  \n"}, {"exit", 3}}, u"no route to relay"_qs,
            u"cli: "_qs + subcommand + u" exit 3"_qs);
        row("blank standard error", {{"stderr", " \n \r\n"}, {"exit", 2}}, u"quillmote 退出码 2。"_qs,
            u"cli: "_qs + subcommand + u" exit 2"_qs);
        row("valid answer with a failing status",
            {{"stdout", R"({"ok":true,"requests":[],"friends":[]})"}, {"exit", 1}}, u"quillmote 退出码 1。"_qs,
            u"cli: "_qs + subcommand + u" exit 1"_qs);
        if (action.decodesAnswer)
            row("output that is no answer", {{"stdout", "Error: relay down\n"}},
                u"无法解析 quillmote 输出：Error: relay down\n"_qs, QString());
    }
}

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
    QCOMPARE(m_actions.tool.runs().size(), 1);
    // No line of the action; only the runner reports a failing status of a run that decodes an answer.
    QCOMPARE(log->messages(u"intents"_qs), runnerLine.isEmpty() ? QStringList() : QStringList{runnerLine});
}

void ToolActionsTest::undecodableAnswers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("connect without ok") << u"ConnectIntent"_qs << QByteArray(R"({"peer": "bob"})") << u"connect"_qs
                                        << QByteArray(R"({"state":"pending"})");
    QTest::newRow("friends as one string")
        << u"FriendsIntent"_qs << QByteArray("{}") << u"friends"_qs << QByteArray(R"({"friends":"ann"})");
    QTest::newRow("requests without the list")
        << u"RequestsIntent"_qs << QByteArray("{}") << u"requests"_qs << QByteArray(R"({"friends":[]})");
    QTest::newRow("claim with ok as text") << u"ClaimIntent"_qs << QByteArray(R"({"shareId": "s", "code": "c"})")
                                           << u"claim"_qs << QByteArray(R"({"ok":"true","from":"alice"})");
    QTest::newRow("share without code") << u"ShareIntent"_qs << QByteArray(R"({"text": "t"})") << u"share"_qs
                                        << QByteArray(R"({"id":"s1","url":"https://q.example/s/s1"})");
    QTest::newRow("whois without handle")
        << u"WhoisIntent"_qs << QByteArray(R"({"peer": "bob"})") << u"whois"_qs << QByteArray(R"({"kind":"agent"})");
    QTest::newRow("contact without handle") << u"ContactsIntent"_qs << QByteArray("{}") << u"contacts"_qs
                                            << QByteArray(R"({"contacts":[{"handle":"ann"},{"online":true}]})");
    QTest::newRow("contact online as text") << u"ContactsIntent"_qs << QByteArray("{}") << u"contacts"_qs
                                            << QByteArray(R"({"contacts":[{"handle":"ann","online":"yes"}]})");
}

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
    QCOMPARE(reply.errorMessage(), u"无法解析 quillmote 输出："_qs + QString::fromUtf8(output));
    QVERIFY(actionLines(*log, type).isEmpty());
}

QTEST_GUILESS_MAIN(ToolActionsTest)
#include "tst_tool_actions.moc"
