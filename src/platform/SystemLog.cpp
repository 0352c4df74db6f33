/*
 * Writes log entries to journald or as text lines on standard error. defaultSink() builds the
 * standard-error sink in either case, because the journal sink keeps it as its fallback. The
 * journal sink tries the journal first for each entry and passes on only those it refuses, so the
 * choice is made again per entry.
 */
#include "platform/SystemLog.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <systemd/sd-journal.h>

#include <cstdio>
#include <utility>

namespace SystemLog {

namespace {

const char *levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

// Syslog severities, where a lower number is more severe; 5 (notice) has no level here, so Warning
// is 4 and Info 6.
int priority(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return 7;
    case LogLevel::Info:
        return 6;
    case LogLevel::Warning:
        return 4;
    case LogLevel::Error:
        return 3;
    }
    return 6;
}

bool envIsOne(const char *name)
{
    // Only the exact text "1" counts: an unset variable reads as an empty string, and "true"
    // leaves the switch off.
    return qEnvironmentVariable(name) == QLatin1String("1");
}

} // namespace

std::shared_ptr<LogSink> defaultSink()
{
    // sd_journal_send reports success even without a journal, so the socket decides.
    auto standardError = std::make_shared<StderrSink>(envIsOne("QUILLMOTE_LOG_DEBUG"));
    if (!envIsOne("QUILLMOTE_LOG_STDERR") && QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket")))
        return std::make_shared<JournalSink>(std::move(standardError));
    return standardError;
}

StderrSink::StderrSink(bool includeDebug)
    : m_includeDebug(includeDebug)
{
}

void StderrSink::write(const LogEntry &entry)
{
    if (entry.level == LogLevel::Debug && !m_includeDebug)
        return;
    // One arg() call fills all three places in a single pass, so a "%1" inside a message stays as
    // written.
    const QByteArray line = QStringLiteral("[%1] %2: %3\n")
                                .arg(entry.category, QLatin1String(levelName(entry.level)), entry.message)
                                .toUtf8();
    // Never freed: a tool run may log from its thread while the process exits.
    static QMutex *const mutex = new QMutex;
    QMutexLocker lock(mutex);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

int JournalSink::sendToJournal(const LogEntry &entry)
{
    const QByteArray message = entry.message.toUtf8();
    const QByteArray category = entry.category.toUtf8();
    // Each format string takes the argument after it, and the closing nullptr ends the list.
    return sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", priority(entry.level),
                           "SYSLOG_IDENTIFIER=quillmote-notifier", "QUILLMOTE_SUBSYSTEM=%s", Log::subsystem,
                           "QUILLMOTE_CATEGORY=%s", category.constData(), nullptr);
}

JournalSink::JournalSink(std::shared_ptr<LogSink> fallback, Send send)
    : m_fallback(std::move(fallback))
    , m_send(std::move(send))
{
}

void JournalSink::write(const LogEntry &entry)
{
    // The journal gets debug entries too; one it refuses still meets the fallback's own debug
    // filter.
    if (m_send(entry) < 0)
        m_fallback->write(entry);
}

} // namespace SystemLog
