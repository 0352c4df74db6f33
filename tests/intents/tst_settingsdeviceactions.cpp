/*
 * Runs nine actions straight from the action registry, without the host, against a scripted
 * command-line tool and a scripted confirmer. Each row scripts the tool's output and status with
 * script, then perform looks the action up, runs it to its end and returns an Outcome: a result,
 * an error or a refusal. The tests compare that outcome with the recorded questions, tool
 * arguments and log lines. init replaces scenario and confirmer before each row, so rows do not
 * depend on each other; the scenario must be set before perform starts the tool.
 */
#include "ScriptedConfirmer.h"
#include "ToolStandIn.h"
#include "app/Log.h"
#include "intents/ActionRegistry.h"
#include "support/LogCapture.h"

#include <QCoroTask>
#include <QTest>

#include <variant>

namespace {

using Outcome = std::variant<IntentResult, AppIntentError::Unrecoverable, ConfirmationDeclined>;

// Turns the two expected exceptions into ordinary values, so that a test can ask which of the
// three outcomes it got. Other exceptions pass through to the caller. The task is taken by value
// and so lives in this coroutine's frame for as long as it is awaited.
QCoro::Task<Outcome> settle(QCoro::Task<IntentResult> task)
{
    try {
        // Awaited inside the try block because the action's exception is rethrown at this point;
        // returning the task unawaited would let it escape the handlers.
        co_return co_await std::move(task);
    } catch (const AppIntentError::Unrecoverable &error) {
        // The error is copied into the outcome, since the caught object does not outlive its
        // handler.
        co_return error;
    } catch (const ConfirmationDeclined &declined) {
        co_return declined;
    }
}

// Parameter values as the host hands them over: text, boolean or integer by the QVariant's type.
ParameterValues parameterValues(const QVariantMap &map)
{
    // Names missing from the map stay unset, which to an action is not the same as an empty text.
    ParameterValues values;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        switch (it->typeId()) {
        // Booleans need a case of their own; the default branch would hand over the text "true" or
        // "false".
        case QMetaType::Bool:
            values.set(it.key(), it->toBool());
            break;
        // Both integer widths are passed on as 64-bit values, so a row may use a plain int
        // literal.
        case QMetaType::Int:
        case QMetaType::LongLong:
            values.set(it.key(), it->toLongLong());
            break;
        default:
            // A null QString becomes an empty text that is set, which the rows with empty values
            // rely on.
            values.set(it.key(), it->toString());
        }
    }
    return values;
}

// The order matters: declarations are expected in the registry in exactly this sequence, and the
// first name marks where the block begins.
const QStringList ownActions = {QStringLiteral("AcceptStrangersIntent"), QStringLiteral("SharesIntent"),
                                QStringLiteral("RevokeShareIntent"),     QStringLiteral("PublishCapabilitiesIntent"),
                                QStringLiteral("SendToDeviceIntent"),    QStringLiteral("DevicesIntent"),
                                QStringLiteral("ForwardIntent"),         QStringLiteral("DoctorIntent"),
                                QStringLiteral("WhoamiIntent")};

} // namespace

// The privacy, sharing, device, health and identity actions against the tool stand-in.
class SettingsDeviceActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void declarations_data();
    void declarations();
    void listedInOneBlockAfterTheMessagingActions();

    void runs_data();
    void runs();
    void failures_data();
    void failures();
    void declinedConfirmationRunsNothing_data();
    void declinedConfirmationRunsNothing();

private:
    // Answers the next runs of `subcommand` with this output and status.
    void script(const QString &subcommand, const QString &standardOutput, const QString &standardError = {},
                int exitCode = 0);
    // Runs one action to its end and gives back how it ended; a name the registry does not know
    // aborts the test program.
    Outcome perform(const QString &type, const QVariantMap &parameters);

    ToolStandIn m_tool;
    // Shared with the environment that perform builds. The test keeps its own pointer, to set the
    // answer before a run and to read the questions after it.
    std::shared_ptr<ScriptedConfirmer> m_confirmer;
};

void SettingsDeviceActionsTest::initTestCase()
{
    // Resolved once here, so that its log line stays out of the actions' logs.
    QCOMPARE(CLIRunner::resolveInvocation(), QStringList{TestSupport::fixture(QStringLiteral("quillmote"))});
}

// A new confirmer has no recorded questions and no refusal left from an earlier row. The empty
// scenario matters for the declined rows, which script nothing and expect an empty list of runs.
void SettingsDeviceActionsTest::init()
{
    m_tool.setScenario("{}");
    m_confirmer = std::make_shared<ScriptedConfirmer>();
}

void SettingsDeviceActionsTest::script(const QString &subcommand, const QString &standardOutput,
                                       const QString &standardError, int exitCode)
{
    const QJsonObject answer{{QStringLiteral("stdout"), standardOutput},
                             {QStringLiteral("stderr"), standardError},
                             {QStringLiteral("exit"), exitCode}};
    // Replaces the whole scenario, so just one subcommand is scripted at a time. A second call
    // does not add to the first.
    m_tool.setScenario(QJsonDocument(QJsonObject{{subcommand, answer}}).toJson());
}

