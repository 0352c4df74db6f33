/*
 * Hands log entries from the channels' loggers to one process-wide sink. Logger::write builds the
 * entry, shortens a long message and takes the sink from a mutex-guarded slot, which setSink can
 * refill while other threads log. The level is the caller's choice or, through emit, follows from
 * words in the message.
 */
#include "app/Log.h"

#include "common/Text.h"
#include "platform/SystemLog.h"

#include <QMutexLocker>

#include <array>

namespace {

struct SinkSlot {
    QMutex mutex;
    std::shared_ptr<LogSink> sink;
};

// Never freed: a tool run on a detached thread may end, and log, while the process exits and after the
// static destructors have run.
SinkSlot &sinkSlot()
{
    static SinkSlot *const slot = new SinkSlot;
    return *slot;
}

// Returns a shared owner, so a sink replaced by setSink during a write lives until that write
// ends. The lock is released before the write, so a sink must cope with calls from several threads
// at once.
std::shared_ptr<LogSink> currentSink()
{
    SinkSlot &slot = sinkSlot();
    QMutexLocker lock(&slot.mutex);
    // Runs at first use and again after setSink(nullptr). The mutex is held and not recursive, so
    // defaultSink() must not log through a Logger.
    if (!slot.sink)
        slot.sink = SystemLog::defaultSink();
    return slot.sink;
}

QString bounded(const QString &message)
{
    if (message.size() <= Log::maximumMessageLength)
        return message;
    // A message of 4096 units passes unchanged; one of 4097 is cut, and the ellipsis comes on top
    // of the limit.
    return Text::leadingCodeUnits(message, Log::maximumMessageLength) + Text::ellipsis;
}

} // namespace

void Logger::debug(const QString &message) const
{
    write(LogLevel::Debug, message);
}
void Logger::info(const QString &message) const
{
    write(LogLevel::Info, message);
}
void Logger::warning(const QString &message) const
{
    write(LogLevel::Warning, message);
}
void Logger::error(const QString &message) const
{
    write(LogLevel::Error, message);
}

void Logger::write(LogLevel level, const QString &message) const
{
    currentSink()->write(LogEntry{category(), level, bounded(message)});
}

namespace Log {

// Each logger is a compile-time constant with nothing to destroy, so it can be used during static
// initialization and after static destructors.
#define QUILLMOTE_LOGGER(function, name)                                                                               \
    const Logger &function()                                                                                           \
    {                                                                                                                  \
        static constexpr Logger logger(name);                                                                          \
        return logger;                                                                                                 \
    }
QUILLMOTE_LOGGER(lifecycle, "lifecycle")
QUILLMOTE_LOGGER(socket, "socket")
QUILLMOTE_LOGGER(notch, "notch")
QUILLMOTE_LOGGER(notify, "notify")
QUILLMOTE_LOGGER(fill, "fill")
QUILLMOTE_LOGGER(reply, "reply")
QUILLMOTE_LOGGER(menubar, "menubar")
QUILLMOTE_LOGGER(intents, "intents")
QUILLMOTE_LOGGER(stateclient, "stateclient")
QUILLMOTE_LOGGER(mainwindow, "mainwindow")
QUILLMOTE_LOGGER(nativePreview, "native-preview")
#undef QUILLMOTE_LOGGER

LogLevel levelFor(const QString &message)
{
    static const std::array<QString, 6> errorWords = {
        QStringLiteral("failed"), QStringLiteral("error"),    QStringLiteral("denied"),
        QStringLiteral("cannot"), QStringLiteral("disabled"), QStringLiteral("dropped"),
    };
    const QString lowered = message.toLower();
    for (const QString &word : errorWords) {
        // Matches inside words too: "2 Errors found" is lowered and contains "error", so it gets
        // error level.
        if (lowered.contains(word))
            return LogLevel::Error;
    }
    return LogLevel::Info;
}

void emit(const Logger &logger, const QString &message)
{
    logger.write(levelFor(message), message);
}

void setSink(std::shared_ptr<LogSink> sink)
{
    SinkSlot &slot = sinkSlot();
    QMutexLocker lock(&slot.mutex);
    slot.sink = std::move(sink);
}

} // namespace Log
