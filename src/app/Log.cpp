/*
 * Carries log messages from the channels to one process-wide sink. The level methods and
 * Log::emit() all end in Logger::write(), which bounds the text, builds the entry and hands it to
 * the sink of the moment. The sink is shared state behind a mutex, made on first use and
 * replaceable at run time.
 */
#include "app/Log.h"

#include "common/Text.h"
#include "platform/SystemLog.h"

#include <QMutexLocker>

#include <array>

namespace {

QMutex g_sinkMutex;
std::shared_ptr<LogSink> g_sink;

// Returns a shared pointer of its own, so the lock is free again before the sink writes, and a
// sink replaced meanwhile lives until that write ends. Several threads may therefore be inside one
// sink's write() at once.
std::shared_ptr<LogSink> currentSink()
{
    QMutexLocker lock(&g_sinkMutex);
    // Empty at start and after setSink(nullptr). The mutex is held and not recursive, so making
    // the default sink must not log through a Logger.
    if (!g_sink)
        g_sink = SystemLog::defaultSink();
    return g_sink;
}

QString bounded(const QString &message)
{
    // A message of exactly 4096 units passes unchanged; one of 4097 is cut, and the ellipsis is
    // added on top of the limit.
    if (message.size() <= Log::maximumMessageLength)
        return message;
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

#define QUILLMOTE_LOGGER(function, name)                                                                               \
    const Logger &function()                                                                                           \
    {                                                                                                                  \
        static constexpr Logger logger(name);                                                                          \
        return logger;                                                                                                 \
    }
// A Logger holds just a pointer to its literal and is a compile-time constant, so a channel can be
// used even during static initialisation.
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
    // These must stay in lower case, since they are sought in the lowered message. They match
    // inside longer words too: "2 Errors" is logged as an error.
    static const std::array<QString, 6> errorWords = {
        QStringLiteral("failed"), QStringLiteral("error"),    QStringLiteral("denied"),
        QStringLiteral("cannot"), QStringLiteral("disabled"), QStringLiteral("dropped"),
    };
    const QString lowered = message.toLower();
    for (const QString &word : errorWords) {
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
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

} // namespace Log