// Follows the path of a real run: declaration, parameter values and environment go into an
// IntentRun, and the declaration's own function does the rest. The call blocks until the action's
// task has finished.
Outcome SettingsDeviceActionsTest::perform(const QString &type, const QVariantMap &parameters)
{
    const ActionDeclaration *declaration = ActionRegistry::find(type);
    // A wrong type name is a mistake in the test table and not an outcome of an action, so it
    // stops the program instead of returning something a row might accept.
    if (!declaration)
        qFatal("no action %s", qPrintable(type));
    IntentEnvironment environment{m_confirmer, BiometricGate(), CLIRunner()};
    // settle has to wrap the task inside waitFor, so that a refusal or error carried by the task
    // arrives as a value. An exception thrown while the run is being built, before there is a
    // task, would not be caught by it.
    return QCoro::waitFor(
        settle(declaration->perform(IntentRun(*declaration, parameterValues(parameters), environment))));
}

// The expected JSON is laid out freely, since it is parsed before the comparison. Line breaks
// between tokens have no effect, but entries with a null value must be present, because a missing
// key would differ from null.
void SettingsDeviceActionsTest::declarations_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("expected");

    // The confirmation entry is the kind of question asked before the tool runs. The actions here
    // that change or send something have one; those that just read have null.
    QTest::newRow("accept strangers") << QStringLiteral("AcceptStrangersIntent")
                                      << QByteArray(R"({"type":"AcceptStrangersIntent",
        "title":"陌生人消息开关","parameters":[{"name":"enabled","type":"bool","title":"开启","optional":false}],
        "summary":"设置陌生人消息开关：${enabled}","confirmation":".continue","gate":null})");
    QTest::newRow("shares") << QStringLiteral("SharesIntent")
                            << QByteArray(R"({"type":"SharesIntent","title":"我的分享",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
    QTest::newRow("revoke share") << QStringLiteral("RevokeShareIntent") << QByteArray(R"({"type":"RevokeShareIntent",
        "title":"撤销分享","parameters":[{"name":"shareId","type":"string","title":"分享 ID","optional":false}],
        "summary":"撤销分享 ${shareId}","confirmation":".continue","gate":null})");
    // Parameters form an array, so their order is compared too. The requiresConfirmation parameter
    // is a value to be published and has no bearing on the question this action asks, which comes
    // from the confirmation entry.
    QTest::newRow("publish capabilities") << QStringLiteral("PublishCapabilitiesIntent") << QByteArray(R"({
        "type":"PublishCapabilitiesIntent","title":"发布能力信息","parameters":[
        {"name":"accepts","type":"string","title":"接受类型（逗号分隔，如 text,tool_call）","optional":false},
        {"name":"description","type":"string","title":"简介","optional":false},
        {"name":"requiresConfirmation","type":"bool","title":"敏感动作默认需确认","optional":false}],
        "summary":"发布能力：接受 ${accepts}，简介 ${description}","confirmation":".continue","gate":null})");
    // Sending new text to a device asks with the ".send" kind, while forwarding an existing
    // message, below, asks with ".continue".
    QTest::newRow("send to device") << QStringLiteral("SendToDeviceIntent")
                                    << QByteArray(R"({"type":"SendToDeviceIntent",
        "title":"发到我的设备","parameters":[{"name":"label","type":"string","title":"设备 label","optional":false},
        {"name":"text","type":"string","title":"内容","optional":false}],
        "summary":"发送 ${text} 到设备「${label}」","confirmation":".send","gate":null})");
    QTest::newRow("devices") << QStringLiteral("DevicesIntent")
                             << QByteArray(R"({"type":"DevicesIntent","title":"我的设备",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
    QTest::newRow("forward") << QStringLiteral("ForwardIntent")
                             << QByteArray(R"({"type":"ForwardIntent","title":"转发到设备",
        "parameters":[{"name":"messageId","type":"string","title":"消息 ID","optional":false},
        {"name":"label","type":"string","title":"设备 label","optional":false}],
        "summary":"把消息 ${messageId} 转发到设备「${label}」","confirmation":".continue","gate":null})");
    QTest::newRow("doctor") << QStringLiteral("DoctorIntent")
                            << QByteArray(R"({"type":"DoctorIntent","title":"运行体检",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
    QTest::newRow("whoami") << QStringLiteral("WhoamiIntent") << QByteArray(R"({"type":"WhoamiIntent","title":"我是谁",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
}

void SettingsDeviceActionsTest::declarations()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, expected);

    const ActionDeclaration *declaration = ActionRegistry::find(type);
    QVERIFY(declaration);
    // Both sides are dumped by the same library, so the order of keys and the spacing cannot cause
    // a difference; what remains is names, values and the order of parameters.
    QCOMPARE(QString::fromStdString(declaration->toJson().dump()),
             QString::fromStdString(nlohmann::json::parse(expected.toStdString()).dump()));
    // The expected JSON has no entry for this flag, so it is read from the declaration itself.
    QVERIFY(!declaration->openAppWhenRun);
}

