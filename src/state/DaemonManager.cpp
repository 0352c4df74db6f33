/*
 * Starts the command-line tool's web server as a child process and keeps track of whether it still
 * runs. One lock guards the remembered child. Each start hands the child to a detached thread that
 * waits for its end, collects it and then forgets it, while isRunning asks the system without
 * collecting.
 */
#include "state/DaemonManager.h"

#include "app/Log.h"
#include "cli/CLIRunner.h"
#include "platform/ProcessSpawn.h"

#include <system_error>
#include <thread>

#include <cerrno>
#include <sys/wait.h>

DaemonManager &DaemonManager::shared()
{
    // Never deleted, so the detached watching threads can use the lock until the process ends.
    static DaemonManager *const instance = new DaemonManager;
    return *instance;
}

bool DaemonManager::spawnWebServer(qint64 port, const Logger &log)
{
    // Held through the whole start, so two callers cannot both find no running child and spawn one
    // each.
    std::lock_guard lock(m_lock);
    if (m_child && isRunning(*m_child)) {
        log.info(QStringLiteral("daemon: our web-server child is already running (pid %1); not re-spawning")
                     .arg(m_child->pid));
        return true;
    }

    QStringList invocation;
    try {
        invocation = CLIRunner::resolveInvocation();
    } catch (const CLIError &error) {
        log.error(QStringLiteral("daemon: could not resolve quillmote binary: ") + error.description());
        return false;
    }

    const QString command = invocation.join(u' ');
    ProcessSpawn::Options options;
    options.standardInput = options.standardOutput = options.standardError = ProcessSpawn::nullDevice;
    options.newSession = true;
    pid_t pid = 0;
    const int failure = ProcessSpawn::start(
        invocation + QStringList{QStringLiteral("web"), QStringLiteral("--port"), QString::number(port)}, options, pid);
    if (failure != 0) {
        log.error(QStringLiteral("daemon: failed to spawn `%1 web --port %2`: %3")
                      .arg(command, QString::number(port), qt_error_string(failure)));
        return false;
    }

    m_child = std::make_shared<const Child>(Child{pid});
    watch(m_child);
    log.info(QStringLiteral("daemon: spawned `%1 web --port %2` (pid %3)")
                 .arg(command, QString::number(port), QString::number(pid)));
    return true;
}

std::optional<pid_t> DaemonManager::runningChild() const
{
    std::lock_guard lock(m_lock);
    if (m_child && isRunning(*m_child))
        return m_child->pid;
    return std::nullopt;
}

// Looks without reaping, so the watching thread still collects the child: a child that has ended but
// not yet been collected counts as ended.
bool DaemonManager::isRunning(const Child &child) const
{
    // Zeroed so that si_pid reads 0 when WNOHANG finds nothing to report, which is the sign of a
    // child still running.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false; // already collected
    return info.si_pid == 0;
}

void DaemonManager::watch(std::shared_ptr<const Child> child)
{
    try {
        std::thread([this, child = std::move(child)] {
            int status = 0;
            // A signal can interrupt the wait before the child ends; only that case is tried
            // again.
            while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
            }
            std::lock_guard lock(m_lock);
            // Between collecting the child and taking the lock, a new start may have stored
            // another one, so the thread clears only its own.
            if (m_child == child)
                m_child.reset();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: isRunning() still sees the end, and the next start replaces the child.
    }
}
