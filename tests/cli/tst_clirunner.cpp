/*
 * Runs CLIRunner against real child processes: small shell scripts, /bin/sh itself, or the
 * quillmote fixture, which answers from a scenario file. Finding the tool depends on process-wide
 * environment variables, and the first success is kept. So init() forgets the kept invocation and
 * resets the environment, and a test sets its variables before it first resolves or runs anything.
 * Coroutine calls go through outcome(), which turns a thrown CLIError into a value that can be
 * checked. Many tests also compare captured log lines, so the wording of those lines is part of
 * what is held fixed.
 */
#include "app/Log.h"
#include "cli/CLIRunner.h"
#include "intents/AnswerRecords.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <variant>

using AnswerRecords::ClaimIntent::ClaimResponse;

// QCOMPARE finds this overload by argument-dependent lookup, so a failed comparison prints the
// fields. The buffer comes from QTest::toString, because Qt Test frees it with delete[].
char *toString(const CLIResult &result)
{
    // The two outputs go in through one two-argument arg() call, which replaces %2 and %3 in a
    // single pass. With separate calls, a child that printed "%3" would have that text taken for
    // the next placeholder.
    return QTest::toString(QStringLiteral("exit %1, stdout \"%2\", stderr \"%3\"")
                               .arg(result.exitCode)
                               .arg(result.standardOutput.left(200), result.standardError.left(200)));
}

char *toString(const CLIError &error)
{
    return QTest::toString(error.description());
}
using AnswerRecords::ListInboxIntent::InboxAnswer;

namespace {

// Holds the task's value or the error it threw. Check std::holds_alternative first, since std::get
// throws on the wrong alternative.
template<typename T>
using Outcome = std::variant<T, CLIError>;

// Turns a thrown CLIError into an ordinary result. The task is taken by value, so the coroutine
// frame owns it until the await ends. Other exception types are not caught here and reach the
// caller of waitFor.
template<typename T>
QCoro::Task<Outcome<T>> settle(QCoro::Task<T> task)
{
    try {
        co_return co_await task;
    } catch (const CLIError &error) {
        co_return error;
    }
}

// Awaits the task in a nested event loop; the main thread keeps running events meanwhile.
template<typename T>
Outcome<T> outcome(QCoro::Task<T> task)
{
    return QCoro::waitFor(settle(std::move(task)));
}

// Gives the error of one resolution, or nullopt if it succeeded, so QVERIFY(error) fails when a
// tool is found unexpectedly. A success has a lasting effect: it is kept, and later calls in the
// same test no longer search.
std::optional<CLIError> resolutionError()
{
    try {
        CLIRunner::resolveInvocation();
    } catch (const CLIError &error) {
        return error;
    }
    return std::nullopt;
}

// Creates missing parent directories, replaces existing contents and returns the path for use in
// the same expression. A short write counts as a failure. The function has a return value, so
// QVERIFY cannot be used in it; qFatal ends the whole test program instead.
QString writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing flushes the contents, and it has to come before a test runs the file, because Linux
    // can refuse to execute a file that is still open for writing.
    file.close();
    // Permissions are set last so that a file meant to be read-only, such as the empty cli.js, can
    // still be filled first.
    file.setPermissions(permissions);
    return path;
}

