// The command-line front against the built notifier on a private bus and display: listing, a run that the
// user confirms in the host's dialog, a failing run, an unknown action and no running instance.
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

struct FrontResult {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Output lines of a desktop tool run to its end; empty when it fails.
QStringList desktopTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The host's confirmation dialog, once it is on screen.
QString confirmationWindow()
{
    QStringList windows;
    waitUntil(
        [&windows] {
            windows = desktopTool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Quillmote$"_qs});
            return !windows.isEmpty();
        },
        15s);
    return windows.value(0);
}

} // namespace

class ActionCliE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void noInstanceRunning();
    void listsTheActions();
    void unknownAction();
    void runConfirmedInTheDialog();
    void runThatFails();
    void runDeclinedInTheDialog();
    void notifierQuitsDuringARun();

private:
    void startNotifier();
    void setScenario(const QByteArray &scenario);
    QList<QJsonArray> runs() const;
    FrontResult front(const QStringList &arguments) const;
    // Starts the front, answers the confirmation dialog with `key`, and waits for the front to end.
    FrontResult frontConfirmingWith(const QString &key, const QStringList &arguments) const;

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QProcess m_notifier;
    QString m_notifierLog;
};

void ActionCliE2eTest::initTestCase()
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
        QSKIP("xdotool is needed to answer the confirmation dialog");
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(u"QUILLMOTE_HOME"_qs, m_dir.path());
    m_environment.insert(u"QUILLMOTE_BIN"_qs, TestSupport::fixture(u"quillmote"_qs));
    m_environment.insert(u"QUILLMOTE_STANDIN_SCENARIO"_qs, m_dir.filePath(u"scenario.json"_qs));
    m_environment.insert(u"QUILLMOTE_STANDIN_RECORD"_qs, m_dir.filePath(u"runs.jsonl"_qs));
    setScenario("{}");
}

void ActionCliE2eTest::cleanupTestCase()
{
    if (m_notifier.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_notifier.processId()), SIGTERM);
    if (!m_notifier.waitForFinished(10000))
        m_notifier.kill();
}

void ActionCliE2eTest::startNotifier()
{
    if (m_notifier.state() != QProcess::NotRunning)
        return;
    m_notifier.setProcessEnvironment(m_environment);
    connect(&m_notifier, &QProcess::readyReadStandardError, this,
            [this] { m_notifierLog += QString::fromUtf8(m_notifier.readAllStandardError()); });
    m_notifier.start(TestSupport::notifierBinary(), {});
    QVERIFY(m_notifier.waitForStarted());
    QVERIFY(waitUntil([this] { return m_notifierLog.contains(u"launched (menu-bar accessory)"_qs); }, 15s));
}

void ActionCliE2eTest::setScenario(const QByteArray &scenario)
{
    QFile file(m_environment.value(u"QUILLMOTE_STANDIN_SCENARIO"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(scenario);
    QFile::remove(m_environment.value(u"QUILLMOTE_STANDIN_RECORD"_qs));
}

QList<QJsonArray> ActionCliE2eTest::runs() const
{
    QList<QJsonArray> runs;
    QFile file(m_environment.value(u"QUILLMOTE_STANDIN_RECORD"_qs));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                runs.append(QJsonDocument::fromJson(line).array());
        }
    }
    return runs;
}

FrontResult ActionCliE2eTest::front(const QStringList &arguments) const
{
    return frontConfirmingWith(QString(), arguments);
}

FrontResult ActionCliE2eTest::frontConfirmingWith(const QString &key, const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(TestSupport::notifierBinary(), QStringList{u"action"_qs} + arguments);
    if (!process.waitForStarted())
        return {};
    if (!key.isEmpty()) {
        const QString window = confirmationWindow();
        if (window.isEmpty())
            return {};
        desktopTool({u"windowfocus"_qs, u"--sync"_qs, window});
        desktopTool({u"key"_qs, u"--clearmodifiers"_qs, key});
    }
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void ActionCliE2eTest::noInstanceRunning()
{
    QVERIFY(m_notifier.state() == QProcess::NotRunning);
    const FrontResult result = front({u"list"_qs});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.standardOutput, QString());
    QCOMPARE(result.standardError, u"Quillmote Notifier 没有在运行。\n"_qs);
}

void ActionCliE2eTest::listsTheActions()
{
    startNotifier();
    const FrontResult result = front({u"list"_qs});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.standardOutput.startsWith(u"SendMessageIntent\t发送消息\tfriend:FriendEntity text:string\n"_qs),
             qPrintable(result.standardOutput));
    for (const QString &line : result.standardOutput.split(u'\n', Qt::SkipEmptyParts))
        QCOMPARE(line.count(u'\t'), 2);
}

void ActionCliE2eTest::unknownAction()
{
    startNotifier();
    const FrontResult result = front({u"run"_qs, u"NoSuchIntent"_qs});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.standardError, u"未知的动作：NoSuchIntent\n"_qs);
    QVERIFY(runs().isEmpty());
}

void ActionCliE2eTest::runConfirmedInTheDialog()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    // Return presses the dialog's default button, "发送".
    const FrontResult result =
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
    const FrontResult result =
        frontConfirmingWith(u"Return"_qs, {u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi"_qs});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.standardOutput, QString());
    QCOMPARE(result.standardError, u"friend is offline\n"_qs);
}

void ActionCliE2eTest::runDeclinedInTheDialog()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    const FrontResult result =
        frontConfirmingWith(u"Escape"_qs, {u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi"_qs});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.standardError, u"已取消。\n"_qs);
    QVERIFY(runs().isEmpty());
}

void ActionCliE2eTest::notifierQuitsDuringARun()
{
    startNotifier();
    setScenario(R"({"send": {"stdout": "sent\n"}})");
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(TestSupport::notifierBinary(),
                  {u"action"_qs, u"run"_qs, u"SendMessageIntent"_qs, u"friend=bob"_qs, u"text=hi"_qs});
    QVERIFY(!confirmationWindow().isEmpty());
    ::kill(static_cast<pid_t>(m_notifier.processId()), SIGTERM);
    QVERIFY(m_notifier.waitForFinished(10000));
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), u"Quillmote Notifier 在回答前退出了。\n"_qs);
    QVERIFY(runs().isEmpty());
}

QTEST_GUILESS_MAIN(ActionCliE2eTest)
#include "tst_action_cli_e2e.moc"
