#include "platform/CanberraSound.h"

#include <canberra.h>

#include <dlfcn.h>

namespace {

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// ALSA's own error printer writes to standard error, which is the log where no journal runs; a machine
// without a sound card would get a dozen lines of it at the first play.
void silenceAlsa()
{
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa)
        return;
    if (auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(&ignoreAlsaError);
    // Kept loaded: the handler must stay in place for the sound backend that loads the same library.
}

} // namespace

CanberraSound::CanberraSound(QByteArray eventId)
    : m_eventId(std::move(eventId))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

CanberraSound::~CanberraSound()
{
    m_worker.waitForDone();
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSound::play()
{
    m_worker.start([this] { playOnWorker(); });
}

void CanberraSound::playOnWorker()
{
    if (!m_context && !m_contextFailed) {
        silenceAlsa();
        m_contextFailed = ca_context_create(&m_context) != CA_SUCCESS;
        if (!m_contextFailed) {
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quillmote Notifier", CA_PROP_APPLICATION_ID,
                                    "com.quillmote.Notifier", nullptr);
        }
    }
    if (!m_context)
        return;
    // No sound server, no sound card or no such sound in the theme: nothing plays, and that is all.
    ca_context_play(m_context, 0, CA_PROP_EVENT_ID, m_eventId.constData(), CA_PROP_CANBERRA_CACHE_CONTROL, "permanent",
                    nullptr);
}
