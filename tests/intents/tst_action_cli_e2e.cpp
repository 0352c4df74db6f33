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
    return DesktopProbe::run(u"xdotool"_qs, arguments);
}

// The host's confirmation dialog, once it is on screen.
QString confirmationWindow()
{
    QStringList windows;
    (void)QTest::qWaitFor(
        [&windows] {
            windows = desktopTool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Quillmote$"_qs});
            return !windows.isEmpty();
        },
        15000);
    return windows.value(0);
}

} // namespace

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

    QTemporaryDir m_dir;
    NotifierProcess m_notifier;
};

void ActionCliE2eTest::initTestCase()
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
        QSKIP("xdotool is needed to answer the confirmation dialog");
    m_notifier.environment().insert(u"QUILLMOTE_BIN"_qs, TestSupport::fixture(u"quillmote"_qs));
    m_notifier.environment().insert(u"QUILLMOTE_STANDIN_SCENARIO"_qs, m_dir.filePath(u"scenario.json"_qs));
    m_notifier.environment().insert(u"QUILLMOTE_STANDIN_RECORD"_qs, m_dir.filePath(u"runs.jsonl"_qs));
    setScenario("{}");
}

void ActionCliE2eTest::startNotifier()
{
    if (!m_notifier.isRunning())
        QVERIFY(m_notifier.launch());
}

void ActionCliE2eTest::setScenario(const QByteArray &scenario)
{
    QFile file(m_notifier.environment().value(u"QUILLMOTE_STANDIN_SCENARIO"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(scenario);
    QFile::remove(m_notifier.environment().value(u"QUILLMOTE_STANDIN_RECORD"_qs));
}

QList<QJsonArray> ActionCliE2eTest::runs() const
{
    QList<QJsonArray> runs;
    QFile file(m_notifier.environment().value(u"QUILLMOTE_STANDIN_RECORD"_qs));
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
    return frontConfirmingWith(QString(), arguments);
}

NotifierExit ActionCliE2eTest::frontConfirmingWith(const QString &key, const QStringList &arguments)
{
    NotifierProcess process(m_notifier.environment());
    if (!process.start(QStringList{u"action"_qs} + arguments))
        return {};
    if (!key.isEmpty()) {
        const QString window = confirmationWindow();
        if (window.isEmpty())
            return {};
        desktopTool({u"windowfocus"_qs, u"--sync"_qs, window});
        desktopTool({u"key"_qs, u"--clearmodifiers"_qs, key});
    }
    return process.finish(30000);
}

void ActionCliE2eTest::noInstanceRunning()
{
    QVERIFY(!m_notifier.isRunning());
    const NotifierExit result = front({u"list"_qs});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.standardOutput, QString());
    QCOMPARE(result.standardError, u"Quillmote Notifier 没有在运行。\n"_qs);
}

void ActionCliE2eTest::listsTheActions()
{
    startNotifier();
    const NotifierExit result = front({u"list"_qs});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.standardOutput.startsWith(u"SendMessageIntent\t发送消息\tfriend:FriendEntity text:string\n"_qs),
             qPrintable(result.standardOutput));
    for (const QString &line : result.standardOutput.split(u'\n', Qt::SkipEmptyParts))
        QCOMPARE(line.count(u'\t'), 2);
}

void ActionCliE2eTest::unknownAction()
{
    startNotifier();
    const NotifierExit result = front({u"run"_qs, u"NoSuchIntent"_qs});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.standardError, u"未知的动作：NoSuchIntent\n"_qs);
    QVERIFY(runs().isEmpty());
}

void ActionCliE2eTest::runConfirmedInTheDialog()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    // Return presses the dialog's default button, "发送".
    const NotifierExit result =
        frontConfirmingWith(u"Return"_qs, {u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi=there"_qs});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.standardOutput, u"已发送给 @bob。\n"_qs);
    QCOMPARE(result.standardError, QString());
    QCOMPARE(runs(), QList<QJsonArray>({QJsonArray{u"send"_qs, u"bob"_qs, u"hi=there"_qs, u"--json"_qs, u"--yes"_qs}}));
}

void ActionCliE2eTest::runThatFails()
{
    startNotifier();
    setScenario(R"({"send": {"stderr": "friend is offline\n", "exit": 1}})");
    const NotifierExit result =
        frontConfirmingWith(u"Return"_qs, {u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi"_qs});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.standardOutput, QString());
    QCOMPARE(result.standardError, u"friend is offline\n"_qs);
}

void ActionCliE2eTest::runDeclinedInTheDialog()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    const NotifierExit result =
        frontConfirmingWith(u"Escape"_qs, {u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi"_qs});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.standardError, u"已取消。\n"_qs);
    QVERIFY(runs().isEmpty());
}

void ActionCliE2eTest::confirmationEndsWithItsCaller()
{
    startNotifier();
    setScenario(R"({"block": {"stdout": "{}\n"}})");
    NotifierProcess process(m_notifier.environment());
    QVERIFY(process.start({u"action"_qs, u"run"_qs, u"BlockIntent"_qs, u"peer=eve"_qs}));
    const QString window = confirmationWindow();
    QVERIFY(!window.isEmpty());
    QVERIFY(process.stop(SIGINT).ended);
    // The dialog closes as declined: no later Return can run the action.
    QTRY_VERIFY_WITH_TIMEOUT(
        desktopTool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Quillmote$"_qs}).isEmpty(), 10000);
    QVERIFY(runs().isEmpty());
    // The instance serves the next caller as before.
    QCOMPARE(front({u"list"_qs}).exitCode, 0);
}

void ActionCliE2eTest::notifierQuitsDuringARun()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    NotifierProcess process(m_notifier.environment());
    QVERIFY(process.start({u"action"_qs, u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi"_qs}));
    QVERIFY(!confirmationWindow().isEmpty());
    QVERIFY(m_notifier.stop().ended);
    const NotifierExit ended = process.finish(10000);
    QVERIFY(ended.ended);
    QCOMPARE(ended.exitCode, 2);
    QCOMPARE(ended.standardError, u"Quillmote Notifier 在回答前退出了。\n"_qs);
    QVERIFY(runs().isEmpty());
}

QTEST_GUILESS_MAIN(ActionCliE2eTest)
#include "tst_action_cli_e2e.moc"
