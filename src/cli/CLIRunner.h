#pragma once

#include "cli/CLIError.h"
#include "cli/CLIResult.h"
#include "cli/JsonDecode.h"
#include "cli/WorkerThread.h"
#include "common/Json.h"
#include "common/Text.h"

#include <QCoroTask>
#include <QStringList>
#include <QStringView>

#include <optional>

#include <system_error>

// Finds the Quillmote command-line tool and runs it as a child process.
//
// Errors: every operation reports failure by throwing a CLIError, never by a result value. run() and
// runJSON() are QCoro coroutines: `co_await` them, typically from the main thread, which stays free while
// the resolution, the child and the decoding run on a worker thread; the awaiting coroutine resumes on its
// own thread with the value, or the CLIError is rethrown there.
class CLIRunner {
public:
    // The executable and its prefix arguments: [QUILLMOTE_BIN], [<dir>/quillmote] or [node, cli.js]. The
    // first success is kept for the life of the process. Blocks on a lock and on file-system tests; any
    // thread. Throws CLIError::binaryNotFound.
    static QStringList resolveInvocation();

    // Runs the invocation followed by `args` and returns when the child has ended; no time limit, the
    // exit status is not judged. Throws CLIError::binaryNotFound or CLIError::spawnFailed.
    QCoro::Task<CLIResult> run(QStringList args) const;

    // Runs the tool, insists on exit status 0 and decodes the answer from standard output: the whole output,
    // else its lines from the last to the first. Throws what run() throws, CLIError::nonZeroExit and
    // CLIError::malformedOutput.
    template<JsonDecodable T>
    QCoro::Task<T> runJSON(QStringList args) const;

    // The answer of a finished run of `args`, as runJSON() reads it. Throws CLIError::nonZeroExit and
    // CLIError::malformedOutput.
    template<JsonDecodable T>
    static T decodeAnswer(const QStringList &args, const CLIResult &result);

    // The directories searched for the tool and for node: PATH cut at ":" without empty pieces, or a
    // fixed list when the environment has no PATH.
    static QStringList searchDirectories();

    // Forgets the kept invocation: the next run looks for the tool again, as in a fresh process.
    static void forgetKeptInvocation();

private:
    // Runs `job` on a worker thread; a thread that cannot be started is a launch failure.
    template<typename Job>
    static QCoro::Task<std::invoke_result_t<Job>> onWorker(Job job);
    static CLIResult runBlocking(const QStringList &args);
    // Throws CLIError::nonZeroExit, with its log line, unless the run ended with status 0.
    static void requireSuccess(const QStringList &args, const CLIResult &result);
    // The non-empty lines of an output (a CR LF pair is no cut place) from the last to the first, each
    // trimmed of white space: one at a time and as parts of the output, so that a long output is not copied.
    class AnswerLinesFromLast {
    public:
        explicit AnswerLinesFromLast(QStringView output)
            : m_output(output)
            , m_end(output.size())
        {
        }
        std::optional<QStringView> next();

    private:
        QStringView m_output;
        // Where the next line ends; -1 once the first has been given.
        qsizetype m_end;
    };

    // One decoding attempt; the UTF-8 form of `text` lives only for it.
    template<JsonDecodable T>
    static std::optional<T> decodeText(QStringView text);
};

template<JsonDecodable T>
QCoro::Task<T> CLIRunner::runJSON(QStringList args) const
{
    return onWorker([args = std::move(args)] { return decodeAnswer<T>(args, runBlocking(args)); });
}

template<typename Job>
QCoro::Task<std::invoke_result_t<Job>> CLIRunner::onWorker(Job job)
{
    try {
        co_return co_await WorkerThread::run(std::move(job));
    } catch (const std::system_error &error) {
        throw CLIError::spawnFailed(QString::fromLocal8Bit(error.code().message()));
    }
}

template<JsonDecodable T>
T CLIRunner::decodeAnswer(const QStringList &args, const CLIResult &result)
{
    requireSuccess(args, result);
    if (std::optional<T> answer = decodeText<T>(Text::trimWhitespaceAndNewlines(QStringView(result.standardOutput))))
        return std::move(*answer);
    AnswerLinesFromLast lines(result.standardOutput);
    while (const std::optional<QStringView> line = lines.next()) {
        if (std::optional<T> answer = decodeText<T>(*line))
            return std::move(*answer);
    }
    throw CLIError::malformedOutput(result.standardOutput);
}

template<JsonDecodable T>
std::optional<T> CLIRunner::decodeText(QStringView text)
{
    const std::optional<nlohmann::json> json = Json::parse(text.toUtf8());
    return json ? JsonDecode<T>::decode(*json) : std::nullopt;
}
