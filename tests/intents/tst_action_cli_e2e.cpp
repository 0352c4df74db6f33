// The command-line front against the built notifier on a private bus and display: listing, a run that the
// user confirms in the host's dialog, a failing run, an unknown action and no running instance.
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Output lines of xdotool run to its end; empty when it fails.
QStringList desktopTool(const QStringList &arguments)
{
    return DesktopProbe::run(QStringLiteral("xdotool"), arguments);
}

// The host's confirmation dialog, once it is on screen.
QString confirmationWindow()
{
    // Filled by reference on each poll, so the result of the last search outlives the wait.
    QStringList windows;
    (void)QTest::qWaitFor(
        [&windows] {
            // The anchors demand the whole title, so a window whose title merely contains the word
            // does not match.
            windows = desktopTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Quillmote$")});
            return !windows.isEmpty();
        },
        15000);
    // After a timeout the list is empty and value(0) gives an empty string, which the callers test
    // for.
    return windows.value(0);
}

} // namespace

// The tests share one notifier, one scenario file and one record, and Qt Test runs them in the
// order declared. The first needs the notifier not yet started, the middle ones start it on demand
// and leave it running, and the last ends it. A test that looks at runs() after an earlier run has
// to call setScenario first, since that clears the record.
class ActionCliE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void noInstanceRunning();
    void listsTheActions();
    void unknownAction();
    void runConfirmedInTheDialog();
    void runThatFails();
    void runDeclinedInTheDialog();
    void confirmationEndsWithItsCaller();
    // Last: the notifier it ends is not started again.
    void notifierQuitsDuringARun();

private:
    void startNotifier();
    void setScenario(const QByteArray &scenario);
    QList<QJsonArray> runs() const;
    NotifierExit front(const QStringList &arguments);
    // Starts the front, answers the confirmation dialog with `key`, and waits for the front to end.
    NotifierExit frontConfirmingWith(const QString &key, const QStringList &arguments);

    // Declared before the notifier and so destroyed after it; the scenario and the record live
    // here.
    QTemporaryDir m_dir;
    NotifierProcess m_notifier;
};

void ActionCliE2eTest::initTestCase()
{
    // A skip in initTestCase skips every test of the class.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is needed to answer the confirmation dialog");
    // A process receives its environment when it starts, so these are set before the first launch.
    // The paths then stay fixed, and tests change only the contents of the files.
    m_notifier.environment().insert(QStringLiteral("QUILLMOTE_BIN"), TestSupport::fixture(QStringLiteral("quillmote")));
    m_notifier.environment().insert(QStringLiteral("QUILLMOTE_STANDIN_SCENARIO"),
                                    m_dir.filePath(QStringLiteral("scenario.json")));
    m_notifier.environment().insert(QStringLiteral("QUILLMOTE_STANDIN_RECORD"),
                                    m_dir.filePath(QStringLiteral("runs.jsonl")));
    setScenario("{}");
}

void ActionCliE2eTest::startNotifier()
{
    // An instance left by an earlier test is used again; a test run on its own gets a fresh one.
    if (!m_notifier.isRunning())
        QVERIFY(m_notifier.launch());
}

// Replaces the whole scenario and removes the record, so runs() then tells only of what follows.
// Call it before starting the action.
void ActionCliE2eTest::setScenario(const QByteArray &scenario)
{
    QFile file(m_notifier.environment().value(QStringLiteral("QUILLMOTE_STANDIN_SCENARIO")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(scenario);
    QFile::remove(m_notifier.environment().value(QStringLiteral("QUILLMOTE_STANDIN_RECORD")));
}

// Each line of the record is the JSON array of one run's arguments. The piece after the last
// newline is empty and is skipped. A missing file gives an empty list, which is how the tests see
// that the tool was not run.
QList<QJsonArray> ActionCliE2eTest::runs() const
{
    QList<QJsonArray> runs;
    QFile file(m_notifier.environment().value(QStringLiteral("QUILLMOTE_STANDIN_RECORD")));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                runs.append(QJsonDocument::fromJson(line).array());
        }
    }
    return runs;
}

NotifierExit ActionCliE2eTest::front(const QStringList &arguments)
{
    // An empty key means that no dialog is waited for or answered.
    return frontConfirmingWith(QString(), arguments);
}

NotifierExit ActionCliE2eTest::frontConfirmingWith(const QString &key, const QStringList &arguments)
{
    NotifierProcess process(m_notifier.environment());
    if (!process.start(QStringList{QStringLiteral("action")} + arguments))
        return {};
    if (!key.isEmpty()) {
        const QString window = confirmationWindow();
        if (window.isEmpty())
            return {};
        // The key goes to whichever window has the focus, so the dialog gets it first, and --sync
        // waits until it has it.
        desktopTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        desktopTool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
    }
    return process.finish(30000);
}

void ActionCliE2eTest::noInstanceRunning()
{
    QVERIFY(!m_notifier.isRunning());
    const NotifierExit result = front({QStringLiteral("list")});
    // Across these tests 0 stands for success, 1 for an action that failed or was declined, and 2
    // for an unknown action or an instance that is absent or goes away.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.standardOutput, QString());
    QCOMPARE(result.standardError, QStringLiteral("Quillmote Notifier 没有在运行。\n"));
}

