/*
 * Finds the command-line tool, runs it as a child and collects its exit status and both outputs. A
 * run resolves the invocation, creates two pipes, starts the child, reads the pipes to their end
 * and only then waits for the exit, all blocking, which is why run() hands it to a worker. The
 * resolved invocation is shared by the process under one lock and kept after the first success.
 * The rest judges the exit status and walks the output's lines backwards for the JSON decoding in
 * the header.
 */
#include "cli/CLIRunner.h"

#include "app/Log.h"
#include "common/Text.h"
#include "platform/ProcessSpawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *defaultSearchPath = "/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin";
constexpr int applicationAncestorRoots = 8;

// Both never freed, as nothing a run's detached thread touches: a run may end while the process exits.
std::mutex &resolvedLock()
{
    static std::mutex *const lock = new std::mutex;
    return *lock;
}

// Guarded by resolvedLock(); set by the first success and then kept.
std::optional<QStringList> &resolvedInvocation()
{
    static std::optional<QStringList> *const invocation = new std::optional<QStringList>;
    return *invocation;
}

// A regular file (after symbolic links) that this process may execute. A directory that happens to carry
// the tool's name is passed over instead of being kept as an invocation that can never start.
bool isExecutableFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Directories usually carry the execute bit as well, so access() alone would accept them.
    return !native.isEmpty() && ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(native.constData(), X_OK) == 0;
}

