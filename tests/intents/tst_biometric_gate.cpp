// The owner gate against a polkit authority stand-in on a private system bus.
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "intents/BiometricGate.h"
#include "platform/DesktopPlatform.h"
#include "platform/PolkitAuthority.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The policy comes from the source tree, so these tests need no installed copy and check the
// action ids and texts that the repository holds.
QString shippedPolicy()
{
    return TestSupport::sourceDir() + QStringLiteral("/data/com.quillmote.notifier.policy");
}

// The authority stand-in, running until the guard ends.
class Authority {
public:
    Authority(const QString &answer, const QString &policy, const QString &record)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(TestSupport::fixture(QStringLiteral("polkit-authority")),
                        {QStringLiteral("--policy"), policy, QStringLiteral("--answer"), answer,
                         QStringLiteral("--record"), record});
        // Ends the whole test program when nothing arrives within ten seconds or the line is
        // another one: a QVERIFY here would only return from the constructor and let the test go
        // on without an authority.
        if (!m_process.waitForReadyRead(10000) || !m_process.readLine().startsWith("ready"))
            qFatal("the polkit authority stand-in did not start");
    }
    // Waits for the process to be gone, so the next test, which may want another answer or no
    // authority at all, does not meet this one on the shared bus.
    ~Authority()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

} // namespace

class BiometricGateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void settingOffLetsThroughWithoutAsking_data();
    void settingOffLetsThroughWithoutAsking();
    void answers_data();
    void answers();
    void asksForThisProcessWithoutDetails();
    void failuresOfTheCheckSayNo_data();
    void failuresOfTheCheckSayNo();
    void gateWithoutAuthoritySaysNo();
    void unknownActionNamesThePolicyOfTheRunningInstall_data();
    void unknownActionNamesThePolicyOfTheRunningInstall();

private:
    // The calls the authority received since init(), oldest first. A missing file gives an empty
    // list, which is how a test sees that nobody was asked.
    QList<QJsonObject> recordedCalls() const;
    QString recordPath() const { return m_dir.filePath(QStringLiteral("calls.jsonl")); }

    PrivateBus m_systemBus;
    QTemporaryDir m_dir;
};

void BiometricGateTest::initTestCase()
{
    const QString address = m_systemBus.start();
    // A failure here keeps Qt Test from running any test function, so no test goes on to the real
    // system bus.
    QVERIFY(!address.isEmpty());
    // Before anything in this process opens the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
}

void BiometricGateTest::init()
{
    // The tests count calls exactly, so those of an earlier row must not be left in the file.
    QFile::remove(recordPath());
    // With the setting off the gate asks nobody, so the tests of answers and failures need it on.
    // The test of the setting itself undoes this.
    SettingsStore::set(SettingsStore::Key::biometricGate, true);
}

QList<QJsonObject> BiometricGateTest::recordedCalls() const
{
    QList<QJsonObject> calls;
    QFile file(recordPath());
    if (file.open(QIODevice::ReadOnly)) {
        // Each line is one JSON object. A newline at the end of the file makes split() return an
        // empty last piece, which would otherwise count as one more, empty call.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                calls.append(QJsonDocument::fromJson(line).object());
        }
    }
    return calls;
}

void BiometricGateTest::settingOffLetsThroughWithoutAsking_data()
{
    QTest::addColumn<bool>("authorityRuns");
    QTest::addColumn<bool>("settingWritten");
    // An authority that would deny makes the result telling: the gate can pass here only because
    // of the setting, not because of an answer.
    QTest::newRow("authority that would refuse") << true << true;
    QTest::newRow("no authority at all") << false << true;
    // Off by default: a user who never touched the switch is never asked.
    QTest::newRow("setting never written") << true << false;
}

void BiometricGateTest::settingOffLetsThroughWithoutAsking()
{
    QFETCH(bool, authorityRuns);
    QFETCH(bool, settingWritten);
    // init() has just written true, so the case of a setting never written has to remove the key;
    // writing false would be the other case.
    if (settingWritten)
        SettingsStore::set(SettingsStore::Key::biometricGate, false);
    else
        UserDefaults::standard().remove(SettingsStore::rawValue(SettingsStore::Key::biometricGate));
    // Declared outside the condition so that the authority, when there is one, lives until the
    // test ends.
    std::unique_ptr<Authority> authority;
    if (authorityRuns)
        authority = std::make_unique<Authority>(QStringLiteral("deny"), shippedPolicy(), recordPath());
    ScopedLogCapture log;

    // waitFor runs the event loop until the task ends. The gate is a temporary, but it lives to
    // the end of the full expression and so outlasts the task.
    QVERIFY(QCoro::waitFor(BiometricGate(DesktopPlatform::ownerAuthority()).require(QStringLiteral("屏蔽用户"))));
    QVERIFY(recordedCalls().isEmpty());
    QVERIFY(log->entries().isEmpty());
}

