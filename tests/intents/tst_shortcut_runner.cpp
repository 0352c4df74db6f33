// The App Shortcuts runner on the test's session bus, as a launcher calls it, over the action host with
// the tool stand-in, a scripted confirmation and scripted parameter dialogs.
#include "ScriptedConfirmer.h"
#include "ToolStandIn.h"
#include "app/Log.h"
#include "intents/ActionHost.h"
#include "intents/ShortcutRunner.h"
#include "platform/ApplicationService.h"
#include "support/LogCapture.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers each parameter by its name as the test says (no answer: the user cancels) and keeps what it
// was asked and shown.
class ScriptedPrompter final : public ShortcutPrompter {
public:
    struct Ask {
        QString actionTitle;
        QString parameter;
        QString title;
        QStringList suggestions;
        friend bool operator==(const Ask &, const Ask &) = default;
    };

    QMap<QString, ParameterValue> answers;
    QList<Ask> asked;
    QStringList results;
    QStringList failures;

    QCoro::Task<std::optional<ParameterValue>> askParameter(QString actionTitle, IntentParameter parameter,
                                                            QList<FriendEntity> suggestions) override
    {
        QStringList ids;
        for (const FriendEntity &suggestion : suggestions)
            ids.append(suggestion.id);
        asked.append({actionTitle, parameter.name, parameter.title, ids});
        const auto answer = answers.constFind(parameter.name);
        co_return answer == answers.cend() ? std::nullopt : std::optional<ParameterValue>(*answer);
    }
    void showResult(QString dialog) override { results.append(dialog); }
    void showFailure(QString text) override { failures.append(text); }
};

char *toString(const ScriptedPrompter::Ask &ask)
{
    return QTest::toString(ask.actionTitle + u" / "_s + ask.parameter + u" ("_s + ask.title + u") ["_s +
                           ask.suggestions.join(u',') + u']');
}

} // namespace

class ShortcutRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void matchOverTheBus();
    void runAsksEachParameterThenRunsTheActionThroughTheHost();
    void runWithoutParametersGoesStraightToTheAction();
    void cancellingAParameterEndsTheRun();
    void declinedConfirmationRunsNothing();
    void failingToolIsShown();
    void onlyShortcutsRun_data();
    void onlyShortcutsRun();
    void pluginFileIsInstalledForThisRunner();

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments);
    // Run(type, "") and the launcher's reply, which comes before the action has ended.
    QDBusMessage run(const QString &type) { return call(u"Run"_s, {type, QString()}); }
    bool ended() const { return !m_prompter->results.isEmpty() || !m_prompter->failures.isEmpty(); }

    ToolStandIn m_tool;
    std::shared_ptr<ScriptedConfirmer> m_confirmer = std::make_shared<ScriptedConfirmer>();
    std::shared_ptr<ScriptedPrompter> m_prompter = std::make_shared<ScriptedPrompter>();
    ActionHost m_host{IntentEnvironment{m_confirmer, BiometricGate(), CLIRunner()}};
    ShortcutRunner m_runner{m_host, m_prompter};
    QDBusConnection m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"launcher"_s);
};

void ShortcutRunnerTest::initTestCase()
{
    QVERIFY(m_client.isConnected());
    QVERIFY(m_runner.registerOn(QDBusConnection::sessionBus()));
}

void ShortcutRunnerTest::init()
{
    m_tool.setScenario(R"({
        "friends": {"stdout": "{\"friends\":[\"alice\",\"bob\"]}\n"},
        "send": {"stdout": "{\"ok\":true}\n"},
        "inbox": {"stdout": "[{\"sender\":{\"handle\":\"bob\"},\"message\":{\"id\":\"m1\"}}]\n"},
        "*": {"stderr": "not scripted\n", "exit": 64}})");
    m_confirmer->answer = true;
    m_confirmer->hold = false;
    m_confirmer->asked.clear();
    *m_prompter = ScriptedPrompter();
}

QDBusMessage ShortcutRunnerTest::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                       QLatin1String(ShortcutRunner::objectPath), u"org.kde.krunner1"_s, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = m_client.asyncCall(message, std::numeric_limits<int>::max());
    return QCoro::waitFor(
        [](QDBusPendingCall waiting) -> QCoro::Task<QDBusMessage> { co_return co_await waiting; }(pending));
}

