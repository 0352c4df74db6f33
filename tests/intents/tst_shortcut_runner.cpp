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

namespace {

// Answers each parameter by its name as the test says (no answer: the user cancels) and keeps what it
// was asked and shown.
class ScriptedPrompter final : public ShortcutPrompter {
public:
    // One question as it was put. Suggestions are kept as friend ids alone, and the defaulted
    // comparison lets QCOMPARE check whole lists of questions.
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
        // Kept before the answer is looked up, so a question that the user cancels is in the list
        // as well.
        asked.append({actionTitle, parameter.name, parameter.title, ids});
        // constFind tells a parameter without an answer from one answered with an empty value; the
        // first becomes nullopt, the cancellation.
        const auto answer = answers.constFind(parameter.name);
        co_return answer == answers.cend() ? std::nullopt : std::optional<ParameterValue>(*answer);
    }
    void showResult(QString dialog) override { results.append(dialog); }
    void showFailure(QString text) override { failures.append(text); }
};

// QCOMPARE finds this through the namespace of Ask, so it has to stay in the same one, and frees
// the returned array itself. A question prints as: 发送消息 / friend (好友) [alice,bob].
char *toString(const ScriptedPrompter::Ask &ask)
{
    return QTest::toString(ask.actionTitle + QStringLiteral(" / ") + ask.parameter + QStringLiteral(" (") + ask.title +
                           QStringLiteral(") [") + ask.suggestions.join(u',') + u']');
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
    // Sends one method call to the runner and returns its reply or error message.
    QDBusMessage call(const QString &method, const QVariantList &arguments);
    // Run(type, "") and the launcher's reply, which comes before the action has ended.
    QDBusMessage run(const QString &type) { return call(QStringLiteral("Run"), {type, QString()}); }
    // True once something was shown to the user. A cancelled or declined run shows nothing and
    // leaves this false, so it cannot be used to wait for those.
    bool ended() const { return !m_prompter->results.isEmpty() || !m_prompter->failures.isEmpty(); }

    ToolStandIn m_tool;
    std::shared_ptr<ScriptedConfirmer> m_confirmer = std::make_shared<ScriptedConfirmer>();
    std::shared_ptr<ScriptedPrompter> m_prompter = std::make_shared<ScriptedPrompter>();
    ActionHost m_host{IntentEnvironment{m_confirmer, BiometricGate(), CLIRunner()}};
    ShortcutRunner m_runner{m_host, m_prompter};
    // A connection with a name of its own is separate from sessionBus(), so the calls really cross
    // the bus.
    QDBusConnection m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("launcher"));
};

void ShortcutRunnerTest::initTestCase()
{
    QVERIFY(m_client.isConnected());
    QVERIFY(m_runner.registerOn(QDBusConnection::sessionBus()));
}

void ShortcutRunnerTest::init()
{
    // The answers of the tool by subcommand: two friends, a send that succeeds and an inbox with
    // one message. Whatever else is run gets the "*" answer and fails with exit code 64, so an
    // unplanned run does not pass for a success.
    m_tool.setScenario(R"({
        "friends": {"stdout": "{\"friends\":[\"alice\",\"bob\"]}\n"},
        "send": {"stdout": "{\"ok\":true}\n"},
        "inbox": {"stdout": "[{\"sender\":{\"handle\":\"bob\"},\"message\":{\"id\":\"m1\"}}]\n"},
        "*": {"stderr": "not scripted\n", "exit": 64}})");
    // The host and the runner share these objects, so they are reset in place; a new object in the
    // pointer would not reach them.
    m_confirmer->answer = true;
    m_confirmer->hold = false;
    m_confirmer->asked.clear();
    *m_prompter = ScriptedPrompter();
}

QDBusMessage ShortcutRunnerTest::call(const QString &method, const QVariantList &arguments)
{
    // Addressed to the unique name of the connection the runner is registered on, so the test does
    // not have to own a service name.
    QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                          QLatin1String(ShortcutRunner::objectPath),
                                                          QStringLiteral("org.kde.krunner1"), method);
    message.setArguments(arguments);
    // The largest int means no timeout for a D-Bus call. The call is asynchronous because the
    // runner lives in this same thread: blocking here would keep it from answering.
    const QDBusPendingCall pending = m_client.asyncCall(message, std::numeric_limits<int>::max());
    // waitFor takes a task, so a small coroutine awaits the reply while the event loop runs. The
    // pending call is passed as an argument, which the coroutine keeps a copy of, unlike a
    // capture, which lives in the lambda.
    return QCoro::waitFor(
        [](QDBusPendingCall waiting) -> QCoro::Task<QDBusMessage> { co_return co_await waiting; }(pending));
}