void BiometricGateTest::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("polkitAction");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("logLine");

    // Each reason reaches the action of the shipped policy that carries its text.
    QTest::newRow("allowed connect") << QStringLiteral("allow") << QStringLiteral("发起好友申请")
                                     << QStringLiteral("com.quillmote.notifier.connect") << true
                                     << QStringLiteral("BiometricGate: authorized action=发起好友申请");
    QTest::newRow("allowed approve") << QStringLiteral("allow") << QStringLiteral("批准好友申请")
                                     << QStringLiteral("com.quillmote.notifier.approve") << true
                                     << QStringLiteral("BiometricGate: authorized action=批准好友申请");
    QTest::newRow("allowed block") << QStringLiteral("allow") << QStringLiteral("屏蔽用户")
                                   << QStringLiteral("com.quillmote.notifier.block") << true
                                   << QStringLiteral("BiometricGate: authorized action=屏蔽用户");
    QTest::newRow("allowed unfriend") << QStringLiteral("allow") << QStringLiteral("解除好友")
                                      << QStringLiteral("com.quillmote.notifier.unfriend") << true
                                      << QStringLiteral("BiometricGate: authorized action=解除好友");
    // Same reason as the allowed block row, so the authority's answer alone makes the difference.
    // A refusal is logged as denied, a check that could not be completed as failed with its error;
    // the gate says no to both.
    QTest::newRow("denied") << QStringLiteral("deny") << QStringLiteral("屏蔽用户")
                            << QStringLiteral("com.quillmote.notifier.block") << false
                            << QStringLiteral("BiometricGate: denied (not authorized) action=屏蔽用户");
    // Nobody could be asked: the check is not available, which is a failure of it rather than a refusal.
    QTest::newRow("no authentication agent")
        << QStringLiteral("no-agent") << QStringLiteral("屏蔽用户") << QStringLiteral("com.quillmote.notifier.block")
        << false << QStringLiteral("BiometricGate: failed action=屏蔽用户 error=no authentication agent");
    QTest::newRow("cancelled") << QStringLiteral("fail") << QStringLiteral("解除好友")
                               << QStringLiteral("com.quillmote.notifier.unfriend") << false
                               << QStringLiteral(
                                      "BiometricGate: failed action=解除好友 error=Authentication was cancelled");
}

void BiometricGateTest::answers()
{
    QFETCH(QString, answer);
    QFETCH(QString, reason);
    QFETCH(QString, polkitAction);
    QFETCH(bool, allowed);
    QFETCH(QString, logLine);
    Authority authority(answer, shippedPolicy(), recordPath());
    ScopedLogCapture log;

    QCOMPARE(QCoro::waitFor(BiometricGate(DesktopPlatform::ownerAuthority()).require(reason)), allowed);
    const QList<QJsonObject> calls = recordedCalls();
    // Exactly one call: the gate neither asks twice nor tries again after a failure.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().value(QStringLiteral("action")).toString(), polkitAction);
    // The entire log is compared, so an extra line fails the test too. A refusal and a failure are
    // both logged as errors, a pass as information.
    QCOMPARE(log->entries(),
             QList<LogEntry>({{QStringLiteral("intents"), allowed ? LogLevel::Info : LogLevel::Error, logLine}}));
}

void BiometricGateTest::asksForThisProcessWithoutDetails()
{
    Authority authority(QStringLiteral("allow"), shippedPolicy(), recordPath());
    QVERIFY(QCoro::waitFor(BiometricGate(DesktopPlatform::ownerAuthority()).require(QStringLiteral("发起好友申请"))));

    // value(0) gives an empty object when nothing was recorded, so the comparisons below fail
    // instead of reading past the end of the list.
    const QJsonObject call = recordedCalls().value(0);
    const QJsonObject subject = call.value(QStringLiteral("subject")).toObject();
    QCOMPARE(subject.value(QStringLiteral("kind")).toString(), QStringLiteral("unix-process"));
    QCOMPARE(subject.value(QStringLiteral("pid")).toInteger(), QCoreApplication::applicationPid());
    // polkit expects the pid as a 32-bit and the start time as a 64-bit unsigned integer. JSON
    // does not keep such widths, so the record has flags for them.
    QVERIFY(subject.value(QStringLiteral("uint32-pid")).toBool());
    QVERIFY(subject.value(QStringLiteral("uint64-start-time")).toBool());
    // A pid can be used again after a process ends; the start time beside it tells the two
    // processes apart.
    QVERIFY(subject.value(QStringLiteral("start-time")).toInteger() > 0);
    // polkit rejects details from an ordinary caller, so sending any would make the check fail.
    QVERIFY(call.value(QStringLiteral("details")).toObject().isEmpty());
    QCOMPARE(call.value(QStringLiteral("flags")).toInteger(), 1); // AllowUserInteraction
}

