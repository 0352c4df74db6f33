// The action host on the session bus, with SendMessageIntent run end to end against the tool stand-in and
// a scripted confirmation.
#include "ScriptedConfirmer.h"
#include "ToolStandIn.h"
#include "app/Log.h"
#include "common/Json.h"
#include "intents/ActionHost.h"
#include "support/LogCapture.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>

#include <limits>

namespace {

// Passed as the first argument of each Run call below except the one that asks for an unknown
// action.
const QString sendType = QStringLiteral("SendMessageIntent");

// Text that does not parse becomes a JSON null instead of ending the test here. A comparison of
// dumps then shows "null" against the expected object, while at() on that null throws.
nlohmann::json parsed(const QString &text)
{
    return Json::parse(text.toUtf8()).value_or(nlohmann::json());
}

} // namespace

// Runs the action host and its D-Bus client in one process and one thread, on two connections to
// the session bus. A test scripts the tool and the confirmer, sends a method call through
// m_client, and then checks three things: the reply, the prompts the confirmer was asked, and the
// command lines the tool recorded. The host is registered once for the whole class, so init() has
// to bring the shared confirmer and tool back to a known state before each test and each data row.
// Since the host answers from the waiting thread, a test must keep the event loop turning while it
// waits.
class ActionHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void listsTheDeclarations();
    void sendsAfterConfirmation_data();
    void sendsAfterConfirmation();
    void declinedConfirmationRunsNothing();
    void failingToolIsTheError_data();
    void failingToolIsTheError();
    void invalidCalls_data();
    void invalidCalls();
    void entityQueries_data();
    void entityQueries();
    void answersOtherCallsWhileTheUserDecides();

private:
    QDBusPendingCall callAsync(const QString &method, const QVariantList &arguments);
    QDBusMessage call(const QString &method, const QVariantList &arguments);

    ToolStandIn m_tool;
    // Shared with the host, so a test can change the answer and read the prompts after the host is
    // built. It has to stay declared above m_host: members are initialized in declaration order,
    // and m_host takes this pointer in its initializer.
    std::shared_ptr<ScriptedConfirmer> m_confirmer = std::make_shared<ScriptedConfirmer>();
    // SendMessageIntent is declared with a null gate, so a default gate, which has no owner
    // authority, is enough for these tests.
    ActionHost m_host{IntentEnvironment{m_confirmer, BiometricGate(), CLIRunner()}};
    // A connection of its own, with a unique name different from that of sessionBus(). The calls
    // therefore cross the bus to reach the host, as those of another process would.
    QDBusConnection m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
};

void ActionHostTest::initTestCase()
{
    // Without a session bus no test here can work, and a failure in initTestCase() makes Qt Test
    // skip them all.
    QVERIFY(m_client.isConnected());
    QVERIFY(m_host.registerOn(QDBusConnection::sessionBus()));
}

// Qt Test calls this before each test function and again before each data row, so a declined or
// held confirmation does not leak into the next one.
void ActionHostTest::init()
{
    m_confirmer->answer = true;
    m_confirmer->hold = false;
    m_confirmer->asked.clear();
    // The fallback for a test that scripts nothing itself, such as invalidCalls(): a tool run that
    // should not happen ends with status 64 and not with a success. The run counts checked later
    // also rely on starting each row with no recorded runs.
    m_tool.setScenario(R"({"*": {"stderr": "not scripted\n", "exit": 64}})");
}

QDBusPendingCall ActionHostTest::callAsync(const QString &method, const QVariantList &arguments)
{
    // The call is addressed to the unique name of the connection the host is registered on, so the
    // host needs no well-known service name here.
    QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                          QLatin1String(ActionHost::objectPath),
                                                          QLatin1String(ActionHost::interfaceName), method);
    message.setArguments(arguments);
    // The longest timeout that fits, in place of the default one, so that a Run waiting for its
    // confirmation is not turned into a timeout error by the client side.
    return m_client.asyncCall(message, std::numeric_limits<int>::max());
}

// Waits for the reply by running the event loop until the coroutine ends. A blocking wait would
// hang, because the host needs this same thread to take the call and answer it. The pending call
// goes in as a by-value parameter, which the coroutine frame keeps, and not as a capture, which
// would live only in the lambda object.
QDBusMessage ActionHostTest::call(const QString &method, const QVariantList &arguments)
{
    const QDBusPendingCall pending = callAsync(method, arguments);
    return QCoro::waitFor(
        [](QDBusPendingCall waiting) -> QCoro::Task<QDBusMessage> { co_return co_await waiting; }(pending));
}