void ShortcutRunnerTest::matchOverTheBus()
{
    const QDBusMessage exact = call(u"Match"_s, {u"show my quillmote inbox"_s});
    QCOMPARE(exact.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(exact.signature(), u"a(sssida{sv})"_s);
    const RemoteMatches matches = qdbus_cast<RemoteMatches>(exact.arguments().value(0));
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches.first().id, u"ListInboxIntent"_s);
    QCOMPARE(matches.first().text, u"查看收件箱"_s);
    QCOMPARE(matches.first().iconName, u"mail-folder-inbox"_s);
    QCOMPARE(matches.first().type, ShortcutRunner::exactMatchType);
    QCOMPARE(matches.first().relevance, 1.0);
    QCOMPARE(matches.first().properties.value(u"subtext"_s).toString(), u"Show my Quillmote inbox"_s);
    // An empty list of action ids: no buttons beside the match.
    QCOMPARE(matches.first().properties.value(u"actions"_s).toStringList(), QStringList());

    const RemoteMatches chinese =
        qdbus_cast<RemoteMatches>(call(u"Match"_s, {u"查看 Quillmote 收件箱"_s}).arguments().value(0));
    QCOMPARE(chinese.size(), 1);
    QCOMPARE(chinese.first().id, u"ListInboxIntent"_s);
    QCOMPARE(chinese.first().properties.value(u"subtext"_s).toString(), u"查看 Quillmote 收件箱"_s);

    const RemoteMatches beginning = qdbus_cast<RemoteMatches>(call(u"Match"_s, {u"查看"_s}).arguments().value(0));
    QCOMPARE(beginning.size(), 2);
    QCOMPARE(beginning.at(1).id, u"ContactsIntent"_s);
    QCOMPARE(beginning.at(1).text, u"联系人状态"_s);
    QCOMPARE(beginning.at(1).type, ShortcutRunner::possibleMatchType);
    QCOMPARE(beginning.at(1).relevance, 0.7);

    const QDBusMessage actions = call(u"Actions"_s, {});
    QCOMPARE(actions.signature(), u"a(sss)"_s);
    QVERIFY(qdbus_cast<RemoteActions>(actions.arguments().value(0)).isEmpty());
}

void ShortcutRunnerTest::runAsksEachParameterThenRunsTheActionThroughTheHost()
{
    m_prompter->answers = {{u"friend"_s, FriendEntity{u"alice"_s}}, {u"text"_s, u" hi "_s}};
    m_confirmer->hold = true;
    ScopedLogCapture log;

    // The launcher has its answer while the user still decides.
    QCOMPARE(run(u"SendMessageIntent"_s).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!m_confirmer->asked.isEmpty());
    QCOMPARE(m_prompter->asked,
             (QList<ScriptedPrompter::Ask>{{u"发送消息"_s, u"friend"_s, u"好友"_s, {u"alice"_s, u"bob"_s}},
                                           {u"发送消息"_s, u"text"_s, u"内容"_s, {}}}));
    QCOMPARE(m_confirmer->asked.first().first, ConfirmationActionName::send);
    QCOMPARE(m_confirmer->asked.first().second, u"确认给 @alice 发送： hi "_s);
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{u"friends"_s, u"--json"_s})});

    m_confirmer->release();
    QTRY_VERIFY(ended());
    QCOMPARE(m_prompter->results, QStringList{u"已发送给 @alice。"_s});
    QCOMPARE(m_prompter->failures, QStringList());
    QCOMPARE(m_tool.runs().last(), (QStringList{u"send"_s, u"alice"_s, u" hi "_s, u"--json"_s, u"--yes"_s}));
    QVERIFY(log->contains(u"intents"_s, LogLevel::Info, u"shortcuts: running SendMessageIntent"_s));
    QVERIFY(log->contains(u"intents"_s, LogLevel::Info, u"SendMessageIntent: sent to @alice"_s));
}

void ShortcutRunnerTest::runWithoutParametersGoesStraightToTheAction()
{
    QCOMPARE(run(u"ListInboxIntent"_s).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(ended());
    QCOMPARE(m_prompter->results, QStringList{u"收件箱有 1 条消息。"_s});
    QVERIFY(m_prompter->asked.isEmpty());
    QVERIFY(m_confirmer->asked.isEmpty());
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{u"inbox"_s, u"--once"_s, u"--json"_s})});
}