void ShortcutRunnerTest::matchOverTheBus()
{
    // Written in lower case, while the phrase in the subtext below has capitals: case does not
    // count for an exact match.
    const QDBusMessage exact = call(QStringLiteral("Match"), {QStringLiteral("show my quillmote inbox")});
    QCOMPARE(exact.type(), QDBusMessage::ReplyMessage);
    // An array of matches, each with id, text, icon name, type, relevance and a map of properties,
    // in that order. The launcher reads them by position.
    QCOMPARE(exact.signature(), QStringLiteral("a(sssida{sv})"));
    const RemoteMatches matches = qdbus_cast<RemoteMatches>(exact.arguments().value(0));
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches.first().id, QStringLiteral("ListInboxIntent"));
    QCOMPARE(matches.first().text, QStringLiteral("查看收件箱"));
    QCOMPARE(matches.first().iconName, QStringLiteral("mail-folder-inbox"));
    // The numbers of KRunner's own match types: 100 an exact match, 30 a possible one (70 would be a
    // helper match, ranked above other runners' possible matches).
    QCOMPARE(matches.first().type, 100);
    QCOMPARE(matches.first().relevance, 1.0);
    QCOMPARE(matches.first().properties.value(QStringLiteral("subtext")).toString(),
             QStringLiteral("Show my Quillmote inbox"));
    // An empty list of action ids: no buttons beside the match.
    QCOMPARE(matches.first().properties.value(QStringLiteral("actions")).toStringList(), QStringList());

    const RemoteMatches chinese = qdbus_cast<RemoteMatches>(
        call(QStringLiteral("Match"), {QStringLiteral("查看 Quillmote 收件箱")}).arguments().value(0));
    QCOMPARE(chinese.size(), 1);
    QCOMPARE(chinese.first().id, QStringLiteral("ListInboxIntent"));
    // The subtext is the phrase that matched, so it follows the language of the query; the id is
    // the same as for the English one.
    QCOMPARE(chinese.first().properties.value(QStringLiteral("subtext")).toString(),
             QStringLiteral("查看 Quillmote 收件箱"));

    const RemoteMatches beginning =
        qdbus_cast<RemoteMatches>(call(QStringLiteral("Match"), {QStringLiteral("查看")}).arguments().value(0));
    // The beginning of a phrase is enough for a possible match, so two shortcuts answer. The
    // second one's text does not contain 查看, which shows that more than the displayed text is
    // searched.
    QCOMPARE(beginning.size(), 2);
    QCOMPARE(beginning.at(1).id, QStringLiteral("ContactsIntent"));
    QCOMPARE(beginning.at(1).text, QStringLiteral("联系人状态"));
    QCOMPARE(beginning.at(1).type, 30);
    QCOMPARE(beginning.at(1).relevance, 0.7);

    const QDBusMessage actions = call(QStringLiteral("Actions"), {});
    // Even an empty list has to carry its element type, or the launcher could not read the reply.
    QCOMPARE(actions.signature(), QStringLiteral("a(sss)"));
    QVERIFY(qdbus_cast<RemoteActions>(actions.arguments().value(0)).isEmpty());
}