void ActionHostTest::listsTheDeclarations()
{
    const QDBusMessage reply = call(QStringLiteral("ListActions"), {});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const nlohmann::json listed = parsed(reply.arguments().value(0).toString());
    const nlohmann::json &actions = listed.at("actions");
    // at(0) below throws on an empty array and on anything that is not an array; this check gives
    // a plain failure for the second case.
    QVERIFY(actions.is_array());
    // Key order in this literal does not matter, since nlohmann::json keeps object keys sorted and
    // both sides are dumped from that type. The order within the parameters array does matter.
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "type": "SendMessageIntent", "title": "发送消息",
        "parameters": [{"name": "friend", "type": "FriendEntity", "title": "好友", "optional": false},
                       {"name": "text", "type": "string", "title": "内容", "optional": false}],
        "summary": "给 ${friend} 发送 ${text}", "confirmation": ".send", "gate": null})");
    // Only the first action is compared in full, so SendMessageIntent has to stay first in the
    // list. Comparing dumps makes a failure print both texts.
    QCOMPARE(QString::fromStdString(actions.at(0).dump()), QString::fromStdString(expected.dump()));

    // How a front names each entity type, and a count of them.
    const nlohmann::json entities = nlohmann::json::parse(R"([
        {"type": "FriendEntity", "name": "Quillmote 好友", "countSuffix": " 位好友"},
        {"type": "FriendRequestEntity", "name": "好友申请", "countSuffix": " 条好友申请"},
        {"type": "InboxMessageEntity", "name": "收件箱消息", "countSuffix": null}])");
    QCOMPARE(QString::fromStdString(listed.at("entities").dump()), QString::fromStdString(entities.dump()));
}

// The values have to come through JSON, D-Bus and the tool's argument list without a change, so
// the rows hold what a shell, an option parser or a trimming step would alter.
void ActionHostTest::sendsAfterConfirmation_data()
{
    QTest::addColumn<QString>("friendId");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("bob") << QStringLiteral("hi there");
    // The whole text must arrive as one argument: its leading blanks stay, its line break does not
    // split it, and its "--yes" is not taken as an option.
    QTest::newRow("text that looks like options") << QStringLiteral("bob") << QStringLiteral("  --yes\n; rm -rf ~");
    // An empty string counts as a value that was given, unlike the missing or null text in
    // invalidCalls_data().
    QTest::newRow("empty values pass unchanged") << QString() << QString();
    QTest::newRow("slashes and quotes") << QStringLiteral("a/b") << QStringLiteral("say \"hi\" 你好");
}

void ActionHostTest::sendsAfterConfirmation()
{
    QFETCH(QString, friendId);
    QFETCH(QString, text);
    m_tool.setScenario(R"({"send": {"stdout": "sent\n"}})");
    ScopedLogCapture log;
    // Built with the encoder and not by joining strings, so that the quotes and line breaks of the
    // rows are escaped properly.
    const QByteArray parameters = Json::encode({{"friend", Json::toStd(friendId)}, {"text", Json::toStd(text)}});

    const QDBusMessage reply = call(QStringLiteral("Run"), {sendType, QString::fromUtf8(parameters)});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const nlohmann::json answer = parsed(reply.arguments().value(0).toString());
    // The reply carries one string that holds a JSON object. For the friend "bob" its dialog is
    // "已发送给 @bob。".
    QCOMPARE(QString::fromStdString(answer.dump()),
             QString::fromStdString(nlohmann::json({{"dialog", Json::toStd(QStringLiteral("已发送给 @") + friendId +
                                                                           QStringLiteral("。"))}})
                                        .dump()));

    QCOMPARE(m_confirmer->asked.size(), 1);
    QCOMPARE(m_confirmer->asked.first().first, ConfirmationActionName::send);
    // The prompt shows the user both values as given: "bob" and "hi there" make "确认给 @bob 发送：hi
    // there".
    QCOMPARE(m_confirmer->asked.first().second,
             QStringLiteral("确认给 @") + friendId + QStringLiteral(" 发送：") + text);
    // The outer list says there was exactly one run. The host's own "--json" and "--yes" come
    // after the two values, whatever the values look like.
    QCOMPARE(m_tool.runs(), QList<QStringList>({{QStringLiteral("send"), friendId, text, QStringLiteral("--json"),
                                                 QStringLiteral("--yes")}}));
    QVERIFY(log->contains(QStringLiteral("intents"), LogLevel::Info,
                          QStringLiteral("SendMessageIntent: sent to @") + friendId));
}

