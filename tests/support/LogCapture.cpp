/*
 * Stores log entries in arrival order behind one mutex, so that threads may log while a test
 * reads. Readers get copies, which later writes or a clear() leave untouched.
 */
#include "support/LogCapture.h"

#include <QMutexLocker>

void CapturingLogSink::write(const LogEntry &entry)
{
    QMutexLocker lock(&m_mutex);
    m_entries.append(entry);
}

QList<LogEntry> CapturingLogSink::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

QStringList CapturingLogSink::messages(const QString &category) const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (const LogEntry &entry : m_entries) {
        // An empty category, the default argument, selects the entries of every category.
        if (category.isEmpty() || entry.category == category)
            out.append(entry.message);
    }
    return out;
}

bool CapturingLogSink::contains(const QString &category, LogLevel level, const QString &message) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.contains(LogEntry{category, level, message});
}

void CapturingLogSink::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}