void ActionCliE2eTest::listsTheActions()
{
    startNotifier();
    const NotifierExit result = front({QStringLiteral("list")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.standardOutput.startsWith(
                 QStringLiteral("SendMessageIntent\t发送消息\tfriend:FriendEntity text:string\n")),
             qPrintable(result.standardOutput));
    // Two tabs separate the three fields: type, title and parameters.
    for (const QString &line : result.standardOutput.split(u'\n', Qt::SkipEmptyParts))
        QCOMPARE(line.count(u'\t'), 2);
}

void ActionCliE2eTest::unknownAction()
{
    startNotifier();
    const NotifierExit result = front({QStringLiteral("run"), QStringLiteral("NoSuchIntent")});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.standardError, QStringLiteral("未知的动作：NoSuchIntent\n"));
    // No scenario is set here: the record is empty because initTestCase cleared it and the tests
    // before this one run no action.
    QVERIFY(runs().isEmpty());
}

void ActionCliE2eTest::runConfirmedInTheDialog()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    // Return presses the dialog's default button, "发送".
    const NotifierExit result =
        frontConfirmingWith(QStringLiteral("Return"), {QStringLiteral("run"), QStringLiteral("SendMessageIntent"),
                                                       QStringLiteral("friend=bob"), QStringLiteral("text=hi=there")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.standardOutput, QStringLiteral("已发送给 @bob。\n"));
    QCOMPARE(result.standardError, QString());
    // The tool ran exactly once. The argument text=hi=there was split at its first equals sign
    // only, so the message keeps the second one.
    QCOMPARE(runs(),
             QList<QJsonArray>({QJsonArray{QStringLiteral("send"), QStringLiteral("bob"), QStringLiteral("hi=there"),
                                           QStringLiteral("--json"), QStringLiteral("--yes")}}));
}

void ActionCliE2eTest::runThatFails()
{
    startNotifier();
    setScenario(R"({"send": {"stderr": "friend is offline\n", "exit": 1}})");
    const NotifierExit result =
        frontConfirmingWith(QStringLiteral("Return"), {QStringLiteral("run"), QStringLiteral("SendMessageIntent"),
                                                       QStringLiteral("friend=bob"), QStringLiteral("text=hi")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.standardOutput, QString());
    QCOMPARE(result.standardError, QStringLiteral("friend is offline\n"));
}

void ActionCliE2eTest::runDeclinedInTheDialog()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    const NotifierExit result =
        frontConfirmingWith(QStringLiteral("Escape"), {QStringLiteral("run"), QStringLiteral("SendMessageIntent"),
                                                       QStringLiteral("friend=bob"), QStringLiteral("text=hi")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.standardError, QStringLiteral("已取消。\n"));
    // The scenario would have let the send succeed, so an empty record shows that declining stops
    // the action before the tool starts.
    QVERIFY(runs().isEmpty());
}

void ActionCliE2eTest::confirmationEndsWithItsCaller()
{
    startNotifier();
    setScenario(R"({"block": {"stdout": "{}\n"}})");
    NotifierProcess process(m_notifier.environment());
    QVERIFY(process.start(
        {QStringLiteral("action"), QStringLiteral("run"), QStringLiteral("BlockIntent"), QStringLiteral("peer=eve")}));
    // Wait for the dialog before the interrupt, so that the front ends while the question is open
    // and not before it was asked.
    const QString window = confirmationWindow();
    QVERIFY(!window.isEmpty());
    QVERIFY(process.stop(SIGINT).ended);
    // The dialog closes as declined: no later Return can run the action.
    QTRY_VERIFY_WITH_TIMEOUT(desktopTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"), QStringLiteral("^Quillmote$")})
                                 .isEmpty(),
                             10000);
    QVERIFY(runs().isEmpty());
    // The instance serves the next caller as before.
    QCOMPARE(front({QStringLiteral("list")}).exitCode, 0);
}

void ActionCliE2eTest::notifierQuitsDuringARun()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    // The front is driven by hand here because the notifier must be stopped between its start and
    // its end.
    NotifierProcess process(m_notifier.environment());
    QVERIFY(process.start({QStringLiteral("action"), QStringLiteral("run"), QStringLiteral("SendMessageIntent"),
                           QStringLiteral("friend=bob"), QStringLiteral("text=hi")}));
    QVERIFY(!confirmationWindow().isEmpty());
    // The question is still unanswered at this point. The front has to notice the loss of the
    // instance by itself and end within the 10 seconds below.
    QVERIFY(m_notifier.stop().ended);
    const NotifierExit ended = process.finish(10000);
    QVERIFY(ended.ended);
    QCOMPARE(ended.exitCode, 2);
    QCOMPARE(ended.standardError, QStringLiteral("Quillmote Notifier 在回答前退出了。\n"));
    QVERIFY(runs().isEmpty());
}

QTEST_GUILESS_MAIN(ActionCliE2eTest)
#include "tst_action_cli_e2e.moc"