std::optional<QString> firstExecutable(const QString &name)
{
    for (const QString &directory : CLIRunner::searchDirectories()) {
        const QString path = directory + u'/' + name;
        if (isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

QString applicationFilePath()
{
    // The kernel's link names the running executable without a QCoreApplication; Qt's answer
    // serves only where the link cannot be read.
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

// "/a/b" gives "/a", "/a" and "/" give "/".
QString removingLastComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    // A relative name without a slash has no parent and gives an empty string.
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The test keeps a root of "/" from giving "//packages/…".
QString appendingComponents(const QString &root, const QString &relative)
{
    return root.endsWith(u'/') ? root + relative : root + u'/' + relative;
}

// The folder of the running executable and its seven ancestors, then two folders under the home directory,
// each followed by the tool's script path.
QStringList candidateCliJsPaths()
{
    QStringList roots;
    QString path = applicationFilePath();
    // The parent of "/" is "/", so a shallow path repeats it: /opt/q/bin/app gives /opt/q/bin,
    // /opt/q, /opt and then "/" five times. The list keeps its length and order, repeats included.
    for (int level = 0; level < applicationAncestorRoots; ++level) {
        path = removingLastComponent(path);
        roots.append(path);
    }
    const QString home = QDir::homePath();
    roots.append(appendingComponents(home, QStringLiteral("Documents/AI/Quillmote-intents")));
    roots.append(appendingComponents(home, QStringLiteral("Documents/AI/Quillmote")));

    QStringList candidates;
    for (const QString &root : std::as_const(roots))
        candidates.append(appendingComponents(root, QStringLiteral("packages/cli/dist/cli.js")));
    return candidates;
}

// Stores and logs a successful resolution. The caller must hold resolvedLock(), as this writes the
// shared value without locking.
QStringList keep(const QStringList &invocation, const QString &logLine)
{
    resolvedInvocation() = invocation;
    Log::intents().info(logLine);
    return invocation;
}

// Reads both pipes to their end at once, so that a child filling one while the other is open never blocks.
void drain(int outputFd, int errorFd, QByteArray &output, QByteArray &error)
{
    // Takes ownership of both read ends: they are closed on every way out, so the caller must not
    // close them again.
    pollfd fds[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    QByteArray *const sinks[2] = {&output, &error};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // An entry already at its end has fd -1, which poll() ignores, and must not be read
            // again.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // One read per ready pipe and round, at most 64 KiB, so neither pipe starves the
            // other. At the end of the data read() gives 0 and the pipe is closed; EINTR and
            // EAGAIN leave it open for the next round.
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[i]->append(buffer, got);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Only a failed poll() leaves descriptors open here; the bytes read so far are kept.
    for (const pollfd &fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
}

// Reaps the child, so that no zombie stays behind. An exit with status 3 gives 3, an end by
// SIGKILL gives 9, and a lost status gives -1, which requireSuccess() treats as a failure.
qint32 waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1; // the status is lost: something else in the process reaped the child
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace

QStringList CLIRunner::resolveInvocation()
{
    // Held for the whole search, so runs that start together wait for one search instead of each
    // doing their own. A failure is not kept: the next call searches again.
    std::lock_guard lock(resolvedLock());
    if (const std::optional<QStringList> &cached = resolvedInvocation())
        return *cached;

    QStringList tried;
    const QString override = qEnvironmentVariable("QUILLMOTE_BIN");
    if (!override.isEmpty()) {
        // An override that cannot be executed does not end the search; it stays in the list of
        // tried places and the lookup goes on.
        tried.append(QStringLiteral("QUILLMOTE_BIN=") + override);
        if (isExecutableFile(override))
            return keep({override}, QStringLiteral("cli: resolved via QUILLMOTE_BIN ") + override);
    }

    for (const QString &directory : searchDirectories()) {
        const QString path = directory + QStringLiteral("/quillmote");
        if (isExecutableFile(path))
            return keep({path}, QStringLiteral("cli: resolved on PATH ") + path);
    }
    tried.append(QStringLiteral("PATH(quillmote)"));

    // The script fallback needs node itself; without it the script paths are not even tested, and
    // the error names node instead of them.
    if (const std::optional<QString> node = firstExecutable(QStringLiteral("node"))) {
        for (const QString &cliJs : candidateCliJsPaths()) {
            // Existence is enough for the script, since node reads it and it needs no execute
            // permission.
            if (QFileInfo::exists(cliJs))
                return keep({*node, cliJs}, QStringLiteral("cli: resolved via node fallback ") + cliJs);
            tried.append(cliJs);
        }
    } else {
        tried.append(QStringLiteral("node(not found)"));
    }

    Log::intents().error(QStringLiteral("cli: binary not found — tried ") + tried.join(QStringLiteral(", ")));
    throw CLIError::binaryNotFound(tried);
}

// Not a coroutine itself: the arguments move into the job, which owns them for as long as the
// worker needs them.
QCoro::Task<CLIResult> CLIRunner::run(QStringList args) const
{
    return onWorker([args = std::move(args)] { return runBlocking(args); });
}

QStringList CLIRunner::searchDirectories()
{
    // The fixed list replaces only an absent PATH. A PATH set to an empty string gives no
    // directories at all, and "/usr/bin::/bin" gives two.
    const QString path =
        qEnvironmentVariableIsSet("PATH") ? qEnvironmentVariable("PATH") : QString::fromLatin1(defaultSearchPath);
    return path.split(u':', Qt::SkipEmptyParts);
}

void CLIRunner::forgetKeptInvocation()
{
    std::lock_guard lock(resolvedLock());
    resolvedInvocation().reset();
}

CLIResult CLIRunner::runBlocking(const QStringList &args)
{
    // Returns a copy, and the lock is free again before the child starts, so a long run does not
    // hold up others.
    const QStringList invocation = resolveInvocation();

    int output[2];
    int error[2];
    // O_CLOEXEC keeps these descriptors out of children that other threads start meanwhile; an
    // inherited write end would hold the pipe open and delay its end.
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw CLIError::spawnFailed(qt_error_string(errno));
    if (::pipe2(error, O_CLOEXEC) != 0) {
        // Saved first, because close() may overwrite errno.
        const int failure = errno;
        ::close(output[0]);
        ::close(output[1]);
        throw CLIError::spawnFailed(qt_error_string(failure));
    }

    pid_t pid = 0;
    ProcessSpawn::Options streams;
    streams.standardOutput = output[1];
    streams.standardError = error[1];
    // The parent's write ends are closed straight after the start, whether it succeeded or not.
    // With one still open here, the pipe would never reach its end and drain() would wait forever.
    const int failure = ProcessSpawn::start(invocation + args, streams, pid);
    ::close(output[1]);
    ::close(error[1]);
    if (failure != 0) {
        ::close(output[0]);
        ::close(error[0]);
        throw CLIError::spawnFailed(qt_error_string(failure));
    }

    QByteArray outputBytes;
    QByteArray errorBytes;
    drain(output[0], error[0], outputBytes, errorBytes);
    // Must follow drain(): a child blocked on a full pipe never exits, so waiting first could
    // hang.
    const qint32 exitCode = waitForExit(pid);
    return CLIResult{exitCode, Text::fromUtf8Lossy(outputBytes), Text::fromUtf8Lossy(errorBytes)};
}

void CLIRunner::requireSuccess(const QStringList &args, const CLIResult &result)
{
    if (result.exitCode == 0)
        return;
    const QString subcommand = args.isEmpty() ? QStringLiteral("?") : args.first();
    // The log line carries only the subcommand and the status; the standard error text travels in
    // the exception.
    Log::intents().error(QStringLiteral("cli: ") + subcommand + QStringLiteral(" exit ") +
                         QString::number(result.exitCode));
    throw CLIError::nonZeroExit(result.exitCode, result.standardError);
}

// Gives views into the output, which must outlive them. For "a\nb", cut at index 1, the first call
// gives "b" and sets m_end to 1, the second gives "a" and sets it to -1, and the third gives
// nullopt.
std::optional<QStringView> CLIRunner::AnswerLinesFromLast::next()
{
    while (m_end >= 0) {
        qsizetype start = m_end;
        while (start > 0 && !Text::isLineCut(m_output, start - 1))
            --start;
        const QStringView piece = m_output.sliced(start, m_end - start);
        // Steps over the cut character itself; a line that starts at 0 leaves -1, which ends the
        // loop.
        m_end = start - 1;
        // Tested before trimming: a piece between adjacent cuts is skipped, but a line of spaces
        // alone comes back as an empty view.
        if (!piece.isEmpty())
            return Text::trimWhitespace(piece);
    }
    return std::nullopt;
}
