/*
 * Starts a program by fork and exec and returns the error number of a failed start. start() builds
 * the arguments in the parent, blocks signals and forks; the child resets signals, streams and
 * descriptors before execve. They share a close-on-exec pipe: a failing child writes its errno
 * there, a successful execve closes it with nothing written. start() blocks until one of these
 * happens.
 */
#include "platform/ProcessSpawn.h"

#include "platform/DescriptorLimit.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace ProcessSpawn {

namespace {

// Between fork and exec only async-signal-safe calls, on memory prepared before the fork.

[[noreturn]] void fail(int report)
{
    const int error = errno;
    (void)!::write(report, &error, sizeof(error));
    ::_exit(127);
}

// `inherited` (-1) matches no branch, so that stream stays as it is.
void setStream(int source, int target, int report)
{
    if (source == nullDevice) {
        const int fd = ::open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (fd < 0 || (fd != target && (::dup2(fd, target) < 0 || ::close(fd) != 0)))
            fail(report);
    } else if (source == target) {
        // dup2 onto the same number would leave a close-on-exec flag set, and execve would then
        // close the stream.
        if (::fcntl(target, F_SETFD, 0) != 0)
            fail(report);
    } else if (source >= 0 && ::dup2(source, target) < 0) {
        fail(report);
    }
}

bool closeRange(unsigned first, unsigned last)
{
    return first > last || ::close_range(first, last, 0) == 0;
}

// Every descriptor above the standard streams but `keep`.
void closeAllBut(int keep)
{
    const auto kept = static_cast<unsigned>(keep);
    // With `keep` 3 the first range runs from 3 to 2, which counts as done, and the second starts
    // at 4.
    if (closeRange(STDERR_FILENO + 1, kept - 1) && closeRange(kept + 1, ~0U))
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    for (rlim_t fd = STDERR_FILENO + 1; fd < limit.rlim_cur; ++fd) {
        if (static_cast<int>(fd) != keep)
            ::close(static_cast<int>(fd));
    }
}

// `report` closes on exec; before that, it takes the error number of a start that failed.
[[noreturn]] void becomeChild(char *const argv[], const Options &options, const rlimit &limit, int report)
{
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    // An ignored signal would stay ignored across execve; the calls for SIGKILL and SIGSTOP fail
    // without effect.
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaults, nullptr);
    if (options.newSession && ::setsid() < 0)
        fail(report);
    setStream(options.standardInput, STDIN_FILENO, report);
    setStream(options.standardOutput, STDOUT_FILENO, report);
    setStream(options.standardError, STDERR_FILENO, report);
    // Comes before the new limit is set, as the fallback loop counts up to the one in force.
    closeAllBut(report);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // The signal mask survives execve, so the block set by start() has to be lifted here, after
    // the handlers are gone.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, environ);
    fail(report);
}

} // namespace

int start(const QStringList &arguments, const Options &options, pid_t &pid)
{
    if (arguments.isEmpty())
        return EINVAL;
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    storage.reserve(static_cast<size_t>(arguments.size()));
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const rlimit limit = DescriptorLimit::forChildren();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    // Above the standard streams, which the child replaces.
    if (report[1] <= STDERR_FILENO) {
        const int moved = ::fcntl(report[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(report[1]);
        report[1] = moved;
    }
    // No handler of the application runs in the child before it has reset them all.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // A pipe end that could not be moved takes the same path as a failed fork.
    const pid_t child = report[1] < 0 ? -1 : ::fork();
    if (child == 0)
        becomeChild(argv.data(), options, limit, report[1]);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return forkError;
    }

    int failure = 0;
    ssize_t count;
    while ((count = ::read(report[0], &failure, sizeof(failure))) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // 0 bytes means execve closed the pipe: the program runs and is not waited for here.
    if (count != static_cast<ssize_t>(sizeof(failure))) {
        pid = child;
        return 0;
    }
    // Reaps the child that failed to start, which would otherwise stay a zombie; `pid` is left
    // unset.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return failure;
}

} // namespace ProcessSpawn
