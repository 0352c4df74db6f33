/*
 * Runs the notifier binary as a child process and gathers its standard error into one growing log.
 * The environment and the optional file size limit take effect in start(), so later changes reach
 * only the next start. launch() polls the log for the line that marks readiness, while run() and
 * stop() both end in finish(), which reports the exit.
 */
#include "support/NotifierProcess.h"

#include "support/TestSupport.h"

#include <QTest>

#include <cstdio>

namespace {

QProcessEnvironment withOwnHome(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_HOME"), home);
    environment.insert(QStringLiteral("QUILLMOTE_LOG_STDERR"), QStringLiteral("1"));
    return environment;
}

} // namespace

NotifierProcess::NotifierProcess()
    : NotifierProcess(QProcessEnvironment())
{
    // The delegated constructor leaves m_home null; only this one owns a temporary home, which
    // start() then checks.
    m_home = std::make_unique<QTemporaryDir>();
    m_environment = withOwnHome(m_home->path());
}

NotifierProcess::NotifierProcess(const QProcessEnvironment &environment)
    : m_environment(environment)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] { takeLog(); });
}

NotifierProcess::~NotifierProcess()
{
    if (isRunning()) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    takeLog();
}

QString NotifierProcess::home() const
{
    return m_environment.value(QStringLiteral("QUILLMOTE_HOME"));
}

QString NotifierProcess::socketPath() const
{
    return home() + QStringLiteral("/notifier.sock");
}

bool NotifierProcess::start(const QStringList &arguments)
{
    if (m_home && !m_home->isValid())
        return false;
    m_process.setProcessEnvironment(m_environment);
    // Runs in the child before exec. Ignored signals survive exec, so without the reset a write
    // past the limit would fail with EFBIG instead of raising a fatal SIGXFSZ.
    m_process.setChildProcessModifier([limit = m_fileSizeLimit] {
        TestSupport::endWithTestInChild();
        // As a desktop starts it, whatever this test process ignores.
        std::signal(SIGXFSZ, SIG_DFL);
        if (limit) {
            const rlimit fileSize{*limit, *limit};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        }
    });
    m_process.start(TestSupport::notifierBinary(), arguments);
    return m_process.waitForStarted();
}

bool NotifierProcess::launch(const QStringList &arguments, int timeout)
{
    return start(arguments) &&
           QTest::qWaitFor([this] { return log().contains(QStringLiteral("launched (menu-bar accessory)")); }, timeout);
}

QString NotifierProcess::log()
{
    takeLog();
    return QString::fromUtf8(m_log);
}

void NotifierProcess::takeLog()
{
    // Each read drains the buffer, so calls from the signal and from log() never append the same
    // bytes twice.
    const QByteArray written = m_process.readAllStandardError();
    m_log += written;
    // Passed on as well, so that a failed test's output shows what the notifier did.
    std::fwrite(written.constData(), 1, static_cast<size_t>(written.size()), stderr);
}

NotifierExit NotifierProcess::finish(int timeout)
{
    // A timeout also gives the empty result and leaves the process running. Death by a signal,
    // such as stop(SIGKILL), is reported as code -1.
    if (m_process.error() == QProcess::FailedToStart || !QTest::qWaitFor([this] { return !isRunning(); }, timeout))
        return {};
    return {true, m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
            QString::fromUtf8(m_process.readAllStandardOutput()), log()};
}

NotifierExit NotifierProcess::run(const QStringList &arguments, int timeout)
{
    if (!start(arguments))
        return {};
    return finish(timeout);
}

NotifierExit NotifierProcess::stop(int signal, int timeout)
{
    // kill() with pid 0 would signal the test's own process group.
    if (isRunning())
        ::kill(static_cast<pid_t>(pid()), signal);
    return finish(timeout);
}