// The script prints "ran" and exits with 0. spawnFailsAfterRemoval checks that output; the
// resolution tests need just its path and its execute permission.
QString writeScript(const QString &path)
{
    return writeFile(path, "#!/bin/sh\necho ran\n",
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

// The ten places where the node fallback looks for the tool's script.
QStringList expectedCliJsPaths()
{
    QStringList roots;
    QString path = QCoreApplication::applicationFilePath();
    // Nearest directory first. The parent of "/" is "/" again, so a program at /b/t gives /b once
    // and then "/" seven times. The repeats stay in the list, which keeps its length at ten and
    // the two home candidates at indexes 8 and 9.
    for (int level = 0; level < 8; ++level) {
        path = QFileInfo(path).path();
        roots.append(path);
    }
    roots.append(QDir::homePath() + QStringLiteral("/Documents/AI/Quillmote-intents"));
    roots.append(QDir::homePath() + QStringLiteral("/Documents/AI/Quillmote"));
    QStringList paths;
    // The root directory becomes an empty prefix; otherwise its candidate would read
    // "//packages/cli/dist/cli.js".
    for (const QString &root : roots)
        paths.append((root == u'/' ? QString() : root) + QStringLiteral("/packages/cli/dist/cli.js"));
    return paths;
}

// Gives the arguments alone. The program comes from QUILLMOTE_BIN, which the callers set to
// /bin/sh.
QStringList sh(const QString &script)
{
    return {QStringLiteral("-c"), script};
}

} // namespace

// Qt Test calls init() and cleanup() around each data row as well as around each plain test, so
// rows share neither a kept invocation nor a directory.
class CLIRunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchDirectories_data();
    void searchDirectories();
    void overrideThatIsNotExecutable();
    void emptyOverrideIsIgnored();
    void searchSkipsEmptyPieces();
    void nothingFound();
    void nodeWithoutCliJs();
    void nodeFallbackTakesFirstCandidate();
    void keepsFirstSuccess();
    void spawnFailsAfterRemoval();

    void run_data();
    void run();
    void drainsBothPipes();
    void childGetsDefaultSignals();
    void mainThreadStaysFree();
    void passesArgumentsUnchanged();

    void runJSON_data();
    void runJSON();
    void runJSONRejectsNonZeroExit();
    void runJSONReadsTopLevelArray();

private:
    void useStandIn(const QByteArray &scenario);

    // PATH as it was before the first test. Tests replace or unset the variable, and init() puts
    // this value back.
    QByteArray m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void CLIRunnerTest::initTestCase()
{
    m_path = qgetenv("PATH");
}

void CLIRunnerTest::init()
{
    // Without this, the first tool to be resolved would answer for the tests that follow, whatever
    // their environment says.
    CLIRunner::forgetKeptInvocation();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qunsetenv("QUILLMOTE_BIN");
    qunsetenv("QUILLMOTE_STANDIN_SCENARIO");
    qunsetenv("QUILLMOTE_STANDIN_RECORD");
    qputenv("PATH", m_path);
}

void CLIRunnerTest::cleanup()
{
    // The node fallback's home candidates lie outside m_dir, so removing the temporary directory
    // does not cover them. A script left here would make nodeWithoutCliJs succeed in resolving.
    QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
    m_dir.reset();
}

// Points the runner at the fixture and hands it the scenario by file name. The scenario's keys are
// subcommands, and each holds one reply or a list of replies. Call it before the first run of a
// test: once an invocation is kept, a new QUILLMOTE_BIN has no effect.
void CLIRunnerTest::useStandIn(const QByteArray &scenario)
{
    qputenv("QUILLMOTE_BIN", QFile::encodeName(TestSupport::fixture(QStringLiteral("quillmote"))));
    qputenv("QUILLMOTE_STANDIN_SCENARIO", QFile::encodeName(writeFile(m_dir->filePath(QStringLiteral("scenario.json")),
                                                                      scenario, QFile::ReadOwner | QFile::WriteOwner)));
}

void CLIRunnerTest::searchDirectories_data()
{
    // The optional tells an unset variable from an empty one. Unset gives the four default
    // directories, empty gives none.
    QTest::addColumn<std::optional<QByteArray>>("path");
    QTest::addColumn<QStringList>("directories");
    QTest::newRow("no PATH") << std::optional<QByteArray>()
                             << QStringList{QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/homebrew/bin"),
                                            QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    QTest::newRow("empty PATH") << std::optional<QByteArray>("") << QStringList();
    // Splitting ":/a::/b:" at the colons gives "", "/a", "", "/b" and "". The empty pieces are
    // dropped and do not stand for the current directory, as they would in a shell.
    QTest::newRow("empty pieces") << std::optional<QByteArray>(":/a::/b:")
                                  << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
}

void CLIRunnerTest::searchDirectories()
{
    QFETCH(std::optional<QByteArray>, path);
    QFETCH(QStringList, directories);
    if (path)
        qputenv("PATH", *path);
    else
        qunsetenv("PATH");
    QCOMPARE(CLIRunner::searchDirectories(), directories);
}

// An unusable override is noted and passed over, not treated as final. The tried paths come in
// search order: override, search path, then node.
void CLIRunnerTest::overrideThatIsNotExecutable()
{
    const QString plain =
        writeFile(m_dir->filePath(QStringLiteral("plain")), "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner);
    qputenv("QUILLMOTE_BIN", QFile::encodeName(plain));
    // This directory is never created, so the search also has to cope with a PATH entry that does
    // not exist.
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("empty"))));

    const std::optional<CLIError> error = resolutionError();
    QVERIFY(error);
    QCOMPARE(error->triedPaths(), (QStringList{QStringLiteral("QUILLMOTE_BIN=") + plain,
                                               QStringLiteral("PATH(quillmote)"), QStringLiteral("node(not found)")}));

    // The search goes on along the search path.
    const QString tool = writeScript(m_dir->filePath(QStringLiteral("bin/quillmote")));
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))));
    // QUILLMOTE_BIN still names the plain file here. The second search can succeed because the
    // failure before it was not kept.
    QCOMPARE(CLIRunner::resolveInvocation(), QStringList{tool});
}

