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

// libcanberra, and the audio codecs and backends it links, are loaded with the first sound rather than
// with the program, which mostly never plays one.
struct CanberraSound::Library {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;

    // Kept loaded once opened: the contexts it made live until the sound goes.
    static std::unique_ptr<const Library> open()
    {
        void *handle = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        auto library = std::make_unique<Library>();
        library->create = symbol<decltype(create)>(handle, "ca_context_create");
        library->changeProps = symbol<decltype(changeProps)>(handle, "ca_context_change_props");
        library->play = symbol<decltype(play)>(handle, "ca_context_play");
        library->destroy = symbol<decltype(destroy)>(handle, "ca_context_destroy");
        if (!library->create || !library->changeProps || !library->play || !library->destroy)
            return nullptr;
        return library;
    }

private:
    template<typename Function>
    static Function symbol(void *handle, const char *name)
    {
        return reinterpret_cast<Function>(dlsym(handle, name));
    }
};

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
        m_library->destroy(m_context);
}

void CanberraSound::play()
{
    m_worker.start([this] { playOnWorker(); });
}

void CanberraSound::playOnWorker()
{
    if (!m_context && !m_contextFailed) {
        silenceAlsa();
        m_library = Library::open();
        m_contextFailed = !m_library || m_library->create(&m_context) != CA_SUCCESS;
        if (!m_contextFailed) {
            m_library->changeProps(m_context, CA_PROP_APPLICATION_NAME, "Quillmote Notifier", CA_PROP_APPLICATION_ID,
                                   "com.quillmote.Notifier", nullptr);
        }
    }
    if (!m_context)
        return;
    // No sound server, no sound card or no such sound in the theme: nothing plays, and that is all.
    m_library->play(m_context, 0, CA_PROP_EVENT_ID, m_eventId.constData(), CA_PROP_CANBERRA_CACHE_CONTROL, "permanent",
                    nullptr);
}
