#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

// Counts the events of one type that reach `watched` while it lives. Watching the application counts
// them for every object of the main thread.
class EventCount final : public QObject {
public:
    EventCount(QEvent::Type type, QObject *watched)
        : m_type(type)
        , m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    ~EventCount() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    EventCount(const EventCount &) = delete;
    EventCount &operator=(const EventCount &) = delete;

    int seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_seen += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    const QEvent::Type m_type;
    QPointer<QObject> m_watched;
    int m_seen = 0;
};
