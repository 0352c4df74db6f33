#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/resource.h>

// How a run of the notifier ended.
struct NotifierExit {
    // False when it did not start or did not end in time.
    bool ended = false;
    // -1 when it crashed or did not end.
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// The built notifier started by a test as a desktop starts it: inside the test's sandbox (its private
// session bus, throw-away home and XDG directories), with a QUILLMOTE_HOME of its own for the socket, and
// its log, which it writes on standard error, captured and passed on to the test's standard error.
class NotifierProcess {
public:
    // With a home of its own.
    NotifierProcess();
    // In `environment` as it is, another notifier's for instance, to reach that one's home and bus.
    explicit NotifierProcess(const QProcessEnvironment &environment);
    // Ends a notifier that still runs.
    ~NotifierProcess();
    NotifierProcess(const NotifierProcess &) = delete;
    NotifierProcess &operator=(const NotifierProcess &) = delete;

    // What it starts in; change it before start().
    QProcessEnvironment &environment() { return m_environment; }
    const QProcessEnvironment &environment() const { return m_environment; }
    QString home() const;
    QString socketPath() const;

    // Before start(): no file it writes may grow past `bytes`, as under `ulimit -f`.
    void limitFileSize(rlim_t bytes) { m_fileSizeLimit = bytes; }

    // Starts it with `arguments`; false when it cannot start (or its home cannot be made).
    bool start(const QStringList &arguments = {});
    // Starts it and waits until it has launched (the launch line of its log).
    bool launch(const QStringList &arguments = {}, int timeout = 15000);
    // Everything it has written on standard error so far.
    QString log();
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Waits for its end while the test's event loop runs.
    NotifierExit finish(int timeout = 30000);
    // Starts it with `arguments` and waits for its end: a command-line front or a second start.
    NotifierExit run(const QStringList &arguments, int timeout = 30000);
    // Sends `signal` and waits for the end.
    NotifierExit stop(int signal = SIGTERM, int timeout = 10000);

private:
    void takeLog();

    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_log;
    std::optional<rlim_t> m_fileSizeLimit;
};
