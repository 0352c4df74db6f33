#pragma once

#include "app/Log.h"

#include <functional>
#include <memory>

// The desktop's log: journald where its socket exists and takes the lines, standard error otherwise.
namespace SystemLog {

// Journald unless QUILLMOTE_LOG_STDERR=1 or no journal socket exists.
std::shared_ptr<LogSink> defaultSink();

// "[<category>] <level>: <message>" lines on standard error; debug lines only with QUILLMOTE_LOG_DEBUG=1.
class StderrSink final : public LogSink {
public:
    explicit StderrSink(bool includeDebug);
    void write(const LogEntry &entry) override;

private:
    bool m_includeDebug;
};

// Structured journal entries with SYSLOG_IDENTIFIER, QUILLMOTE_SUBSYSTEM, QUILLMOTE_CATEGORY, PRIORITY.
// An entry the journal does not take goes to `fallback`: a socket file with no journald behind it passes
// the existence check, and its lines would be lost.
class JournalSink final : public LogSink {
public:
    // Hands one entry to the journal; 0 or more when it was taken, a negative errno when not.
    using Send = std::function<int(const LogEntry &)>;
    static int sendToJournal(const LogEntry &entry);

    explicit JournalSink(std::shared_ptr<LogSink> fallback, Send send = sendToJournal);
    void write(const LogEntry &entry) override;

private:
    std::shared_ptr<LogSink> m_fallback;
    Send m_send;
};

} // namespace SystemLog