void ShortcutRunnerTest::runAsksEachParameterThenRunsTheActionThroughTheHost()
{
    // The spaces around the text are deliberate: they must reach both the question and the tool
    // unchanged.
    m_prompter->answers = {{QStringLiteral("friend"), FriendEntity{QStringLiteral("alice")}},
                           {QStringLiteral("text"), QStringLiteral(" hi ")}};
    // Keeps the run waiting at the confirmation, so that the state before the decision can be
    // checked.
    m_confirmer->hold = true;
    ScopedLogCapture log;

    // The launcher has its answer while the user still decides.
    QCOMPARE(run(QStringLiteral("SendMessageIntent")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!m_confirmer->asked.isEmpty());
    // The friend is asked for first, with the two names of the scenario's friends list as
    // suggestions, then the text, which has none.
    QCOMPARE(m_prompter->asked, (QList<ScriptedPrompter::Ask>{
                                    {QStringLiteral("发送消息"),
                                     QStringLiteral("friend"),
                                     QStringLiteral("好友"),
                                     {QStringLiteral("alice"), QStringLiteral("bob")}},
                                    {QStringLiteral("发送消息"), QStringLiteral("text"), QStringLiteral("内容"), {}}}));
    QCOMPARE(m_confirmer->asked.first().first, ConfirmationActionName::send);
    QCOMPARE(m_confirmer->asked.first().second, QStringLiteral("确认给 @alice 发送： hi "));
    // Listing the friends is all the tool has done so far; a send in this list would mean that it
    // ran before the user agreed.
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{QStringLiteral("friends"), QStringLiteral("--json")})});

    // Resumes the waiting confirmation, which then returns the answer true set in init().
    m_confirmer->release();
    QTRY_VERIFY(ended());
    QCOMPARE(m_prompter->results, QStringList{QStringLiteral("已发送给 @alice。")});
    QCOMPARE(m_prompter->failures, QStringList());
    // The text is one argument with its spaces, not trimmed and not split.
    QCOMPARE(m_tool.runs().last(), (QStringList{QStringLiteral("send"), QStringLiteral("alice"), QStringLiteral(" hi "),
                                                QStringLiteral("--json"), QStringLiteral("--yes")}));
    QVERIFY(log->contains(QStringLiteral("intents"), LogLevel::Info,
                          QStringLiteral("shortcuts: running SendMessageIntent")));
    QVERIFY(
        log->contains(QStringLiteral("intents"), LogLevel::Info, QStringLiteral("SendMessageIntent: sent to @alice")));
}

void ShortcutRunnerTest::runWithoutParametersGoesStraightToTheAction()
{
    QCOMPARE(run(QStringLiteral("ListInboxIntent")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(ended());
    // The count comes from the tool's output: the scenario's inbox array has one element.
    QCOMPARE(m_prompter->results, QStringList{QStringLiteral("收件箱有 1 条消息。")});
    QVERIFY(m_prompter->asked.isEmpty());
    QVERIFY(m_confirmer->asked.isEmpty());
    // No friends list was fetched, since there is no parameter to suggest friends for.
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{QStringLiteral("inbox"), QStringLiteral("--once"),
                                                            QStringLiteral("--json")})});
}

void ShortcutRunnerTest::cancellingAParameterEndsTheRun()
{
    // There is no answer for "text", so the prompter returns nullopt at the second question.
    m_prompter->answers = {{QStringLiteral("friend"), FriendEntity{QStringLiteral("bob")}}};
    ScopedLogCapture log;

    QCOMPARE(run(QStringLiteral("SendMessageIntent")).type(), QDBusMessage::ReplyMessage);
    // Waits for the second question because a cancelled run shows nothing to wait for. The
    // prompter answers without suspending, so the cancellation is expected in the log right after.
    QTRY_COMPARE(m_prompter->asked.size(), 2);
    QVERIFY(log->contains(QStringLiteral("intents"), LogLevel::Info,
                          QStringLiteral("shortcuts: SendMessageIntent cancelled at text")));
    QVERIFY(m_confirmer->asked.isEmpty());
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{QStringLiteral("friends"), QStringLiteral("--json")})});
    QVERIFY(!ended());
}