// An empty override counts as unset: the tried paths have no "QUILLMOTE_BIN=" entry.
void CLIRunnerTest::emptyOverrideIsIgnored()
{
    qputenv("QUILLMOTE_BIN", "");
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    const std::optional<CLIError> error = resolutionError();
    QVERIFY(error);
    QCOMPARE(error->triedPaths(), (QStringList{QStringLiteral("PATH(quillmote)"), QStringLiteral("node(not found)")}));
}

// A new directory normally has its execute bits set, so a check of permissions alone would accept
// a/quillmote. The search has to tell files from directories and move on to b.
void CLIRunnerTest::searchSkipsEmptyPieces()
{
    // A directory that carries the tool's name is no executable; the next directory's tool is.
    QDir(m_dir->path()).mkpath(QStringLiteral("a/quillmote"));
    const QString tool = writeScript(m_dir->filePath(QStringLiteral("b/quillmote")));
    // The value has the form "::<dir>/a:<dir>/b:", with empty pieces at the start and at the end.
    qputenv("PATH", QFile::encodeName(QStringLiteral("::") + m_dir->filePath(QStringLiteral("a")) + u':' +
                                      m_dir->filePath(QStringLiteral("b")) + u':'));
    ScopedLogCapture capture;
    QCOMPARE(CLIRunner::resolveInvocation(), QStringList{tool});
    QCOMPARE(capture->entries(), (QList<LogEntry>{{QStringLiteral("intents"), LogLevel::Info,
                                                   QStringLiteral("cli: resolved on PATH ") + tool}}));
}

void CLIRunnerTest::nothingFound()
{
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    ScopedLogCapture capture;
    const std::optional<CLIError> error = resolutionError();
    QVERIFY(error);
    QCOMPARE(error->kind(), CLIError::Kind::BinaryNotFound);
    // The text for the user and the log line below list the same tried places in the same order.
    QCOMPARE(error->description(), QStringLiteral("找不到 quillmote CLI（已尝试：PATH(quillmote), node(not found)）。"
                                                  "请确认已安装或设置 QUILLMOTE_BIN。"));
    QCOMPARE(capture->entries(),
             (QList<LogEntry>{{QStringLiteral("intents"), LogLevel::Error,
                               QStringLiteral("cli: binary not found — tried PATH(quillmote), node(not found)")}}));

    // A failure is not kept: the next call searches and logs again.
    QVERIFY(resolutionError());
    QCOMPARE(capture->entries().size(), 2);
}

// Once node is found, the "node(not found)" entry gives way to the script paths that were tried,
// repeats included. The test needs all ten of them to be absent, also in the directories above the
// test program.
void CLIRunnerTest::nodeWithoutCliJs()
{
    writeScript(m_dir->filePath(QStringLiteral("node")));
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    const std::optional<CLIError> error = resolutionError();
    QVERIFY(error);
    QCOMPARE(error->triedPaths(), QStringList{QStringLiteral("PATH(quillmote)")} + expectedCliJsPaths());
}

