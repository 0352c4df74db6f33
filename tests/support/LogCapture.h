#pragma once

#include "app/Log.h"

#include <QList>
#include <QMutex>
#include <QStringList>

#include <memory>

// Keeps every log entry in memory, so a test can read what was logged.
class CapturingLogSink final : public LogSink {
public:
    void write(const LogEntry &entry) override;
    QList<LogEntry> entries() const;
    QStringList messages(const QString &category = {}) const;
    bool contains(const QString &category, LogLevel level, const QString &message) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<LogEntry> m_entries;
};

// Captures every log entry for the lifetime of the guard.
class ScopedLogCapture {
public:
    ScopedLogCapture()
        : m_sink(std::make_shared<CapturingLogSink>())
    {
        Log::setSink(m_sink);
    }
    ~ScopedLogCapture() { Log::setSink(nullptr); }
    ScopedLogCapture(const ScopedLogCapture &) = delete;
    ScopedLogCapture &operator=(const ScopedLogCapture &) = delete;
    CapturingLogSink &operator*() const { return *m_sink; }
    CapturingLogSink *operator->() const { return m_sink.get(); }

private:
    std::shared_ptr<CapturingLogSink> m_sink;
};
