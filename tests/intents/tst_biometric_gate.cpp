// The owner gate against a polkit authority stand-in on a private system bus.
#include "support/PrivateBus.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "intents/BiometricGate.h"
#include "platform/DesktopPlatform.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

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
        if (!m_process.waitForReadyRead(10000) || !m_process.readLine().startsWith("ready"))
            qFatal("the polkit authority stand-in did not start");
    }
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

private:
    QList<QJsonObject> recordedCalls() const;
    QString recordPath() const { return m_dir.filePath(QStringLiteral("calls.jsonl")); }

    PrivateBus m_systemBus;
    QTemporaryDir m_dir;
};

void BiometricGateTest::initTestCase()
{
    const QString address = m_systemBus.start();
    QVERIFY(!address.isEmpty());
    // Before anything in this process opens the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
}

void BiometricGateTest::init()
{
    QFile::remove(recordPath());
    SettingsStore::set(SettingsStore::Key::biometricGate, true);
}

QList<QJsonObject> BiometricGateTest::recordedCalls() const
{
    QList<QJsonObject> calls;
    QFile file(recordPath());
    if (file.open(QIODevice::ReadOnly)) {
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
    QTest::newRow("authority that would refuse") << true;
    QTest::newRow("no authority at all") << false;
}

void BiometricGateTest::settingOffLetsThroughWithoutAsking()
{
    QFETCH(bool, authorityRuns);
    SettingsStore::set(SettingsStore::Key::biometricGate, false);
    std::unique_ptr<Authority> authority;
    if (authorityRuns)
        authority = std::make_unique<Authority>(QStringLiteral("deny"), shippedPolicy(), recordPath());
    ScopedLogCapture log;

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
    QTest::newRow("allowed connect") << u"allow"_qs << u"发起好友申请"_qs << u"com.quillmote.notifier.connect"_qs
                                     << true << u"BiometricGate: authorized action=发起好友申请"_qs;
    QTest::newRow("allowed approve") << u"allow"_qs << u"批准好友申请"_qs << u"com.quillmote.notifier.approve"_qs
                                     << true << u"BiometricGate: authorized action=批准好友申请"_qs;
    QTest::newRow("allowed block") << u"allow"_qs << u"屏蔽用户"_qs << u"com.quillmote.notifier.block"_qs << true
                                   << u"BiometricGate: authorized action=屏蔽用户"_qs;
    QTest::newRow("allowed unfriend") << u"allow"_qs << u"解除好友"_qs << u"com.quillmote.notifier.unfriend"_qs << true
                                      << u"BiometricGate: authorized action=解除好友"_qs;
    QTest::newRow("denied") << u"deny"_qs << u"屏蔽用户"_qs << u"com.quillmote.notifier.block"_qs << false
                            << u"BiometricGate: denied (not authorized) action=屏蔽用户"_qs;
    QTest::newRow("cancelled") << u"fail"_qs << u"解除好友"_qs << u"com.quillmote.notifier.unfriend"_qs << false
                               << u"BiometricGate: failed action=解除好友 error=Authentication was cancelled"_qs;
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
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().value(u"action"_qs).toString(), polkitAction);
    QCOMPARE(log->entries(), QList<LogEntry>({{u"intents"_qs, allowed ? LogLevel::Info : LogLevel::Error, logLine}}));
}

void BiometricGateTest::asksForThisProcessWithoutDetails()
{
    Authority authority(QStringLiteral("allow"), shippedPolicy(), recordPath());
    QVERIFY(QCoro::waitFor(BiometricGate(DesktopPlatform::ownerAuthority()).require(QStringLiteral("发起好友申请"))));

    const QJsonObject call = recordedCalls().value(0);
    const QJsonObject subject = call.value(u"subject"_qs).toObject();
    QCOMPARE(subject.value(u"kind"_qs).toString(), u"unix-process"_qs);
    QCOMPARE(subject.value(u"pid"_qs).toInteger(), QCoreApplication::applicationPid());
    QVERIFY(subject.value(u"uint32-pid"_qs).toBool());
    QVERIFY(subject.value(u"uint64-start-time"_qs).toBool());
    QVERIFY(subject.value(u"start-time"_qs).toInteger() > 0);
    QVERIFY(call.value(u"details"_qs).toObject().isEmpty());
    QCOMPARE(call.value(u"flags"_qs).toInteger(), 1); // AllowUserInteraction
}

void BiometricGateTest::failuresOfTheCheckSayNo_data()
{
    QTest::addColumn<bool>("authorityRuns");
    QTest::addColumn<QString>("logPrefix");
    // polkit reads no other folder: the line names the installed policy and where it must go.
    QTest::newRow("policy not installed")
        << true
        << u"BiometricGate: failed action=发起好友申请 error=Action com.quillmote.notifier.connect is not registered"
           " — polkit reads its actions only from /usr/share/polkit-1/actions: install " QUILLMOTE_INSTALLED_POLICY
           " there"_qs;
    QTest::newRow("no polkit on the bus") << false << u"BiometricGate: failed action=发起好友申请 error="_qs;
}

void BiometricGateTest::failuresOfTheCheckSayNo()
{
    QFETCH(bool, authorityRuns);
    QFETCH(QString, logPrefix);
    std::unique_ptr<Authority> authority;
    if (authorityRuns)
        authority = std::make_unique<Authority>(QStringLiteral("allow"), QStringLiteral("/dev/null"), recordPath());
    ScopedLogCapture log;

    QVERIFY(!QCoro::waitFor(BiometricGate(DesktopPlatform::ownerAuthority()).require(QStringLiteral("发起好友申请"))));
    const QList<LogEntry> entries = log->entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().level, LogLevel::Error);
    QVERIFY2(entries.first().message.startsWith(logPrefix), qPrintable(entries.first().message));
    QVERIFY(entries.first().message.size() > logPrefix.size() || authorityRuns);
}

void BiometricGateTest::gateWithoutAuthoritySaysNo()
{
    Authority authority(QStringLiteral("allow"), shippedPolicy(), recordPath());
    ScopedLogCapture log;

    QVERIFY(!QCoro::waitFor(BiometricGate().require(QStringLiteral("发起好友申请"))));
    QVERIFY(recordedCalls().isEmpty());
    QCOMPARE(log->entries(), QList<LogEntry>({{u"intents"_qs, LogLevel::Error,
                                               u"BiometricGate: failed action=发起好友申请 error=no owner authority"_qs}}));
}

QTEST_GUILESS_MAIN(BiometricGateTest)
#include "tst_biometric_gate.moc"