void CLIRunnerTest::nodeFallbackTakesFirstCandidate()
{
    const QString node = writeScript(m_dir->filePath(QStringLiteral("node")));
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    const QStringList candidates = expectedCliJsPaths();
    // Existence alone counts: the scripts need not be executable.
    writeFile(candidates.at(9), "", QFile::ReadOwner);
    // The later candidate was written first, so neither creation order nor file age can explain
    // the result: index 8 wins by its place in the list.
    writeFile(candidates.at(8), "", QFile::ReadOwner);

    ScopedLogCapture capture;
    // The fallback gives two elements, the interpreter and then the script; a directly found tool
    // gives one.
    QCOMPARE(CLIRunner::resolveInvocation(), (QStringList{node, candidates.at(8)}));
    QVERIFY(capture->contains(QStringLiteral("intents"), LogLevel::Info,
                              QStringLiteral("cli: resolved via node fallback ") + candidates.at(8)));
}

void CLIRunnerTest::keepsFirstSuccess()
{
    const QString first = writeScript(m_dir->filePath(QStringLiteral("first/quillmote")));
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("first"))));
    ScopedLogCapture capture;
    QCOMPARE(CLIRunner::resolveInvocation(), QStringList{first});

    const QString override = writeScript(m_dir->filePath(QStringLiteral("override")));
    qputenv("QUILLMOTE_BIN", QFile::encodeName(override));
    // A fresh search would take the new override first. Getting the old path, with still a single
    // log line, shows that no second search took place.
    QCOMPARE(CLIRunner::resolveInvocation(), QStringList{first});
    QCOMPARE(capture->messages(), QStringList{QStringLiteral("cli: resolved on PATH ") + first});
}

// The first run resolves the tool and keeps its path. After the file is removed, the second run
// still tries that path and fails to start it, although a working tool is now on PATH.
void CLIRunnerTest::spawnFailsAfterRemoval()
{
    const QString tool = writeScript(m_dir->filePath(QStringLiteral("quillmote")));
    qputenv("QUILLMOTE_BIN", QFile::encodeName(tool));
    const auto first = outcome(CLIRunner().run({}));
    QVERIFY(std::holds_alternative<CLIResult>(first));
    QCOMPARE(std::get<CLIResult>(first).standardOutput, QStringLiteral("ran\n"));

    // Another tool on the search path is not looked for again.
    QVERIFY(QFile::remove(tool));
    writeScript(m_dir->filePath(QStringLiteral("bin/quillmote")));
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))));
    // Capturing starts after the first run, so its log lines do not count. The failed start itself
    // adds none.
    ScopedLogCapture capture;
    const auto second = outcome(CLIRunner().run({}));
    QVERIFY(std::holds_alternative<CLIError>(second));
    const CLIError &error = std::get<CLIError>(second);
    QCOMPARE(error.kind(), CLIError::Kind::SpawnFailed);
    // The reason is the system's own text for ENOENT, fetched at run time, because its wording can
    // differ with platform and language.
    QCOMPARE(error.description(), QStringLiteral("无法启动 quillmote：") + qt_error_string(ENOENT));
    QVERIFY(capture->entries().isEmpty());
}

void CLIRunnerTest::run_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::newRow("exit status") << QStringLiteral("printf out; printf err >&2; exit 3") << 3 << QStringLiteral("out")
                                 << QStringLiteral("err");
    // A child ended by a signal reports the bare signal number, here 15 for SIGTERM, not 128 + 15
    // = 143 as a shell would. What it wrote before the signal is still delivered.
    QTest::newRow("signal") << QStringLiteral("printf before; kill -TERM $$") << int(SIGTERM)
                            << QStringLiteral("before") << QString();
    // The shell's printf turns \377 into the single byte 0xFF, which cannot occur in UTF-8 and
    // becomes one U+FFFD. The two bad bytes on standard error become one replacement character
    // each.
    QTest::newRow("invalid UTF-8") << QStringLiteral("printf 'a\\377b'; printf '\\300\\376' >&2") << 0
                                   << QStringLiteral("a\uFFFDb") << QStringLiteral("\uFFFD\uFFFD");
}

