#pragma once

#include "platform/EventSound.h"

#include <QByteArray>
#include <QThreadPool>

#include <memory>

struct ca_context;

// Plays one event of the freedesktop sound theme through libcanberra. The library is loaded and the
// context opened on first play, and every call into libcanberra runs on one worker thread, since opening
// an audio backend may block.
class CanberraSound final : public EventSound {
public:
    explicit CanberraSound(QByteArray eventId);
    ~CanberraSound() override;
    CanberraSound(const CanberraSound &) = delete;
    CanberraSound &operator=(const CanberraSound &) = delete;

    void play() override;

private:
    struct Library;

    void playOnWorker();

    const QByteArray m_eventId;
    std::unique_ptr<const Library> m_library;
    ca_context *m_context = nullptr;
    bool m_contextFailed = false;
    QThreadPool m_worker;
};