// Anything that walks the registry gets the actions in its order, so the position of this group is
// checked and not just its presence.
void SettingsDeviceActionsTest::listedInOneBlockAfterTheMessagingActions()
{
    QStringList listed;
    for (const ActionDeclaration &declaration : ActionRegistry::actions())
        listed.append(declaration.type);
    // indexOf gives -1 for a missing name, so the check below covers both an absent action and one
    // with nothing listed before it.
    const qsizetype first = listed.indexOf(ownActions.first());
    QVERIFY(first > 0);
    // One block in their order, after the messaging and friendship actions.
    QCOMPARE(listed.mid(first, ownActions.size()), ownActions);
    QVERIFY(listed.indexOf(QStringLiteral("SendMessageIntent")) < first);
}

// Each row holds one successful run: parameters and scripted output going in; question, tool
// arguments, log line, dialog and value coming out. An empty kind means that no question may be
// asked, and empty value bytes mean that the result must carry no value.
void SettingsDeviceActionsTest::runs_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("confirmationKind"); // empty: no confirmation
    QTest::addColumn<QString>("confirmationText");
    // The complete list passed to the tool. Its first entry is also the subcommand that runs
    // scripts, so it must not be empty.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QByteArray>("value"); // JSON; empty: no value

    const QString continues = QStringLiteral(".continue");
    const QString sends = QStringLiteral(".send");

    // The boolean becomes the word "on" as an argument, and the question, log line and dialog each
    // have a wording for it. The "off" row is the counterpart.
    QTest::newRow("strangers on") << QStringLiteral("AcceptStrangersIntent")
                                  << QVariantMap{{QStringLiteral("enabled"), true}} << QStringLiteral("{\"ok\":true}\n")
                                  << continues
                                  << QStringLiteral("确认开启「接收陌生人消息」？非好友可发 1 条破冰消息。")
                                  << QStringList{QStringLiteral("settings"), QStringLiteral("accept-strangers"),
                                                 QStringLiteral("on"), QStringLiteral("--json")}
                                  << QStringLiteral("AcceptStrangersIntent: set on")
                                  << QStringLiteral("已开启接收陌生人消息。") << QByteArray();
    // The tool prints nothing and the run still succeeds: for this action the exit status decides,
    // and no answer is needed on standard output.
    QTest::newRow("strangers off") << QStringLiteral("AcceptStrangersIntent")
                                   << QVariantMap{{QStringLiteral("enabled"), false}} << QString() << continues
                                   << QStringLiteral("确认关闭「接收陌生人消息」？只有好友能给你发消息。")
                                   << QStringList{QStringLiteral("settings"), QStringLiteral("accept-strangers"),
                                                  QStringLiteral("off"), QStringLiteral("--json")}
                                   << QStringLiteral("AcceptStrangersIntent: set off")
                                   << QStringLiteral("已关闭接收陌生人消息。") << QByteArray();

    // A share without the revoked flag counts as active. Of a, b and c just a is revoked, so the
    // dialog says 3 shares, 2 active. The line before the JSON is skipped.
    QTest::newRow("shares: one revoked, one without the flag")
        << QStringLiteral("SharesIntent") << QVariantMap()
        << QStringLiteral("listing…\n{\"shares\":[{\"id\":\"a\",\"revoked\":true},{\"id\":\"b\"},{\"id\":\"c\","
                          "\"revoked\":false}]}\n")
        << QString() << QString() << QStringList{QStringLiteral("shares"), QStringLiteral("--json")}
        << QStringLiteral("SharesIntent: 3 share(s)") << QStringLiteral("共 3 个分享，2 个有效。") << QByteArray();
    // Shares that are all revoked are still counted, giving 2 in total and 0 active; the sentence
    // for having no shares is kept for an empty list.
    QTest::newRow("shares: all revoked")
        << QStringLiteral("SharesIntent") << QVariantMap()
        << QStringLiteral("{\"shares\":[{\"id\":\"a\",\"revoked\":true},{\"id\":\"b\",\"revoked\":true}]}") << QString()
        << QString() << QStringList{QStringLiteral("shares"), QStringLiteral("--json")}
        << QStringLiteral("SharesIntent: 2 share(s)") << QStringLiteral("共 2 个分享，0 个有效。") << QByteArray();
    // An empty list has its own sentence in the dialog, while the log line keeps its usual form
    // with a count of 0.
    QTest::newRow("shares: none") << QStringLiteral("SharesIntent") << QVariantMap()
                                  << QStringLiteral("{\"shares\":[]}") << QString() << QString()
                                  << QStringList{QStringLiteral("shares"), QStringLiteral("--json")}
                                  << QStringLiteral("SharesIntent: 0 share(s)") << QStringLiteral("还没有分享。")
                                  << QByteArray();

    // Trimming removes blanks, line breaks and the ideographic space U+3000 but stops at a tab, so
    // the identifier becomes a tab followed by sh_1. The same trimmed value appears in the
    // question, the argument, the log line and the dialog.
    QTest::newRow("revoke: id trimmed of blanks and newlines, tabs kept")
        << QStringLiteral("RevokeShareIntent")
        << QVariantMap{{QStringLiteral("shareId"), QStringLiteral(" \n\u3000\tsh_1 \r\n")}} << QString() << continues
        << QStringLiteral("确认撤销分享 \tsh_1？服务器上的内容会被删除。")
        << QStringList{QStringLiteral("share-revoke"), QStringLiteral("\tsh_1"), QStringLiteral("--json")}
        << QStringLiteral("RevokeShareIntent: revoked \tsh_1") << QStringLiteral("已撤销分享 \tsh_1。") << QByteArray();
    // The empty identifier stays in the list as an empty argument, so the tool sees three
    // arguments and can reject it. Leaving it out would move --json into its place.
    QTest::newRow("revoke: empty after trimming is still passed")
        << QStringLiteral("RevokeShareIntent") << QVariantMap{{QStringLiteral("shareId"), QStringLiteral("  \n")}}
        << QString() << continues << QStringLiteral("确认撤销分享 ？服务器上的内容会被删除。")
        << QStringList{QStringLiteral("share-revoke"), QString(), QStringLiteral("--json")}
        << QStringLiteral("RevokeShareIntent: revoked ") << QStringLiteral("已撤销分享 。") << QByteArray();
    // The value keeps its position as a single argument, with no quoting, prefix or separator
    // added.
    QTest::newRow("revoke: an id that looks like an option stays one argument")
        << QStringLiteral("RevokeShareIntent") << QVariantMap{{QStringLiteral("shareId"), QStringLiteral("--all")}}
        << QString() << continues << QStringLiteral("确认撤销分享 --all？服务器上的内容会被删除。")
        << QStringList{QStringLiteral("share-revoke"), QStringLiteral("--all"), QStringLiteral("--json")}
        << QStringLiteral("RevokeShareIntent: revoked --all") << QStringLiteral("已撤销分享 --all。") << QByteArray();

    // Unlike identifiers and labels, these two texts are passed exactly as typed: the blanks
    // around the types and the newline before the description survive in the arguments. The log
    // line shows the types and leaves out the description.
    QTest::newRow("publish: switch on, blanks kept")
        << QStringLiteral("PublishCapabilitiesIntent")
        << QVariantMap{{QStringLiteral("accepts"), QStringLiteral(" text,tool_call ")},
                       {QStringLiteral("description"), QStringLiteral("\n我的助手 ")},
                       {QStringLiteral("requiresConfirmation"), true}}
        << QString() << continues
        << QStringLiteral("确认发布能力信息？接受类型「 text,tool_call 」会对其他 agent 公开可见。")
        << QStringList{QStringLiteral("settings"),
                       QStringLiteral("capabilities"),
                       QStringLiteral("--accepts"),
                       QStringLiteral(" text,tool_call "),
                       QStringLiteral("--description"),
                       QStringLiteral("\n我的助手 "),
                       QStringLiteral("--requires-confirmation"),
                       QStringLiteral("--json")}
        << QStringLiteral("PublishCapabilitiesIntent: published accepts= text,tool_call ")
        << QStringLiteral("已发布能力信息。") << QByteArray();
    // Off is expressed by leaving the flag out, not by a negative value. The empty description is
    // still passed after its option; without it --json would be taken as the description.
    QTest::newRow("publish: switch off passes nothing for it")
        << QStringLiteral("PublishCapabilitiesIntent")
        << QVariantMap{{QStringLiteral("accepts"), QStringLiteral("text")},
                       {QStringLiteral("description"), QString()},
                       {QStringLiteral("requiresConfirmation"), false}}
        << QString() << continues << QStringLiteral("确认发布能力信息？接受类型「text」会对其他 agent 公开可见。")
        << QStringList{QStringLiteral("settings"), QStringLiteral("capabilities"),  QStringLiteral("--accepts"),
                       QStringLiteral("text"),     QStringLiteral("--description"), QString(),
                       QStringLiteral("--json")}
        << QStringLiteral("PublishCapabilitiesIntent: published accepts=text") << QStringLiteral("已发布能力信息。")
        << QByteArray();

    // A value that starts with a dash follows its option unchanged. The degree sign also checks
    // that text outside ASCII reaches the tool intact.
    QTest::newRow("publish: values that begin like options")
        << QStringLiteral("PublishCapabilitiesIntent")
        << QVariantMap{{QStringLiteral("accepts"), QStringLiteral("-5°C")},
                       {QStringLiteral("description"), QStringLiteral("--help")},
                       {QStringLiteral("requiresConfirmation"), false}}
        << QString() << continues << QStringLiteral("确认发布能力信息？接受类型「-5°C」会对其他 agent 公开可见。")
        << QStringList{QStringLiteral("settings"), QStringLiteral("capabilities"),  QStringLiteral("--accepts"),
                       QStringLiteral("-5°C"),     QStringLiteral("--description"), QStringLiteral("--help"),
                       QStringLiteral("--json")}
        << QStringLiteral("PublishCapabilitiesIntent: published accepts=-5°C") << QStringLiteral("已发布能力信息。")
        << QByteArray();
    // Both values are positional here, first the message and then the label, and a leading dash
    // changes neither their order nor their form.
    QTest::newRow("forward: values that begin like options")
        << QStringLiteral("ForwardIntent")
        << QVariantMap{{QStringLiteral("messageId"), QStringLiteral("-5°C")},
                       {QStringLiteral("label"), QStringLiteral("--help")}}
        << QString() << continues << QStringLiteral("确认把消息 -5°C 转发到设备「--help」？")
        << QStringList{QStringLiteral("forward"), QStringLiteral("-5°C"), QStringLiteral("--help"),
                       QStringLiteral("--json")}
        << QStringLiteral("ForwardIntent: forwarded -5°C → --help") << QStringLiteral("已转发到设备「--help」。")
        << QByteArray();

    // The label is trimmed to "phone", but the text keeps its leading blanks and final newline, in
    // the question as well as in the argument. What the user confirms is what is sent. The log
    // line names the device and leaves the text out.
    QTest::newRow("send to device: label trimmed, text as typed")
        << QStringLiteral("SendToDeviceIntent")
        << QVariantMap{{QStringLiteral("label"), QStringLiteral("  phone\n")},
                       {QStringLiteral("text"), QStringLiteral("  hi\n")}}
        << QStringLiteral("{\"ok\":true}") << sends << QStringLiteral("确认把这段内容发到设备「phone」：  hi\n")
        << QStringList{QStringLiteral("send-self"), QStringLiteral("phone"), QStringLiteral("  hi\n"),
                       QStringLiteral("--json")}
        << QStringLiteral("SendToDeviceIntent: sent to device phone") << QStringLiteral("已发送到设备「phone」。")
        << QByteArray();
    // Of the tab, pad, tab and blank in the label just the final blank goes; trimming stops at the
    // tab on each side.
    QTest::newRow("send to device: tabs around the label stay")
        << QStringLiteral("SendToDeviceIntent")
        << QVariantMap{{QStringLiteral("label"), QStringLiteral("\tpad\t ")},
                       {QStringLiteral("text"), QStringLiteral("-n")}}
        << QString() << sends << QStringLiteral("确认把这段内容发到设备「\tpad\t」：-n")
        << QStringList{QStringLiteral("send-self"), QStringLiteral("\tpad\t"), QStringLiteral("-n"),
                       QStringLiteral("--json")}
        << QStringLiteral("SendToDeviceIntent: sent to device \tpad\t") << QStringLiteral("已发送到设备「\tpad\t」。")
        << QByteArray();

    // The counterpart of the two option-like rows above, with the label and the text each passed
    // as one argument.
    QTest::newRow("send to device: values that begin like options")
        << QStringLiteral("SendToDeviceIntent")
        << QVariantMap{{QStringLiteral("label"), QStringLiteral("--help")},
                       {QStringLiteral("text"), QStringLiteral("-5°C")}}
        << QString() << sends << QStringLiteral("确认把这段内容发到设备「--help」：-5°C")
        << QStringList{QStringLiteral("send-self"), QStringLiteral("--help"), QStringLiteral("-5°C"),
                       QStringLiteral("--json")}
        << QStringLiteral("SendToDeviceIntent: sent to device --help") << QStringLiteral("已发送到设备「--help」。")
        << QByteArray();

    // A device without the online flag counts as offline, so two devices give one online. An
    // absent flag in a share works the other way: there the share counts as active.
    QTest::newRow("devices: one online, one without the flag")
        << QStringLiteral("DevicesIntent") << QVariantMap()
        << QStringLiteral("{\"devices\":[{\"label\":\"phone\",\"online\":true},{\"label\":\"pad\"}]}\n") << QString()
        << QString() << QStringList{QStringLiteral("devices"), QStringLiteral("--json")}
        << QStringLiteral("DevicesIntent: 2 device(s), 1 online") << QStringLiteral("共 2 台设备，1 台在线。")
        << QByteArray();
    // With no devices the dialog changes to a sentence of its own, but the log line still gives
    // both counts.
    QTest::newRow("devices: none") << QStringLiteral("DevicesIntent") << QVariantMap()
                                   << QStringLiteral("{\"devices\":[]}") << QString() << QString()
                                   << QStringList{QStringLiteral("devices"), QStringLiteral("--json")}
                                   << QStringLiteral("DevicesIntent: 0 device(s), 0 online")
                                   << QStringLiteral("还没有配对的设备。") << QByteArray();

    // U+2028, the Unicode line separator, is trimmed like a newline, so the label becomes
    // "laptop"; the message identifier loses its blank and its newline.
    QTest::newRow("forward: both values trimmed")
        << QStringLiteral("ForwardIntent")
        << QVariantMap{{QStringLiteral("messageId"), QStringLiteral(" m_42\n")},
                       {QStringLiteral("label"), QStringLiteral("\u2028laptop ")}}
        << QString() << continues << QStringLiteral("确认把消息 m_42 转发到设备「laptop」？")
        << QStringList{QStringLiteral("forward"), QStringLiteral("m_42"), QStringLiteral("laptop"),
                       QStringLiteral("--json")}
        << QStringLiteral("ForwardIntent: forwarded m_42 → laptop") << QStringLiteral("已转发到设备「laptop」。")
        << QByteArray();
    // Two empty arguments must remain between the subcommand and --json. The texts show the gaps
    // they leave, such as the two blanks in a row in the question.
    QTest::newRow("forward: empty values are still passed")
        << QStringLiteral("ForwardIntent")
        << QVariantMap{{QStringLiteral("messageId"), QStringLiteral(" ")}, {QStringLiteral("label"), QString()}}
        << QString() << continues << QStringLiteral("确认把消息  转发到设备「」？")
        << QStringList{QStringLiteral("forward"), QString(), QString(), QStringLiteral("--json")}
        << QStringLiteral("ForwardIntent: forwarded  → ") << QStringLiteral("已转发到设备「」。") << QByteArray();

    // The line before the JSON is skipped here too, and the list of checks does not influence the
    // dialog, which depends on "ok".
    QTest::newRow("doctor passes") << QStringLiteral("DoctorIntent") << QVariantMap()
                                   << QStringLiteral("checking…\n{\"ok\":true,\"checks\":[]}\n") << QString()
                                   << QString() << QStringList{QStringLiteral("doctor"), QStringLiteral("--json")}
                                   << QStringLiteral("DoctorIntent: ok=true")
                                   << QStringLiteral("体检通过：连通性 / 身份 / 监听都正常。") << QByteArray();
    // A reported problem is still a successful run: the tool exited with 0 and its answer could be
    // read, so the action returns a dialog that points to the terminal and no error.
    QTest::newRow("doctor finds a problem")
        << QStringLiteral("DoctorIntent") << QVariantMap() << QStringLiteral("{\"ok\":false}") << QString() << QString()
        << QStringList{QStringLiteral("doctor"), QStringLiteral("--json")} << QStringLiteral("DoctorIntent: ok=false")
        << QStringLiteral("体检发现问题，建议在终端跑 quillmote doctor 查看详情。") << QByteArray();

    // The handle is the one entry this row supplies, and that is enough. The result's value is the
    // handle itself, so the expected bytes are a JSON string with its quotes.
    QTest::newRow("whoami without account or relay")
        << QStringLiteral("WhoamiIntent") << QVariantMap() << QStringLiteral("{\"handle\":\"alice\"}") << QString()
        << QString() << QStringList{QStringLiteral("whoami"), QStringLiteral("--json")}
        << QStringLiteral("WhoamiIntent: @alice") << QStringLiteral("你是 @alice。") << QByteArray(R"("alice")");
    // The dialog and the log line add an at sign without checking for one, hence "@@Al/ice", while
    // the value stays "@Al/ice". The account, the relay and the unknown extra entry do not change
    // the outcome.
    QTest::newRow("whoami keeps the handle as the tool gave it")
        << QStringLiteral("WhoamiIntent") << QVariantMap()
        << QStringLiteral("{\"handle\":\"@Al/ice\",\"account\":\"personal\",\"relay\":\"r1\",\"extra\":1}") << QString()
        << QString() << QStringList{QStringLiteral("whoami"), QStringLiteral("--json")}
        << QStringLiteral("WhoamiIntent: @@Al/ice") << QStringLiteral("你是 @@Al/ice。") << QByteArray(R"("@Al/ice")");
}

