#include "ScriptedConfirmer.h"
#include "ToolStandIn.h"
#include "app/Log.h"
#include "intents/ActionRegistry.h"
#include "support/LogCapture.h"

#include <QCoroTask>
#include <QTest>

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

using Outcome = std::variant<IntentResult, AppIntentError::Unrecoverable, ConfirmationDeclined>;

QCoro::Task<Outcome> settle(QCoro::Task<IntentResult> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const AppIntentError::Unrecoverable &error) {
        co_return error;
    } catch (const ConfirmationDeclined &declined) {
        co_return declined;
    }
}

// Parameter values as the host hands them over: text, boolean or integer by the QVariant's type.
ParameterValues parameterValues(const QVariantMap &map)
{
    ParameterValues values;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        switch (it->typeId()) {
        case QMetaType::Bool:
            values.set(it.key(), it->toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            values.set(it.key(), it->toLongLong());
            break;
        default:
            values.set(it.key(), it->toString());
        }
    }
    return values;
}

const QStringList ownActions = {
    u"AcceptStrangersIntent"_s, u"SharesIntent"_s,  u"RevokeShareIntent"_s, u"PublishCapabilitiesIntent"_s,
    u"SendToDeviceIntent"_s,    u"DevicesIntent"_s, u"ForwardIntent"_s,     u"DoctorIntent"_s,
    u"WhoamiIntent"_s};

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
    Outcome perform(const QString &type, const QVariantMap &parameters);

    ToolStandIn m_tool;
    std::shared_ptr<ScriptedConfirmer> m_confirmer;
};

void SettingsDeviceActionsTest::initTestCase()
{
    // Resolved once here, so that its log line stays out of the actions' logs.
    QCOMPARE(CLIRunner::resolveInvocation(), QStringList{TestSupport::fixture(u"quillmote"_s)});
}

void SettingsDeviceActionsTest::init()
{
    m_tool.setScenario("{}");
    m_confirmer = std::make_shared<ScriptedConfirmer>();
}

void SettingsDeviceActionsTest::script(const QString &subcommand, const QString &standardOutput,
                                       const QString &standardError, int exitCode)
{
    const QJsonObject answer{{u"stdout"_s, standardOutput}, {u"stderr"_s, standardError}, {u"exit"_s, exitCode}};
    m_tool.setScenario(QJsonDocument(QJsonObject{{subcommand, answer}}).toJson());
}

Outcome SettingsDeviceActionsTest::perform(const QString &type, const QVariantMap &parameters)
{
    const ActionDeclaration *declaration = ActionRegistry::find(type);
    if (!declaration)
        qFatal("no action %s", qPrintable(type));
    IntentEnvironment environment{m_confirmer, BiometricGate(), CLIRunner()};
    return QCoro::waitFor(
        settle(declaration->perform(IntentRun(*declaration, parameterValues(parameters), environment))));
}

