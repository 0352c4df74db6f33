#pragma once

#include "platform/EventSound.h"

#include <QByteArray>
#include <QThreadPool>

struct ca_context;

// Plays one event of the freedesktop sound theme through libcanberra. The context is opened on first
// play, and every call into libcanberra runs on one worker thread, since opening an audio backend may
// block.
class CanberraSound final : public EventSound {
public:
    explicit CanberraSound(QByteArray eventId);
    ~CanberraSound() override;
    CanberraSound(const CanberraSound &) = delete;
    CanberraSound &operator=(const CanberraSound &) = delete;

    void play() override;

private:
    void playOnWorker();

    const QByteArray m_eventId;
    ca_context *m_context = nullptr;
    bool m_contextFailed = false;
    QThreadPool m_worker;
};