void SettingsDeviceActionsTest::runs()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, parameters);
    QFETCH(QString, standardOutput);
    QFETCH(QString, confirmationKind);
    QFETCH(QString, confirmationText);
    QFETCH(QStringList, arguments);
    QFETCH(QString, logLine);
    QFETCH(QString, dialog);
    QFETCH(QByteArray, value);

    // Scripts the subcommand the row expects. An action that called another one would not get this
    // output, and its arguments would differ in the check further down.
    script(arguments.first(), standardOutput);
    // Opened after the scripting and just before the run, so that the exact comparison at the end
    // sees the action's own entries.
    ScopedLogCapture log;
    const Outcome outcome = perform(type, parameters);

    // Ends the test on another outcome, so std::get below cannot throw on the wrong alternative.
    QVERIFY(std::holds_alternative<IntentResult>(outcome));
    const IntentResult &result = std::get<IntentResult>(outcome);
    QCOMPARE(result.dialog, dialog);
    // Presence is compared first. Without this a result lacking its expected value would skip the
    // comparison below and pass.
    QCOMPARE(result.value.has_value(), !value.isEmpty());
    if (result.value)
        QCOMPARE(QString::fromStdString(result.value->dump()), QString::fromUtf8(value));

    if (confirmationKind.isEmpty()) {
        QVERIFY(m_confirmer->asked.isEmpty());
    } else {
        // Exactly one question, which also makes it certain that first() has an entry to return.
        QCOMPARE(m_confirmer->asked.size(), 1);
        // The confirmer records the kind as an enumeration value; kindName gives the same spelling
        // that the declarations and the rows use.
        QCOMPARE(Confirmation::kindName(m_confirmer->asked.first().first), confirmationKind);
        QCOMPARE(m_confirmer->asked.first().second, confirmationText);
    }
    // One run with exactly these arguments. Comparing whole lists also catches an empty argument
    // that was dropped and a value that was split.
    QCOMPARE(m_tool.runs(), QList<QStringList>{arguments});
    // The parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would otherwise split the macro's arguments.
    QCOMPARE(log->entries(), (QList<LogEntry>{{QStringLiteral("intents"), LogLevel::Info, logLine}}));
}