void SettingsDeviceActionsTest::declarations_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("accept strangers") << u"AcceptStrangersIntent"_s << QByteArray(R"({"type":"AcceptStrangersIntent",
        "title":"陌生人消息开关","parameters":[{"name":"enabled","type":"bool","title":"开启","optional":false}],
        "summary":"设置陌生人消息开关：${enabled}","confirmation":".continue","gate":null})");
    QTest::newRow("shares") << u"SharesIntent"_s << QByteArray(R"({"type":"SharesIntent","title":"我的分享",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
    QTest::newRow("revoke share") << u"RevokeShareIntent"_s << QByteArray(R"({"type":"RevokeShareIntent",
        "title":"撤销分享","parameters":[{"name":"shareId","type":"string","title":"分享 ID","optional":false}],
        "summary":"撤销分享 ${shareId}","confirmation":".continue","gate":null})");
    QTest::newRow("publish capabilities") << u"PublishCapabilitiesIntent"_s << QByteArray(R"({
        "type":"PublishCapabilitiesIntent","title":"发布能力信息","parameters":[
        {"name":"accepts","type":"string","title":"接受类型（逗号分隔，如 text,tool_call）","optional":false},
        {"name":"description","type":"string","title":"简介","optional":false},
        {"name":"requiresConfirmation","type":"bool","title":"敏感动作默认需确认","optional":false}],
        "summary":"发布能力：接受 ${accepts}，简介 ${description}","confirmation":".continue","gate":null})");
    QTest::newRow("send to device") << u"SendToDeviceIntent"_s << QByteArray(R"({"type":"SendToDeviceIntent",
        "title":"发到我的设备","parameters":[{"name":"label","type":"string","title":"设备 label","optional":false},
        {"name":"text","type":"string","title":"内容","optional":false}],
        "summary":"发送 ${text} 到设备「${label}」","confirmation":".send","gate":null})");
    QTest::newRow("devices") << u"DevicesIntent"_s << QByteArray(R"({"type":"DevicesIntent","title":"我的设备",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
    QTest::newRow("forward") << u"ForwardIntent"_s << QByteArray(R"({"type":"ForwardIntent","title":"转发到设备",
        "parameters":[{"name":"messageId","type":"string","title":"消息 ID","optional":false},
        {"name":"label","type":"string","title":"设备 label","optional":false}],
        "summary":"把消息 ${messageId} 转发到设备「${label}」","confirmation":".continue","gate":null})");
    QTest::newRow("doctor") << u"DoctorIntent"_s << QByteArray(R"({"type":"DoctorIntent","title":"运行体检",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
    QTest::newRow("whoami") << u"WhoamiIntent"_s << QByteArray(R"({"type":"WhoamiIntent","title":"我是谁",
        "parameters":[],"summary":null,"confirmation":null,"gate":null})");
}

void SettingsDeviceActionsTest::declarations()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, expected);

    const ActionDeclaration *declaration = ActionRegistry::find(type);
    QVERIFY(declaration);
    QCOMPARE(QString::fromStdString(declaration->toJson().dump()),
             QString::fromStdString(nlohmann::json::parse(expected.toStdString()).dump()));
    QVERIFY(!declaration->openAppWhenRun);
}

void SettingsDeviceActionsTest::listedInOneBlockAfterTheMessagingActions()
{
    QStringList listed;
    for (const ActionDeclaration &declaration : ActionRegistry::actions())
        listed.append(declaration.type);
    const qsizetype first = listed.indexOf(ownActions.first());
    QVERIFY(first > 0);
    // One block in their order, after the messaging and friendship actions.
    QCOMPARE(listed.mid(first, ownActions.size()), ownActions);
    QVERIFY(listed.indexOf(u"SendMessageIntent"_s) < first);
}

