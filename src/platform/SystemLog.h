#pragma once

#include "app/Log.h"

#include <memory>

// The desktop's log: journald where its socket exists, standard error otherwise.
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
class JournalSink final : public LogSink {
public:
    void write(const LogEntry &entry) override;
};

} // namespace SystemLog