// Rows cover two ways to fail. A non-zero status gives the trimmed standard error, or a sentence
// with the status when that is blank; a status of 0 with an unreadable answer gives a sentence
// that quotes the output.
void SettingsDeviceActionsTest::failures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorText");

    // Valid parameters shared by the rows below, so that the failure comes from the scripted tool
    // and not from the input.
    const QVariantMap send{{QStringLiteral("label"), QStringLiteral("phone")},
                           {QStringLiteral("text"), QStringLiteral("hi")}};
    const QVariantMap forward{{QStringLiteral("messageId"), QStringLiteral("m1")},
                              {QStringLiteral("label"), QStringLiteral("phone")}};
    const QVariantMap publish{{QStringLiteral("accepts"), QStringLiteral("text")},
                              {QStringLiteral("description"), QStringLiteral("d")},
                              {QStringLiteral("requiresConfirmation"), true}};

    // A status of 1 outweighs the "ok" on standard output. The error text is the standard error
    // without the blanks and line breaks around it.
    QTest::newRow("strangers: standard error trimmed, JSON on stdout ignored")
        << QStringLiteral("AcceptStrangersIntent") << QVariantMap{{QStringLiteral("enabled"), true}}
        << QStringLiteral("settings") << QStringLiteral("{\"ok\":true}\n") << QStringLiteral("\n  not signed in \n")
        << 1 << QStringLiteral("not signed in");
    // Standard error holds a blank and a newline, which trim to nothing, so the text falls back to
    // the status, here 4.
    QTest::newRow("revoke: empty standard error gives the exit status")
        << QStringLiteral("RevokeShareIntent") << QVariantMap{{QStringLiteral("shareId"), QStringLiteral("sh_1")}}
        << QStringLiteral("share-revoke") << QString() << QStringLiteral(" \n") << 4
        << QStringLiteral("quillmote 退出码 4。");
    // The answer on standard output is not used as the error text either; with standard error
    // empty, the status of 2 is what the user is told.
    QTest::newRow("publish: exit status with an answer on stdout")
        << QStringLiteral("PublishCapabilitiesIntent") << publish << QStringLiteral("settings")
        << QStringLiteral("{\"ok\":true}") << QString() << 2 << QStringLiteral("quillmote 退出码 2。");
    QTest::newRow("send to device: device unknown")
        << QStringLiteral("SendToDeviceIntent") << send << QStringLiteral("send-self") << QString()
        << QStringLiteral("no device phone\n") << 1 << QStringLiteral("no device phone");
    QTest::newRow("forward: message unknown")
        << QStringLiteral("ForwardIntent") << forward << QStringLiteral("forward") << QString()
        << QStringLiteral("no message m1") << 3 << QStringLiteral("no message m1");
    // The list is readable and empty, but the status is checked first, so the user does not get
    // the sentence for having no shares.
    QTest::newRow("shares: exit status") << QStringLiteral("SharesIntent") << QVariantMap() << QStringLiteral("shares")
                                         << QStringLiteral("{\"shares\":[]}") << QStringLiteral("offline\n") << 1
                                         << QStringLiteral("offline");
    // The revoked flag may be missing, the identifier may not. One such share makes the whole
    // answer unreadable.
    QTest::newRow("shares: a share without an id")
        << QStringLiteral("SharesIntent") << QVariantMap() << QStringLiteral("shares")
        << QStringLiteral("{\"shares\":[{\"revoked\":true}]}") << QString() << 0
        << QStringLiteral("无法解析 quillmote 输出：{\"shares\":[{\"revoked\":true}]}");
    // An absent flag is accepted, as in the successful rows, but a string in its place is not
    // converted and fails the decoding.
    QTest::newRow("devices: online as a string")
        << QStringLiteral("DevicesIntent") << QVariantMap() << QStringLiteral("devices")
        << QStringLiteral("{\"devices\":[{\"label\":\"a\",\"online\":\"yes\"}]}") << QString() << 0
        << QStringLiteral("无法解析 quillmote 输出：{\"devices\":[{\"label\":\"a\",\"online\":\"yes\"}]}");
    // The status counts for more than the answer: with 1 the run is an error even though "ok" is
    // true. Compare the successful row, where "ok" is false and the status 0.
    QTest::newRow("doctor: a passing answer with a failing status")
        << QStringLiteral("DoctorIntent") << QVariantMap() << QStringLiteral("doctor")
        << QStringLiteral("{\"ok\":true}\n") << QStringLiteral("relay unreachable\n") << 1
        << QStringLiteral("relay unreachable");
    // The output is quoted as it came, with its final newline; the trimming applies to standard
    // error and not to this quotation.
    QTest::newRow("whoami: no handle") << QStringLiteral("WhoamiIntent") << QVariantMap() << QStringLiteral("whoami")
                                       << QStringLiteral("{\"account\":\"a\"}\n") << QString() << 0
                                       << QStringLiteral("无法解析 quillmote 输出：{\"account\":\"a\"}\n");
}