void SettingsDeviceActionsTest::runs_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("confirmationKind"); // empty: no confirmation
    QTest::addColumn<QString>("confirmationText");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QByteArray>("value"); // JSON; empty: no value

    const QString continues = u".continue"_s;
    const QString sends = u".send"_s;

    QTest::newRow("strangers on") << u"AcceptStrangersIntent"_s << QVariantMap{{u"enabled"_s, true}}
                                  << u"{\"ok\":true}\n"_s << continues
                                  << u"确认开启「接收陌生人消息」？非好友可发 1 条破冰消息。"_s
                                  << QStringList{u"settings"_s, u"accept-strangers"_s, u"on"_s, u"--json"_s}
                                  << u"AcceptStrangersIntent: set on"_s << u"已开启接收陌生人消息。"_s << QByteArray();
    QTest::newRow("strangers off") << u"AcceptStrangersIntent"_s << QVariantMap{{u"enabled"_s, false}} << QString()
                                   << continues << u"确认关闭「接收陌生人消息」？只有好友能给你发消息。"_s
                                   << QStringList{u"settings"_s, u"accept-strangers"_s, u"off"_s, u"--json"_s}
                                   << u"AcceptStrangersIntent: set off"_s << u"已关闭接收陌生人消息。"_s
                                   << QByteArray();

    QTest::newRow("shares: one revoked, one without the flag")
        << u"SharesIntent"_s << QVariantMap()
        << u"listing…\n{\"shares\":[{\"id\":\"a\",\"revoked\":true},{\"id\":\"b\"},{\"id\":\"c\",\"revoked\":false}]}\n"_s
        << QString() << QString() << QStringList{u"shares"_s, u"--json"_s} << u"SharesIntent: 3 share(s)"_s
        << u"共 3 个分享，2 个有效。"_s << QByteArray();
    QTest::newRow("shares: all revoked")
        << u"SharesIntent"_s << QVariantMap()
        << u"{\"shares\":[{\"id\":\"a\",\"revoked\":true},{\"id\":\"b\",\"revoked\":true}]}"_s << QString() << QString()
        << QStringList{u"shares"_s, u"--json"_s} << u"SharesIntent: 2 share(s)"_s << u"共 2 个分享，0 个有效。"_s
        << QByteArray();
    QTest::newRow("shares: none") << u"SharesIntent"_s << QVariantMap() << u"{\"shares\":[]}"_s << QString()
                                  << QString() << QStringList{u"shares"_s, u"--json"_s} << u"SharesIntent: 0 share(s)"_s
                                  << u"还没有分享。"_s << QByteArray();

    QTest::newRow("revoke: id trimmed of blanks and newlines, tabs kept")
        << u"RevokeShareIntent"_s << QVariantMap{{u"shareId"_s, u" \n\u3000\tsh_1 \r\n"_s}} << QString() << continues
        << u"确认撤销分享 \tsh_1？服务器上的内容会被删除。"_s
        << QStringList{u"share-revoke"_s, u"\tsh_1"_s, u"--json"_s} << u"RevokeShareIntent: revoked \tsh_1"_s
        << u"已撤销分享 \tsh_1。"_s << QByteArray();
    QTest::newRow("revoke: empty after trimming is still passed")
        << u"RevokeShareIntent"_s << QVariantMap{{u"shareId"_s, u"  \n"_s}} << QString() << continues
        << u"确认撤销分享 ？服务器上的内容会被删除。"_s << QStringList{u"share-revoke"_s, QString(), u"--json"_s}
        << u"RevokeShareIntent: revoked "_s << u"已撤销分享 。"_s << QByteArray();
    QTest::newRow("revoke: an id that looks like an option stays one argument")
        << u"RevokeShareIntent"_s << QVariantMap{{u"shareId"_s, u"--all"_s}} << QString() << continues
        << u"确认撤销分享 --all？服务器上的内容会被删除。"_s << QStringList{u"share-revoke"_s, u"--all"_s, u"--json"_s}
        << u"RevokeShareIntent: revoked --all"_s << u"已撤销分享 --all。"_s << QByteArray();

    QTest::newRow("publish: switch on, blanks kept")
        << u"PublishCapabilitiesIntent"_s
        << QVariantMap{{u"accepts"_s, u" text,tool_call "_s},
                       {u"description"_s, u"\n我的助手 "_s},
                       {u"requiresConfirmation"_s, true}}
        << QString() << continues << u"确认发布能力信息？接受类型「 text,tool_call 」会对其他 agent 公开可见。"_s
        << QStringList{u"settings"_s,
                       u"capabilities"_s,
                       u"--accepts"_s,
                       u" text,tool_call "_s,
                       u"--description"_s,
                       u"\n我的助手 "_s,
                       u"--requires-confirmation"_s,
                       u"--json"_s}
        << u"PublishCapabilitiesIntent: published accepts= text,tool_call "_s << u"已发布能力信息。"_s << QByteArray();
    QTest::newRow("publish: switch off passes nothing for it")
        << u"PublishCapabilitiesIntent"_s
        << QVariantMap{{u"accepts"_s, u"text"_s}, {u"description"_s, QString()}, {u"requiresConfirmation"_s, false}}
        << QString() << continues << u"确认发布能力信息？接受类型「text」会对其他 agent 公开可见。"_s
        << QStringList{u"settings"_s,      u"capabilities"_s, u"--accepts"_s, u"text"_s,
                       u"--description"_s, QString(),         u"--json"_s}
        << u"PublishCapabilitiesIntent: published accepts=text"_s << u"已发布能力信息。"_s << QByteArray();

    QTest::newRow("publish: values that begin like options")
        << u"PublishCapabilitiesIntent"_s
        << QVariantMap{{u"accepts"_s, u"-5°C"_s}, {u"description"_s, u"--help"_s}, {u"requiresConfirmation"_s, false}}
        << QString() << continues << u"确认发布能力信息？接受类型「-5°C」会对其他 agent 公开可见。"_s
        << QStringList{u"settings"_s,      u"capabilities"_s, u"--accepts"_s, u"-5°C"_s,
                       u"--description"_s, u"--help"_s,       u"--json"_s}
        << u"PublishCapabilitiesIntent: published accepts=-5°C"_s << u"已发布能力信息。"_s << QByteArray();
    QTest::newRow("forward: values that begin like options")
        << u"ForwardIntent"_s << QVariantMap{{u"messageId"_s, u"-5°C"_s}, {u"label"_s, u"--help"_s}} << QString()
        << continues << u"确认把消息 -5°C 转发到设备「--help」？"_s
        << QStringList{u"forward"_s, u"-5°C"_s, u"--help"_s, u"--json"_s} << u"ForwardIntent: forwarded -5°C → --help"_s
        << u"已转发到设备「--help」。"_s << QByteArray();

    QTest::newRow("send to device: label trimmed, text as typed")
        << u"SendToDeviceIntent"_s << QVariantMap{{u"label"_s, u"  phone\n"_s}, {u"text"_s, u"  hi\n"_s}}
        << u"{\"ok\":true}"_s << sends << u"确认把这段内容发到设备「phone」：  hi\n"_s
        << QStringList{u"send-self"_s, u"phone"_s, u"  hi\n"_s, u"--json"_s}
        << u"SendToDeviceIntent: sent to device phone"_s << u"已发送到设备「phone」。"_s << QByteArray();
    QTest::newRow("send to device: tabs around the label stay")
        << u"SendToDeviceIntent"_s << QVariantMap{{u"label"_s, u"\tpad\t "_s}, {u"text"_s, u"-n"_s}} << QString()
        << sends << u"确认把这段内容发到设备「\tpad\t」：-n"_s
        << QStringList{u"send-self"_s, u"\tpad\t"_s, u"-n"_s, u"--json"_s}
        << u"SendToDeviceIntent: sent to device \tpad\t"_s << u"已发送到设备「\tpad\t」。"_s << QByteArray();

    QTest::newRow("send to device: values that begin like options")
        << u"SendToDeviceIntent"_s << QVariantMap{{u"label"_s, u"--help"_s}, {u"text"_s, u"-5°C"_s}} << QString()
        << sends << u"确认把这段内容发到设备「--help」：-5°C"_s
        << QStringList{u"send-self"_s, u"--help"_s, u"-5°C"_s, u"--json"_s}
        << u"SendToDeviceIntent: sent to device --help"_s << u"已发送到设备「--help」。"_s << QByteArray();

    QTest::newRow("devices: one online, one without the flag")
        << u"DevicesIntent"_s << QVariantMap()
        << u"{\"devices\":[{\"label\":\"phone\",\"online\":true},{\"label\":\"pad\"}]}\n"_s << QString() << QString()
        << QStringList{u"devices"_s, u"--json"_s} << u"DevicesIntent: 2 device(s), 1 online"_s
        << u"共 2 台设备，1 台在线。"_s << QByteArray();
    QTest::newRow("devices: none") << u"DevicesIntent"_s << QVariantMap() << u"{\"devices\":[]}"_s << QString()
                                   << QString() << QStringList{u"devices"_s, u"--json"_s}
                                   << u"DevicesIntent: 0 device(s), 0 online"_s << u"还没有配对的设备。"_s
                                   << QByteArray();

    QTest::newRow("forward: both values trimmed")
        << u"ForwardIntent"_s << QVariantMap{{u"messageId"_s, u" m_42\n"_s}, {u"label"_s, u"\u2028laptop "_s}}
        << QString() << continues << u"确认把消息 m_42 转发到设备「laptop」？"_s
        << QStringList{u"forward"_s, u"m_42"_s, u"laptop"_s, u"--json"_s} << u"ForwardIntent: forwarded m_42 → laptop"_s
        << u"已转发到设备「laptop」。"_s << QByteArray();
    QTest::newRow("forward: empty values are still passed")
        << u"ForwardIntent"_s << QVariantMap{{u"messageId"_s, u" "_s}, {u"label"_s, QString()}} << QString()
        << continues << u"确认把消息  转发到设备「」？"_s
        << QStringList{u"forward"_s, QString(), QString(), u"--json"_s} << u"ForwardIntent: forwarded  → "_s
        << u"已转发到设备「」。"_s << QByteArray();

    QTest::newRow("doctor passes") << u"DoctorIntent"_s << QVariantMap()
                                   << u"checking…\n{\"ok\":true,\"checks\":[]}\n"_s << QString() << QString()
                                   << QStringList{u"doctor"_s, u"--json"_s} << u"DoctorIntent: ok=true"_s
                                   << u"体检通过：连通性 / 身份 / 监听都正常。"_s << QByteArray();
    QTest::newRow("doctor finds a problem")
        << u"DoctorIntent"_s << QVariantMap() << u"{\"ok\":false}"_s << QString() << QString()
        << QStringList{u"doctor"_s, u"--json"_s} << u"DoctorIntent: ok=false"_s
        << u"体检发现问题，建议在终端跑 quillmote doctor 查看详情。"_s << QByteArray();

    QTest::newRow("whoami without account or relay")
        << u"WhoamiIntent"_s << QVariantMap() << u"{\"handle\":\"alice\"}"_s << QString() << QString()
        << QStringList{u"whoami"_s, u"--json"_s} << u"WhoamiIntent: @alice"_s << u"你是 @alice。"_s
        << QByteArray(R"("alice")");
    QTest::newRow("whoami keeps the handle as the tool gave it")
        << u"WhoamiIntent"_s << QVariantMap()
        << u"{\"handle\":\"@Al/ice\",\"account\":\"personal\",\"relay\":\"r1\",\"extra\":1}"_s << QString() << QString()
        << QStringList{u"whoami"_s, u"--json"_s} << u"WhoamiIntent: @@Al/ice"_s << u"你是 @@Al/ice。"_s
        << QByteArray(R"("@Al/ice")");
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

    script(arguments.first(), standardOutput);
    ScopedLogCapture log;
    const Outcome outcome = perform(type, parameters);

    QVERIFY(std::holds_alternative<IntentResult>(outcome));
    const IntentResult &result = std::get<IntentResult>(outcome);
    QCOMPARE(result.dialog, dialog);
    QCOMPARE(result.value.has_value(), !value.isEmpty());
    if (result.value)
        QCOMPARE(QString::fromStdString(result.value->dump()), QString::fromUtf8(value));

    if (confirmationKind.isEmpty()) {
        QVERIFY(m_confirmer->asked.isEmpty());
    } else {
        QCOMPARE(m_confirmer->asked.size(), 1);
        QCOMPARE(Confirmation::kindName(m_confirmer->asked.first().first), confirmationKind);
        QCOMPARE(m_confirmer->asked.first().second, confirmationText);
    }
    QCOMPARE(m_tool.runs(), QList<QStringList>{arguments});
    QCOMPARE(log->entries(), (QList<LogEntry>{{u"intents"_s, LogLevel::Info, logLine}}));
}