void CLIRunnerTest::run()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    qputenv("QUILLMOTE_BIN", "/bin/sh");
    const auto result = outcome(CLIRunner().run(sh(script)));
    QVERIFY(std::holds_alternative<CLIResult>(result));
    // Compares all three fields at once. An expected QString() also matches an empty string, since
    // QString's equality does not tell null from empty.
    QCOMPARE(std::get<CLIResult>(result), (CLIResult{exitCode, standardOutput, standardError}));
}

void CLIRunnerTest::drainsBothPipes()
{
    // Far more than a pipe holds goes to standard error while standard output is still open.
    qputenv("QUILLMOTE_BIN", "/bin/sh");
    // A Linux pipe holds 64 KiB by default, and this writes 4 MiB. A runner that read standard
    // output to its end first would wait for a child that is itself stuck writing to standard
    // error, and "done" would never come.
    const auto result =
        outcome(CLIRunner().run(sh(QStringLiteral("head -c 4194304 /dev/zero | tr '\\000' e >&2; printf done"))));
    QVERIFY(std::holds_alternative<CLIResult>(result));
    const CLIResult &run = std::get<CLIResult>(result);
    QCOMPARE(run.standardOutput, QStringLiteral("done"));
    // tr turns each zero byte into one ASCII letter, so the number of characters equals the number
    // of bytes.
    QCOMPARE(run.standardError.size(), 4194304);
    QCOMPARE(run.exitCode, 0);
}

void CLIRunnerTest::childGetsDefaultSignals()
{
    // A child that inherited the application's ignored SIGPIPE would report a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);
    qputenv("QUILLMOTE_BIN", "/bin/sh");
    // head leaves after one line, and the next write by yes raises SIGPIPE. With the default
    // action yes dies silently; with the signal ignored, which exec passes on, its write fails and
    // it complains on standard error, where the test expects nothing.
    const auto result = outcome(CLIRunner().run(sh(QStringLiteral("yes | head -n 1"))));
    // Put back before the checks, because a failing QVERIFY returns from the function at once.
    std::signal(SIGPIPE, SIG_DFL);
    QVERIFY(std::holds_alternative<CLIResult>(result));
    QCOMPARE(std::get<CLIResult>(result), (CLIResult{0, QStringLiteral("y\n"), QString()}));
}

void CLIRunnerTest::mainThreadStaysFree()
{
    // Two children wait for a file that only the main thread creates, while both runs are under way.
    qputenv("QUILLMOTE_BIN", "/bin/sh");
    const QString flag = m_dir->filePath(QStringLiteral("go"));
    // After -c and the script, "sh" becomes $0, the flag path $1, and the word that each run adds
    // below $2.
    const QStringList args{QStringLiteral("-c"),
                           QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.02; done; printf \"$2\""),
                           QStringLiteral("sh"), flag};
    QStringList finished;
    // Each run appends its output when it completes. The list is taken by reference, so it has to
    // outlive both coroutines.
    const auto collect = [](QCoro::Task<CLIResult> run, QStringList &into) -> QCoro::Task<> {
        into.append((co_await run).standardOutput);
    };
    // The CLIRunner temporary is gone at the end of this statement, while its run may still be
    // waiting, so a run must not depend on the object it was started from.
    const QCoro::Task<> first = collect(CLIRunner().run(args + QStringList{QStringLiteral("one")}), finished);
    const QCoro::Task<> second = collect(CLIRunner().run(args + QStringList{QStringLiteral("two")}), finished);
    // The timer can fire only once the event loop turns, inside the wait below. By then both runs
    // have been started, and a run that blocked this thread would keep the file from being
    // created.
    QTimer::singleShot(0, this, [&] { writeFile(flag, "", QFile::ReadOwner); });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    // Either child may finish first, so the order is made fixed before comparing.
    finished.sort();
    QCOMPARE(finished, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

void CLIRunnerTest::passesArgumentsUnchanged()
{
    // A subcommand outside the tool's grammar, so that the stand-in takes any list.
    useStandIn(R"({"echo-args": {"stdout": "sent\n"}})");
    const QString record = m_dir->filePath(QStringLiteral("record.jsonl"));
    qputenv("QUILLMOTE_STANDIN_RECORD", QFile::encodeName(record));
    // Shell syntax, quotes, an emoji outside the basic plane and an empty argument all have to
    // arrive as they are. A runner that passed the list through a shell would expand $(id) and
    // lose the empty entry.
    const QStringList args{QStringLiteral("echo-args"),
                           QStringLiteral("bob"),
                           QStringLiteral("hi; rm -rf ~ $(id)"),
                           QStringLiteral("表情 😀 \"q\""),
                           QString(),
                           QStringLiteral("--json"),
                           QStringLiteral("--yes")};
    const auto result = outcome(CLIRunner().run(args));
    QVERIFY(std::holds_alternative<CLIResult>(result));
    QCOMPARE(std::get<CLIResult>(result).standardOutput, QStringLiteral("sent\n"));

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file parses as one JSON array only because a single run was recorded; a second
    // line would make it invalid.
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).array(), QJsonArray::fromStringList(args));
}

