// The built notifier as the one instance on a private session bus: later starts hand their links to it.
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using TestSupport::waitUntil;

namespace {

// The notifier under test, its standard error collected.
class Notifier {
public:
    explicit Notifier(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~Notifier()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool start()
    {
        m_process.start(TestSupport::notifierBinary(), {});
        return m_process.waitForStarted()
               && waitUntil([this] { return m_log.contains(u"launched (menu-bar accessory)"_qs); },
                            std::chrono::seconds(15));
    }
    bool logged(const QString &line)
    {
        return waitUntil([&] { return m_log.contains(line + u'\n'); }, std::chrono::seconds(10));
    }
    qint64 pid() const { return m_process.processId(); }
    int terminate(int signal = SIGTERM)
    {
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
        m_process.waitForFinished(10000);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

// Starts a second instance with `arguments` and returns its exit code.
int secondStart(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(TestSupport::notifierBinary(), arguments);
    if (!second.waitForFinished(15000))
        return -1;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

class E2eSingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laterStartsHandTheirLinksOver();
    void secondStartWithoutBusLeavesTheSocketAlone();
};

void E2eSingleInstanceTest::laterStartsHandTheirLinksOver()
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLMOTE_HOME"_qs, home.path());
    environment.insert(u"QUILLMOTE_LOG_STDERR"_qs, u"1"_qs);
    const QString autostart = environment.value(u"XDG_CONFIG_HOME"_qs) + u"/autostart/com.quillmote.Notifier.desktop"_qs;
    QVERIFY(!QFileInfo::exists(autostart));

    Notifier notifier(environment);
    QVERIFY2(notifier.start(), qPrintable(notifier.log()));
    QVERIFY(notifier.log().contains(u"[lifecycle] info: login-item: registered via XDG autostart\n"_qs));
    QVERIFY(QFileInfo::exists(autostart));

    QCOMPARE(secondStart(environment, {u"quillmote://conversation/alice"_qs}), 0);
    QVERIFY2(notifier.logged(u"[lifecycle] info: url-scheme: deep-link → opened + selected @alice"_qs),
             qPrintable(notifier.log()));
    QVERIFY(notifier.log().contains(u"[mainwindow] info: open: window foregrounded\n"_qs));

    QCOMPARE(secondStart(environment, {u"QUILLMOTE://conversation/alice"_qs}), 0);
    QVERIFY(notifier.logged(u"[lifecycle] error: url-scheme: ignoring non-quillmote URL"_qs));

    QCOMPARE(secondStart(environment, {}), 0);
    QVERIFY(waitUntil([&] { return notifier.log().count(u"open: window foregrounded\n"_qs) == 2; }));
    QCOMPARE(notifier.terminate(), 0);

    // The next launch finds its login item and leaves it alone.
    Notifier again(environment);
    QVERIFY(again.start());
    QVERIFY(!again.log().contains(u"login-item"_qs));
    QCOMPARE(again.terminate(), 0);
}

void E2eSingleInstanceTest::secondStartWithoutBusLeavesTheSocketAlone()
{
    QTemporaryDir home;
    const QString socketPath = home.path() + u"/notifier.sock"_qs;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLMOTE_HOME"_qs, home.path());
    environment.insert(u"QUILLMOTE_LOG_STDERR"_qs, u"1"_qs);
    Notifier first(environment);
    QVERIFY2(first.start(), qPrintable(first.log()));
    QVERIFY(first.logged(u"[socket] info: socket: listening at "_qs + socketPath));

    // Without a session bus the second start cannot hand over and runs on its own, without the socket.
    QProcessEnvironment noBus = environment;
    noBus.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + home.path() + u"/no-bus"_qs);
    Notifier second(noBus);
    QVERIFY2(second.start(), qPrintable(second.log()));
    QVERIFY2(second.logged(u"[socket] error: socket: another instance (pid "_qs + QString::number(first.pid())
                           + u") holds "_qs + socketPath + u" — IPC disabled, app still runs"_qs),
             qPrintable(second.log()));
    // A hang-up ends it as SIGTERM does.
    QCOMPARE(second.terminate(SIGHUP), 0);

    QVERIFY(QFileInfo::exists(socketPath));
    TestSupport::UnixClient client;
    QVERIFY(client.connectTo(socketPath));
    QVERIFY(client.send(R"({"type":"notify","sender":"alice","body":"hi","msgId":"m1"})"
                        "\n"));
    QVERIFY2(first.logged(u"[notify] info: socket: onNotify m1 from @alice"_qs), qPrintable(first.log()));
    QCOMPARE(first.terminate(SIGHUP), 0);
    QVERIFY(!QFileInfo::exists(socketPath));
}

QTEST_GUILESS_MAIN(E2eSingleInstanceTest)
#include "tst_e2e_single_instance.moc"