void SettingsDeviceActionsTest::failures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorText");

    const QVariantMap send{{u"label"_s, u"phone"_s}, {u"text"_s, u"hi"_s}};
    const QVariantMap forward{{u"messageId"_s, u"m1"_s}, {u"label"_s, u"phone"_s}};
    const QVariantMap publish{{u"accepts"_s, u"text"_s}, {u"description"_s, u"d"_s}, {u"requiresConfirmation"_s, true}};

    QTest::newRow("strangers: standard error trimmed, JSON on stdout ignored")
        << u"AcceptStrangersIntent"_s << QVariantMap{{u"enabled"_s, true}} << u"settings"_s << u"{\"ok\":true}\n"_s
        << u"\n  not signed in \n"_s << 1 << u"not signed in"_s;
    QTest::newRow("revoke: empty standard error gives the exit status")
        << u"RevokeShareIntent"_s << QVariantMap{{u"shareId"_s, u"sh_1"_s}} << u"share-revoke"_s << QString()
        << u" \n"_s << 4 << u"quillmote 退出码 4。"_s;
    QTest::newRow("publish: exit status with an answer on stdout")
        << u"PublishCapabilitiesIntent"_s << publish << u"settings"_s << u"{\"ok\":true}"_s << QString() << 2
        << u"quillmote 退出码 2。"_s;
    QTest::newRow("send to device: device unknown") << u"SendToDeviceIntent"_s << send << u"send-self"_s << QString()
                                                    << u"no device phone\n"_s << 1 << u"no device phone"_s;
    QTest::newRow("forward: message unknown")
        << u"ForwardIntent"_s << forward << u"forward"_s << QString() << u"no message m1"_s << 3 << u"no message m1"_s;
    QTest::newRow("shares: exit status") << u"SharesIntent"_s << QVariantMap() << u"shares"_s << u"{\"shares\":[]}"_s
                                         << u"offline\n"_s << 1 << u"offline"_s;
    QTest::newRow("shares: a share without an id")
        << u"SharesIntent"_s << QVariantMap() << u"shares"_s << u"{\"shares\":[{\"revoked\":true}]}"_s << QString() << 0
        << u"无法解析 quillmote 输出：{\"shares\":[{\"revoked\":true}]}"_s;
    QTest::newRow("devices: online as a string")
        << u"DevicesIntent"_s << QVariantMap() << u"devices"_s
        << u"{\"devices\":[{\"label\":\"a\",\"online\":\"yes\"}]}"_s << QString() << 0
        << u"无法解析 quillmote 输出：{\"devices\":[{\"label\":\"a\",\"online\":\"yes\"}]}"_s;
    QTest::newRow("doctor: a passing answer with a failing status")
        << u"DoctorIntent"_s << QVariantMap() << u"doctor"_s << u"{\"ok\":true}\n"_s << u"relay unreachable\n"_s << 1
        << u"relay unreachable"_s;
    QTest::newRow("whoami: no handle") << u"WhoamiIntent"_s << QVariantMap() << u"whoami"_s
                                       << u"{\"account\":\"a\"}\n"_s << QString() << 0
                                       << u"无法解析 quillmote 输出：{\"account\":\"a\"}\n"_s;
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

    script(subcommand, standardOutput, standardError, exitCode);
    ScopedLogCapture log;
    const Outcome outcome = perform(type, parameters);

    QVERIFY(std::holds_alternative<AppIntentError::Unrecoverable>(outcome));
    QCOMPARE(std::get<AppIntentError::Unrecoverable>(outcome).errorDescription(), errorText);
    QCOMPARE(m_tool.runs().size(), 1);
    // The action itself says nothing on failure; only the reader of answers notes a failing status.
    for (const QString &message : log->messages())
        QVERIFY2(!message.startsWith(type), qPrintable(message));
}