void SettingsDeviceActionsTest::failures()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, parameters);
    QFETCH(QString, subcommand);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QFETCH(int, exitCode);
    QFETCH(QString, errorText);

    // The subcommand has a column of its own because these rows do not list the arguments, whose
    // first entry runs uses for the same purpose.
    script(subcommand, standardOutput, standardError, exitCode);
    ScopedLogCapture log;
    const Outcome outcome = perform(type, parameters);

    // Also holds for the actions with a question: the new confirmer agrees, so the run gets as far
    // as the tool and fails there.
    QVERIFY(std::holds_alternative<AppIntentError::Unrecoverable>(outcome));
    QCOMPARE(std::get<AppIntentError::Unrecoverable>(outcome).errorDescription(), errorText);
    // A failed run is not repeated.
    QCOMPARE(m_tool.runs().size(), 1);
    // The action itself says nothing on failure; only the reader of answers notes a failing status.
    for (const QString &message : log->messages())
        QVERIFY2(!message.startsWith(type), qPrintable(message));
}

// One row for each action whose declaration has a confirmation kind. The parameters are valid, so
// the refusal is the sole reason for stopping.
void SettingsDeviceActionsTest::declinedConfirmationRunsNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("parameters");

    QTest::newRow("strangers") << QStringLiteral("AcceptStrangersIntent")
                               << QVariantMap{{QStringLiteral("enabled"), true}};
    QTest::newRow("revoke") << QStringLiteral("RevokeShareIntent")
                            << QVariantMap{{QStringLiteral("shareId"), QStringLiteral("sh_1")}};
    QTest::newRow("publish") << QStringLiteral("PublishCapabilitiesIntent")
                             << QVariantMap{{QStringLiteral("accepts"), QStringLiteral("text")},
                                            {QStringLiteral("description"), QStringLiteral("d")},
                                            {QStringLiteral("requiresConfirmation"), false}};
    QTest::newRow("send to device") << QStringLiteral("SendToDeviceIntent")
                                    << QVariantMap{{QStringLiteral("label"), QStringLiteral("phone")},
                                                   {QStringLiteral("text"), QStringLiteral("hi")}};
    QTest::newRow("forward") << QStringLiteral("ForwardIntent")
                             << QVariantMap{{QStringLiteral("messageId"), QStringLiteral("m1")},
                                            {QStringLiteral("label"), QStringLiteral("phone")}};
}

void SettingsDeviceActionsTest::declinedConfirmationRunsNothing()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, parameters);

    // Has to be set before perform, because the question is asked during the run. init replaces
    // the confirmer, so the refusal does not reach the next row.
    m_confirmer->answer = false;
    ScopedLogCapture log;
    const Outcome outcome = perform(type, parameters);

    // A refusal is an outcome of its own, separate from an error, so callers can tell a user who
    // said no from a tool that failed.
    QVERIFY(std::holds_alternative<ConfirmationDeclined>(outcome));
    // The question is asked once and not repeated after the refusal.
    QCOMPARE(m_confirmer->asked.size(), 1);
    // The question comes before the tool is started, so after a refusal nothing has been changed
    // or sent.
    QVERIFY(m_tool.runs().isEmpty());
    // Nothing is logged either, neither by the action nor by the runner, which was not reached.
    QVERIFY(log->entries().isEmpty());
}

// The scripted confirmer takes the place of a dialog, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(SettingsDeviceActionsTest)
#include "tst_settingsdeviceactions.moc"