void ActionHostTest::declinedConfirmationRunsNothing()
{
    // The tool would succeed if it were started, so a run in spite of the refusal would show up as
    // a normal reply and a recorded run.
    m_tool.setScenario(R"({"send": {"stdout": "sent\n"}})");
    m_confirmer->answer = false;
    ScopedLogCapture log;

    const QDBusMessage reply =
        call(QStringLiteral("Run"), {sendType, QStringLiteral(R"({"friend": "bob", "text": "hi"})")});
    // A refusal has an error name of its own, which lets a caller tell it from a failed tool and
    // from bad arguments.
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::cancelledError));
    QCOMPARE(reply.errorMessage(), ConfirmationDeclined::description());
    QCOMPARE(m_confirmer->asked.size(), 1);
    QVERIFY(m_tool.runs().isEmpty());
    QVERIFY(log->messages(QStringLiteral("intents")).isEmpty());
}

// The error message is the tool's standard error without the blanks around it. When nothing is
// left of that, the message falls back to the exit status, and standard output plays no part.
void ActionHostTest::failingToolIsTheError_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("message");
    QTest::newRow("standard error trimmed")
        << QByteArray(R"({"send": {"stderr": "\n  friend is offline  \n", "exit": 1}})")
        << QStringLiteral("friend is offline");
    // " \n \r\n" trims to nothing, so the message is built from status 1, as if standard error had
    // been empty.
    QTest::newRow("blank standard error")
        << QByteArray(R"({"send": {"stderr": " \n \r\n", "exit": 1}})") << QStringLiteral("quillmote 退出码 1。");
    QTest::newRow("valid JSON on standard output does not help")
        << QByteArray(R"({"send": {"stdout": "{\"ok\":true}\n", "exit": 1}})")
        << QStringLiteral("quillmote 退出码 1。");
    QTest::newRow("other status") << QByteArray(R"({"send": {"exit": 42}})") << QStringLiteral("quillmote 退出码 42。");
}

void ActionHostTest::failingToolIsTheError()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QString, message);
    m_tool.setScenario(scenario);
    ScopedLogCapture log;

    const QDBusMessage reply =
        call(QStringLiteral("Run"), {sendType, QStringLiteral(R"({"friend": "bob", "text": "hi"})")});
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::failedError));
    QCOMPARE(reply.errorMessage(), message);
    // One run means that the confirmation was passed, with the answer true set by init(), and that
    // a failed send is not tried again.
    QCOMPARE(m_tool.runs().size(), 1);
    // The action logs only on success; run() itself logs nothing about the exit.
    QVERIFY(log->messages(QStringLiteral("intents")).filter(QStringLiteral("SendMessageIntent")).isEmpty());
}

// Calls the host has to turn down from their arguments alone, each with its exact message. Except
// where the row is about something else, the remaining arguments are valid, so that only one rule
// can be the cause.
void ActionHostTest::invalidCalls_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("message");
    const auto run = [](const QString &type, const QString &parameters) { return QVariantList{type, parameters}; };
    QTest::newRow("unknown action") << QStringLiteral("Run")
                                    << run(QStringLiteral("NoSuchIntent"), QStringLiteral("{}"))
                                    << QStringLiteral("未知的动作：NoSuchIntent");
    QTest::newRow("parameters not an object") << QStringLiteral("Run") << run(sendType, QStringLiteral("[\"bob\"]"))
                                              << QStringLiteral("参数应为一个 JSON 对象。");
    QTest::newRow("parameters not JSON") << QStringLiteral("Run") << run(sendType, QStringLiteral("friend=bob"))
                                         << QStringLiteral("参数应为一个 JSON 对象。");
    // Both required parameters are there and valid, so the extra name "to" is the sole reason for
    // the error.
    QTest::newRow("unknown parameter") << QStringLiteral("Run")
                                       << run(sendType, QStringLiteral(R"({"friend":"bob","text":"hi","to":"x"})"))
                                       << QStringLiteral("未知的参数：to");
    QTest::newRow("entity of the wrong type")
        << QStringLiteral("Run") << run(sendType, QStringLiteral(R"({"friend":7,"text":"hi"})"))
        << QStringLiteral("参数 friend 应为 FriendEntity。");
    QTest::newRow("string of the wrong type")
        << QStringLiteral("Run") << run(sendType, QStringLiteral(R"({"friend":"bob","text":true})"))
        << QStringLiteral("参数 text 应为 string。");
    QTest::newRow("required parameter missing")
        << QStringLiteral("Run") << run(sendType, QStringLiteral(R"({"friend":"bob"})"))
        << QStringLiteral("缺少参数：text");
    // A key with a null value gets the wrong-type message, whereas a key left out, as in the row
    // above, gets the missing-parameter message.
    QTest::newRow("required parameter null")
        << QStringLiteral("Run") << run(sendType, QStringLiteral(R"({"friend":"bob","text":null})"))
        << QStringLiteral("参数 text 应为 string。");
    // Type names have to match in full: "Friend" does not stand for FriendEntity.
    QTest::newRow("unknown entity type") << QStringLiteral("Suggest") << QVariantList{QStringLiteral("Friend")}
                                         << QStringLiteral("未知的实体类型：Friend");
    // Suggest and Resolve do accept this type and answer with an empty list, as
    // entityQueries_data() shows; Search alone is an error.
    QTest::newRow("inbox cannot be searched")
        << QStringLiteral("Search") << QVariantList{QStringLiteral("InboxMessageEntity"), QStringLiteral("x")}
        << QStringLiteral("InboxMessageEntity 不支持搜索。");
}