void SettingsDeviceActionsTest::declinedConfirmationRunsNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("parameters");

    QTest::newRow("strangers") << u"AcceptStrangersIntent"_s << QVariantMap{{u"enabled"_s, true}};
    QTest::newRow("revoke") << u"RevokeShareIntent"_s << QVariantMap{{u"shareId"_s, u"sh_1"_s}};
    QTest::newRow("publish") << u"PublishCapabilitiesIntent"_s
                             << QVariantMap{{u"accepts"_s, u"text"_s},
                                            {u"description"_s, u"d"_s},
                                            {u"requiresConfirmation"_s, false}};
    QTest::newRow("send to device") << u"SendToDeviceIntent"_s
                                    << QVariantMap{{u"label"_s, u"phone"_s}, {u"text"_s, u"hi"_s}};
    QTest::newRow("forward") << u"ForwardIntent"_s << QVariantMap{{u"messageId"_s, u"m1"_s}, {u"label"_s, u"phone"_s}};
}

void SettingsDeviceActionsTest::declinedConfirmationRunsNothing()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, parameters);

    m_confirmer->answer = false;
    ScopedLogCapture log;
    const Outcome outcome = perform(type, parameters);

    QVERIFY(std::holds_alternative<ConfirmationDeclined>(outcome));
    QCOMPARE(m_confirmer->asked.size(), 1);
    QVERIFY(m_tool.runs().isEmpty());
    QVERIFY(log->entries().isEmpty());
}

QTEST_GUILESS_MAIN(SettingsDeviceActionsTest)
#include "tst_settingsdeviceactions.moc"
