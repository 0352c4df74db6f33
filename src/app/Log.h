#pragma once

#include <QString>

#include <memory>

enum class LogLevel { Debug, Info, Warning, Error };

struct LogEntry {
    QString category;
    LogLevel level;
    QString message;
    friend bool operator==(const LogEntry &, const LogEntry &) = default;
};

// Where log entries go; the default writes to the journal, or to standard error where none runs.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry &entry) = 0;
};

// One channel of the application's log, under the subsystem "com.quillmote.notifier".
class Logger {
public:
    explicit constexpr Logger(const char *category)
        : m_category(category)
    {
    }
    QString category() const { return QString::fromLatin1(m_category); }

    void debug(const QString &message) const;
    void info(const QString &message) const;
    void warning(const QString &message) const;
    void error(const QString &message) const;
    void write(LogLevel level, const QString &message) const;

private:
    const char *m_category;
};

namespace Log {

inline constexpr const char *subsystem = "com.quillmote.notifier";
// A longer message is cut to this many UTF-16 code units and ends with "…", so outside text (a link, a
// frame) cannot make one line of any size.
inline constexpr qsizetype maximumMessageLength = 4096;

const Logger &lifecycle();
const Logger &socket();
const Logger &notch();
const Logger &notify();
const Logger &fill();
const Logger &reply();
const Logger &menubar();
const Logger &intents();
const Logger &stateclient();
const Logger &mainwindow();
const Logger &nativePreview();

// Writes `message` at error level when it contains "failed", "error", "denied", "cannot", "disabled" or
// "dropped" in any letter case, else at info level.
void emit(const Logger &logger, const QString &message);
LogLevel levelFor(const QString &message);

// The text that stands for a private value in every sink.
inline QString privateValue()
{
    return QStringLiteral("<private>");
}

// Replaces the process's sink; nullptr restores the default one.
void setSink(std::shared_ptr<LogSink> sink);

} // namespace Log