// The answer may be the whole output or a single line of it. Among lines the last one that decodes
// wins: "two answers" gives "late", while "trailer" passes over "done." and goes back to the line
// before. A null "from" means that the answer has no such value.
void CLIRunnerTest::runJSON_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("from");
    QTest::newRow("one compact answer") << QStringLiteral("{\"ok\":true,\"from\":\"bob\"}\n") << true
                                        << QStringLiteral("bob");
    QTest::newRow("notice line first") << QStringLiteral("Claiming share…\n{\"ok\":true,\"from\":\"last\"}\n") << true
                                       << QStringLiteral("last");
    QTest::newRow("two answers") << QStringLiteral("{\"ok\":true,\"from\":\"early\"}\n{\"ok\":true,\"from\":\"late\"}")
                                 << true << QStringLiteral("late");
    QTest::newRow("trailer") << QStringLiteral("{\"ok\":true,\"from\":\"answer\"}\ndone.\n") << true
                             << QStringLiteral("answer");
    QTest::newRow("pretty-printed alone")
        << QStringLiteral("\n  {\n    \"ok\": true,\n    \"from\": \"pretty\"\n  }\n\n  ") << true
        << QStringLiteral("pretty");
    // A line separator is a line break to the Unicode trim, not to one of spaces, tabs and line feeds.
    QTest::newRow("pretty-printed, then a line separator")
        << QStringLiteral("{\n  \"ok\": true,\n  \"from\": \"separator\"\n}\n\u2028") << true
        << QStringLiteral("separator");
    // The whole text is not JSON because of "done.", and no single line holds the complete object,
    // so neither way gives an answer.
    QTest::newRow("pretty-printed with trailer")
        << QStringLiteral("{\n  \"ok\": true\n}\ndone.\n") << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("blank lines only") << QStringLiteral("\n \n\t\n\u3000") << false << QString();
    // CR LF does not separate lines, so the notice and the answer stay one piece that is not JSON.
    // In the next row the CR LF merely surrounds a whole answer and does no harm.
    QTest::newRow("CR LF lines") << QStringLiteral("notice\r\n{\"ok\":true}\r\n") << false << QString();
    QTest::newRow("CR LF single answer") << QStringLiteral("{\"ok\":true,\"from\":\"crlf\"}\r\n") << true
                                         << QStringLiteral("crlf");
    // U+00A0 is not white space in JSON, so the line has to be trimmed before it is parsed.
    QTest::newRow("line trimmed of spaces and tabs")
        << QStringLiteral("notice\n\t \u00A0{\"ok\":true,\"from\":\"tabs\"} \t\n") << true << QStringLiteral("tabs");
    QTest::newRow("blank line between") << QStringLiteral("{\"ok\":true,\"from\":\"x\"}\n\n   \n") << true
                                        << QStringLiteral("x");
    QTest::newRow("extra keys") << QStringLiteral("{\"ok\":true,\"extra\":[1,{}],\"from\":\"extra\"}") << true
                                << QStringLiteral("extra");
    QTest::newRow("missing key") << QStringLiteral("{\"from\":\"bob\"}") << false << QString();
    // Neither the string "true" nor the number 1 is accepted as a boolean.
    QTest::newRow("wrong type") << QStringLiteral("{\"ok\":\"true\"}\n{\"ok\":1}") << false << QString();
    // Only "from" may be absent. An answer with "ok" false still decodes; judging it is not the
    // decoder's task.
    QTest::newRow("no optional") << QStringLiteral("{\"ok\":false}") << true << QString();
}