void ShortcutRunnerTest::declinedConfirmationRunsNothing()
{
    m_prompter->answers = {{QStringLiteral("friend"), FriendEntity{QStringLiteral("alice")}},
                           {QStringLiteral("text"), QStringLiteral("hi")}};
    // hold is false from init(), so the refusal comes as soon as the question is asked.
    m_confirmer->answer = false;

    QCOMPARE(run(QStringLiteral("SendMessageIntent")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!m_confirmer->asked.isEmpty());
    // The decline ends the run in the same step as the answer: nothing is shown, the tool only listed the
    // friends.
    QVERIFY(!ended());
    QCOMPARE(m_tool.runs(), QList<QStringList>{(QStringList{QStringLiteral("friends"), QStringLiteral("--json")})});
}

void ShortcutRunnerTest::failingToolIsShown()
{
    // Both subcommands fail. The line breaks and spaces around the send error are there to check
    // that the user sees it trimmed.
    m_tool.setScenario(R"({"friends": {"stderr": "offline\n", "exit": 1},
                           "send": {"stderr": "\n relay unreachable \n", "exit": 1}})");
    // carol is in no friends list here: a friend who was not suggested is still passed on.
    m_prompter->answers = {{QStringLiteral("friend"), FriendEntity{QStringLiteral("carol")}},
                           {QStringLiteral("text"), QStringLiteral("hi")}};

    QCOMPARE(run(QStringLiteral("SendMessageIntent")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(ended());
    // A failing friends list only leaves the choice without suggestions.
    QCOMPARE(m_prompter->asked.first().suggestions, QStringList());
    // From "\n relay unreachable \n" the words alone are shown. The friends error, offline, is not
    // shown at all, since the run went on without the list.
    QCOMPARE(m_prompter->failures, QStringList{QStringLiteral("relay unreachable")});
    QCOMPARE(m_prompter->results, QStringList());
}

void ShortcutRunnerTest::onlyShortcutsRun_data()
{
    QTest::addColumn<QString>("matchId");
    // The host may know an action that is not offered as a shortcut; the runner has to refuse it
    // just like a name that does not exist.
    QTest::newRow("an action without a shortcut") << QStringLiteral("WhoamiIntent");
    QTest::newRow("no action") << QStringLiteral("Nothing");
}

void ShortcutRunnerTest::onlyShortcutsRun()
{
    QFETCH(QString, matchId);
    ScopedLogCapture log;

    // The launcher still gets an ordinary reply; the refusal is in the log alone.
    QCOMPARE(run(matchId).type(), QDBusMessage::ReplyMessage);
    QVERIFY(
        log->contains(QStringLiteral("intents"), LogLevel::Error, QStringLiteral("shortcuts: no shortcut ") + matchId));
    QVERIFY(m_prompter->asked.isEmpty());
    QVERIFY(m_tool.runs().isEmpty());
    // Such an action is not offered by a search either.
    QVERIFY(qdbus_cast<RemoteMatches>(call(QStringLiteral("Match"), {QStringLiteral("我是谁")}).arguments().value(0))
                .isEmpty());
}

void ShortcutRunnerTest::pluginFileIsInstalledForThisRunner()
{
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    QProcess install;
    // Setting an environment replaces the whole inherited one, so it starts from a copy of the
    // current one; CMake would otherwise lose variables such as PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR is put before the install prefix, so /usr/share becomes a folder inside the
    // temporary one and the real /usr is not written to.
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    install.setProcessEnvironment(environment);
    install.start(qEnvironmentVariable("QUILLMOTE_CMAKE"),
                  {QStringLiteral("--install"), qEnvironmentVariable("QUILLMOTE_BUILD_DIR"), QStringLiteral("--prefix"),
                   QStringLiteral("/usr")});
    QVERIFY(install.waitForFinished(60000));
    // On failure the message is what CMake wrote to standard error.
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    QFile plugin(
        destination.filePath(QStringLiteral("usr/share/krunner/dbusplugins/com.quillmote.Notifier.runner.desktop")));
    QVERIFY(plugin.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    for (const QString &line : QString::fromUtf8(plugin.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        // Splits at the first equals sign, so a value may contain others. X-Plasma-API=DBus has it
        // at index 12 and gives the key X-Plasma-API and the value DBus. Group headings and blank
        // lines have none, get -1 and are skipped.
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    QCOMPARE(keys.value(QStringLiteral("X-Plasma-API")), QStringLiteral("DBus"));
    // The launcher calls the service and path written in this file, so they have to equal the
    // constants the program itself uses; a change on one side alone would leave the runner
    // unreachable.
    QCOMPARE(keys.value(QStringLiteral("X-Plasma-DBusRunner-Service")), QLatin1String(ApplicationService::serviceName));
    QCOMPARE(keys.value(QStringLiteral("X-Plasma-DBusRunner-Path")), QLatin1String(ShortcutRunner::objectPath));
    QCOMPARE(keys.value(QStringLiteral("X-KDE-PluginInfo-Version")), QStringLiteral(QUILLMOTE_VERSION));
}

QTEST_GUILESS_MAIN(ShortcutRunnerTest)
#include "tst_shortcut_runner.moc"