void ShortcutRunnerTest::cancellingAParameterEndsTheRun()
{
    m_prompter->answers = {{u"friend"_s, FriendEntity{u"bob"_s}}};
    ScopedLogCapture log;

    QCOMPARE(run(u"SendMessageIntent"_s).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_prompter->asked.size(), 2);
    QVERIFY(log->contains(u"intents"_s, LogLevel::Info, u"shortcuts: SendMessageIntent cancelled at text"_s));
    QVERIFY(m_confirmer->asked.isEmpty());
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{u"friends"_s, u"--json"_s})});
    QVERIFY(!ended());
}

void ShortcutRunnerTest::declinedConfirmationRunsNothing()
{
    m_prompter->answers = {{u"friend"_s, FriendEntity{u"alice"_s}}, {u"text"_s, u"hi"_s}};
    m_confirmer->answer = false;

    QCOMPARE(run(u"SendMessageIntent"_s).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!m_confirmer->asked.isEmpty());
    // The decline ends the run in the same step as the answer: nothing is shown, the tool only listed the
    // friends.
    QVERIFY(!ended());
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{u"friends"_s, u"--json"_s})});
}

void ShortcutRunnerTest::failingToolIsShown()
{
    m_tool.setScenario(R"({"friends": {"stderr": "offline\n", "exit": 1},
                           "send": {"stderr": "\n relay unreachable \n", "exit": 1}})");
    m_prompter->answers = {{u"friend"_s, FriendEntity{u"carol"_s}}, {u"text"_s, u"hi"_s}};

    QCOMPARE(run(u"SendMessageIntent"_s).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(ended());
    // A failing friends list only leaves the choice without suggestions.
    QCOMPARE(m_prompter->asked.first().suggestions, QStringList());
    QCOMPARE(m_prompter->failures, QStringList{u"relay unreachable"_s});
    QCOMPARE(m_prompter->results, QStringList());
}

void ShortcutRunnerTest::onlyShortcutsRun_data()
{
    QTest::addColumn<QString>("matchId");
    QTest::newRow("an action without a shortcut") << u"WhoamiIntent"_s;
    QTest::newRow("no action") << u"Nothing"_s;
}

void ShortcutRunnerTest::onlyShortcutsRun()
{
    QFETCH(QString, matchId);
    ScopedLogCapture log;

    QCOMPARE(run(matchId).type(), QDBusMessage::ReplyMessage);
    QVERIFY(log->contains(u"intents"_s, LogLevel::Error, u"shortcuts: no shortcut "_s + matchId));
    QVERIFY(m_prompter->asked.isEmpty());
    QVERIFY(m_tool.runs().isEmpty());
    QVERIFY(qdbus_cast<RemoteMatches>(call(u"Match"_s, {u"我是谁"_s}).arguments().value(0)).isEmpty());
}

void ShortcutRunnerTest::pluginFileIsInstalledForThisRunner()
{
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DESTDIR"_s, destination.path());
    install.setProcessEnvironment(environment);
    install.start(qEnvironmentVariable("QUILLMOTE_CMAKE"),
                  {u"--install"_s, qEnvironmentVariable("QUILLMOTE_BUILD_DIR"), u"--prefix"_s, u"/usr"_s});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    QFile plugin(destination.filePath(u"usr/share/krunner/dbusplugins/com.quillmote.Notifier.runner.desktop"_s));
    QVERIFY(plugin.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    for (const QString &line : QString::fromUtf8(plugin.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    QCOMPARE(keys.value(u"X-Plasma-API"_s), u"DBus"_s);
    QCOMPARE(keys.value(u"X-Plasma-DBusRunner-Service"_s), QLatin1String(ApplicationService::serviceName));
    QCOMPARE(keys.value(u"X-Plasma-DBusRunner-Path"_s), QLatin1String(ShortcutRunner::objectPath));
    QCOMPARE(keys.value(u"X-KDE-PluginInfo-Version"_s), QStringLiteral(QUILLMOTE_VERSION));
}

QTEST_GUILESS_MAIN(ShortcutRunnerTest)
#include "tst_shortcut_runner.moc"