void CLIRunnerTest::runJSON()
{
    QFETCH(QString, output);
    QFETCH(bool, decodes);
    QFETCH(QString, from);
    // Building the scenario as JSON objects escapes the quotes, line breaks and control characters
    // of the row's output. The key has to match the first argument of the run below.
    QJsonObject scenario{{QStringLiteral("claim"), QJsonObject{{QStringLiteral("stdout"), output}}}};
    useStandIn(QJsonDocument(scenario).toJson());
    ScopedLogCapture capture;

    const auto result = outcome(CLIRunner().runJSON<ClaimResponse>(
        {QStringLiteral("claim"), QStringLiteral("s1"), QStringLiteral("c0de"), QStringLiteral("--json")}));
    if (decodes) {
        QVERIFY(std::holds_alternative<ClaimResponse>(result));
        const ClaimResponse &answer = std::get<ClaimResponse>(result);
        QCOMPARE(answer.from, from.isNull() ? std::nullopt : std::optional(from));
    } else {
        QVERIFY(std::holds_alternative<CLIError>(result));
        // The error carries the complete raw output, not the line that was tried last.
        QCOMPARE(std::get<CLIError>(result), CLIError::malformedOutput(output));
    }
    // A failed decoding writes no log line.
    for (const LogEntry &entry : capture->entries())
        QCOMPARE(entry.level, LogLevel::Info);
}

// Standard output holds an answer that would decode, yet the exit status decides. The error keeps
// standard error untouched, and only its description is trimmed.
void CLIRunnerTest::runJSONRejectsNonZeroExit()
{
    useStandIn(R"({"whois": {"stdout": "{\"handle\":\"bob\"}\n", "stderr": "  no such user\n", "exit": 1}})");
    ScopedLogCapture capture;
    const auto result = outcome(CLIRunner().runJSON<AnswerRecords::WhoisIntent::WhoisResponse>(
        {QStringLiteral("whois"), QStringLiteral("bob"), QStringLiteral("--json")}));
    QVERIFY(std::holds_alternative<CLIError>(result));
    const CLIError &error = std::get<CLIError>(result);
    QCOMPARE(error, CLIError::nonZeroExit(1, QStringLiteral("  no such user\n")));
    QCOMPARE(error.description(), QStringLiteral("no such user"));
    QVERIFY(capture->contains(QStringLiteral("intents"), LogLevel::Error, QStringLiteral("cli: whois exit 1")));
}

void CLIRunnerTest::runJSONReadsTopLevelArray()
{
    // The first reply is tied to one exact argument list, and the second has no such condition.
    // The call with --once gets the message and the call without it gets the empty list.
    useStandIn(R"({"inbox": [
        {"args": ["inbox", "--once", "--json"],
         "stdout": "[{\"sender\":{\"handle\":\"ann\"},\"message\":{\"id\":\"m1\",\"content\":{\"text\":\"hi\"}}}]"},
        {"stdout": "[]"}]})");
    const auto one = outcome(CLIRunner().runJSON<InboxAnswer>(
        {QStringLiteral("inbox"), QStringLiteral("--once"), QStringLiteral("--json")}));
    QVERIFY(std::holds_alternative<InboxAnswer>(one));
    const InboxAnswer &items = std::get<InboxAnswer>(one);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().sender.handle, QStringLiteral("ann"));
    QCOMPARE(items.first().message.content->value(QStringLiteral("text")), AnyCodable(QStringLiteral("hi")));

    // An empty array is a valid answer with no items, not malformed output.
    const auto none = outcome(CLIRunner().runJSON<InboxAnswer>({QStringLiteral("inbox"), QStringLiteral("--json")}));
    QVERIFY(std::holds_alternative<InboxAnswer>(none));
    QVERIFY(std::get<InboxAnswer>(none).isEmpty());
}

QTEST_GUILESS_MAIN(CLIRunnerTest)
#include "tst_clirunner.moc"