void BiometricGateTest::failuresOfTheCheckSayNo_data()
{
    QTest::addColumn<bool>("authorityRuns");
    QTest::addColumn<QString>("logPrefix");
    // polkit reads no other folder: the line names the installed policy and where it must go.
    QTest::newRow("policy not installed")
        << true
        << QStringLiteral(
               "BiometricGate: failed action=发起好友申请 error=Action com.quillmote.notifier.connect is not registered"
               " — polkit reads its actions only from /usr/share/polkit-1/actions: install " QUILLMOTE_INSTALLED_POLICY
               " there");
    // Just the beginning is given, because the text after "error=" is the bus's own wording.
    QTest::newRow("no polkit on the bus")
        << false << QStringLiteral("BiometricGate: failed action=发起好友申请 error=");
}

void BiometricGateTest::failuresOfTheCheckSayNo()
{
    QFETCH(bool, authorityRuns);
    QFETCH(QString, logPrefix);
    std::unique_ptr<Authority> authority;
    // /dev/null serves as a policy without actions: the authority runs and would allow, but knows
    // no action to allow.
    if (authorityRuns)
        authority = std::make_unique<Authority>(QStringLiteral("allow"), QStringLiteral("/dev/null"), recordPath());
    ScopedLogCapture log;

    QVERIFY(!QCoro::waitFor(BiometricGate(DesktopPlatform::ownerAuthority()).require(QStringLiteral("发起好友申请"))));
    const QList<LogEntry> entries = log->entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().level, LogLevel::Error);
    QVERIFY2(entries.first().message.startsWith(logPrefix), qPrintable(entries.first().message));
    // Without an authority some error text must follow the prefix: a message equal to the prefix
    // has the same size and fails. In the other row the prefix may be the whole message.
    QVERIFY(entries.first().message.size() > logPrefix.size() || authorityRuns);
}

void BiometricGateTest::gateWithoutAuthoritySaysNo()
{
    // An authority that would allow is running, so the refusal can come only from the gate having
    // been given none.
    Authority authority(QStringLiteral("allow"), shippedPolicy(), recordPath());
    ScopedLogCapture log;

    QVERIFY(!QCoro::waitFor(BiometricGate().require(QStringLiteral("发起好友申请"))));
    QVERIFY(recordedCalls().isEmpty());
    QCOMPARE(log->entries(),
             QList<LogEntry>({{QStringLiteral("intents"), LogLevel::Error,
                               QStringLiteral("BiometricGate: failed action=发起好友申请 error=no owner authority")}}));
}

void BiometricGateTest::unknownActionNamesThePolicyOfTheRunningInstall_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed under another prefix") << true;
    QTest::newRow("a build tree, no policy beside it") << false;
}

void BiometricGateTest::unknownActionNamesThePolicyOfTheRunningInstall()
{
    QFETCH(bool, installed);
    QTemporaryDir prefix;
    // The policy's place relative to the program: for a prefix /p the program is
    // /p/bin/quillmote-notifier and the policy lies under /p/share/polkit-1/actions. The program
    // file itself is not created; its path is enough.
    const QString policy = prefix.filePath(QStringLiteral("share/polkit-1/actions/com.quillmote.notifier.policy"));
    if (installed) {
        // QFile::copy does not create folders, so the path has to exist first.
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/polkit-1/actions")));
        QVERIFY(QFile::copy(shippedPolicy(), policy));
    }
    Authority authority(QStringLiteral("allow"), QStringLiteral("/dev/null"), recordPath());

    // Asks the authority class directly, without the gate, because the program's path is given to
    // its constructor. The action x.y is in no policy here.
    const OwnerCheck answer = QCoro::waitFor(
        PolkitAuthority(prefix.filePath(QStringLiteral("bin/quillmote-notifier"))).check(QStringLiteral("x.y")));
    QVERIFY(!answer.authorized);
    // With a policy beside the program the message names that copy, otherwise the path built in as
    // QUILLMOTE_INSTALLED_POLICY. A missing error becomes an empty string and fails the
    // comparison.
    QCOMPARE(answer.error.value_or(QString()),
             QStringLiteral("Action x.y is not registered — polkit reads its actions only from "
                            "/usr/share/polkit-1/actions: install ") +
                 (installed ? policy : QStringLiteral(QUILLMOTE_INSTALLED_POLICY)) + QStringLiteral(" there"));
}

QTEST_GUILESS_MAIN(BiometricGateTest)
#include "tst_biometric_gate.moc"