void ActionHostTest::invalidCalls()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, message);

    const QDBusMessage reply = call(method, arguments);
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::invalidArgumentsError));
    QCOMPARE(reply.errorMessage(), message);
    // The arguments are checked before the user is asked, so a call that cannot run never shows a
    // prompt.
    QVERIFY(m_confirmer->asked.isEmpty());
    QVERIFY(m_tool.runs().isEmpty());
}

// The expected answers are exact bytes, so they fix the key order, the lack of blanks and the
// order of the entities, which is that of the tool's list.
void ActionHostTest::entityQueries_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("suggest friends") << QStringLiteral("Suggest") << QVariantList{QStringLiteral("FriendEntity")}
                                     << QByteArray(R"([{"id":"Alice","title":"@Alice"},{"id":"bob","title":"@bob"}])");
    // The blank and the "@" before the name are dropped and letter case is ignored, so " @AL"
    // finds "Alice" and not "bob".
    QTest::newRow("search friends") << QStringLiteral("Search")
                                    << QVariantList{QStringLiteral("FriendEntity"), QStringLiteral(" @AL")}
                                    << QByteArray(R"([{"id":"Alice","title":"@Alice"}])");
    // "carol" is not among the scripted friends. An unknown id is left out of the answer and does
    // not make the call fail.
    QTest::newRow("resolve friends") << QStringLiteral("Resolve")
                                     << QVariantList{QStringLiteral("FriendEntity"),
                                                     QStringList{QStringLiteral("bob"), QStringLiteral("carol")}}
                                     << QByteArray(R"([{"id":"bob","title":"@bob"}])");
    QTest::newRow("search requests") << QStringLiteral("Search")
                                     << QVariantList{QStringLiteral("FriendRequestEntity"), QStringLiteral("d")}
                                     << QByteArray(R"([{"id":"dan","title":"@dan"}])");
    QTest::newRow("suggest inbox") << QStringLiteral("Suggest") << QVariantList{QStringLiteral("InboxMessageEntity")}
                                   << QByteArray("[]");
    QTest::newRow("resolve inbox") << QStringLiteral("Resolve")
                                   << QVariantList{QStringLiteral("InboxMessageEntity"),
                                                   QStringList{QStringLiteral("m1")}}
                                   << QByteArray("[]");
}

void ActionHostTest::entityQueries()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QByteArray, answer);
    // The tool prints JSON, so its output is JSON text inside a JSON string, which is why the
    // inner quotes are escaped. Nothing is scripted for the inbox.
    m_tool.setScenario(R"({"friends": {"stdout": "{\"friends\":[\"Alice\",\"bob\"]}"},
                           "requests": {"stdout": "{\"requests\":[\"dan\",\"Eve\"]}"}})");

    const QDBusMessage reply = call(method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(reply.arguments().value(0).toString().toUtf8(), answer);
}

// Holds the confirmation open and checks that the host still serves other calls meanwhile, that
// the tool waits for the answer, and that Run completes afterwards.
void ActionHostTest::answersOtherCallsWhileTheUserDecides()
{
    m_tool.setScenario(R"({"send": {"stdout": "sent\n"}})");
    m_confirmer->hold = true;
    const QDBusPendingCall pendingRun =
        callAsync(QStringLiteral("Run"), {sendType, QStringLiteral(R"({"friend": "bob", "text": "hi"})")});
    // Waits until the host has reached the confirmation. Before that point the checks below could
    // pass simply because Run had not been handled yet.
    QTRY_VERIFY(!m_confirmer->asked.isEmpty());

    QCOMPARE(call(QStringLiteral("ListActions"), {}).type(), QDBusMessage::ReplyMessage);
    // call() has just run the event loop, so an early reply to Run would have had its chance to
    // arrive.
    QVERIFY(!pendingRun.isFinished());
    QVERIFY(m_tool.runs().isEmpty());

    // init() left the answer at true, so letting go of the held question leads on to the send.
    m_confirmer->release();
    QTRY_VERIFY(pendingRun.isFinished());
    QCOMPARE(pendingRun.reply().type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_tool.runs().size(), 1);
}

// A QCoreApplication is enough: the tests need an event loop for D-Bus but no display.
QTEST_GUILESS_MAIN(ActionHostTest)
#include "tst_action_host.moc"
