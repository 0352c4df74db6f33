#include "state/StateClient.h"

#include "app/Log.h"
#include "common/Text.h"
#include "state/DaemonManager.h"

#include <QCoroSignal>

#include <coroutine>
#include <malloc.h>
#include <system_error>

namespace {

// Resumes the awaiting coroutine after `delay` on the main scheduler.
struct Pause {
    Scheduler::Duration delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        Scheduler::main().schedule(delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

SSEDelegate::SSEDelegate(std::function<void()> onChanged, std::function<void()> onClose)
    : m_onChanged(std::move(onChanged))
    , m_onClose(std::move(onClose))
{
}

bool SSEDelegate::receive(QByteArrayView chunk)
{
    qsizetype lineStart = 0;
    qsizetype searchFrom = m_buffer.size(); // the bytes before the chunk hold no line feed
    m_buffer.append(chunk);
    for (qsizetype feed; (feed = m_buffer.indexOf('\n', searchFrom)) >= 0; searchFrom = lineStart) {
        examine(QByteArrayView(m_buffer).sliced(lineStart, feed - lineStart));
        lineStart = feed + 1;
    }
    m_buffer.remove(0, lineStart);
    if (m_buffer.size() <= maximumPendingBytes)
        return true;
    m_buffer.clear();
    return false;
}

void SSEDelegate::complete()
{
    m_buffer.clear();
    m_onClose();
}

void SSEDelegate::examine(QByteArrayView line)
{
    if (!line.isValidUtf8())
        return;
    const QString trimmed = Text::trimWhitespaceAndNewlines(QString::fromUtf8(line));
    if (trimmed == u"event: changed" || trimmed == u"event:changed")
        m_onChanged();
}

// The outcome of one GET: the body of a status-200 answer, or why there is none.
struct StateClient::Answer {
    std::optional<QByteArray> body;
    QString failure;
};

StateClient::StateClient(QObject *parent)
    : QObject(parent)
    , m_port(portFromEnvironment(qEnvironmentVariableIsSet("QUILLMOTE_WEB_PORT")
                                     ? std::optional(qEnvironmentVariable("QUILLMOTE_WEB_PORT"))
                                     : std::nullopt))
    , m_baseURL(QStringLiteral("http://127.0.0.1:") + QString::number(m_port))
{
}

StateClient::~StateClient() = default;

const Logger &StateClient::log() const
{
    return Log::stateclient();
}

qint64 StateClient::portFromEnvironment(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return defaultPort;
    QStringView digits(*value);
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return defaultPort;
    // A number that is no TCP port would give no usable address, so it counts as unreadable too.
    constexpr qint64 highestPort = 65535;
    qint64 magnitude = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return defaultPort;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > highestPort)
            return defaultPort; // also before it could overflow, however many digits follow
    }
    return negative || magnitude == 0 ? defaultPort : magnitude;
}

void StateClient::start()
{
    if (m_started) {
        refresh();
        return;
    }
    m_started = true;
    log().info(QStringLiteral("start: polling ") + m_baseURL.toString());
    [](QPointer<StateClient> self) -> QCoro::Task<> {
        co_await self->ensureServerRunning();
        if (self)
            co_await self->refresh();
    }(this);
    startPolling();
    connectSSE();
}

QCoro::Task<StateClient::Answer> StateClient::get(HttpGet::Body body, std::chrono::milliseconds timeout,
                                                  std::chrono::milliseconds deadline)
{
    const std::unique_ptr<HttpGet, LaterDeleter> request(
        new HttpGet(static_cast<quint16>(m_port), "/api/state", {}, body, {timeout, deadline, maximumBodyBytes}));
    HttpGet *const pending = request.get();
    pending->start();
    co_await qCoro(pending, &HttpGet::finished);
    if (!pending->failure().isEmpty())
        co_return Answer{std::nullopt, pending->failure()};
    if (*pending->status() != 200)
        co_return Answer{std::nullopt, QStringLiteral("bad server response (HTTP %1)").arg(*pending->status())};
    co_return Answer{pending->takeBody(), {}};
}

// Off the main thread: a large document takes a while to read, and the window must not stall on it.
QCoro::Task<StateClient::Decoded> StateClient::decode(QByteArray body, quint64 sequence)
{
    m_newestDecode->store(sequence);
    // No temporaries in the awaited expressions: g++ 12 may destroy them twice across the suspension.
    auto job = [body, sequence, newest = m_newestDecode]() -> Decoded {
        // Documents come faster than they are read: one that a later answer waits behind is not read.
        if (newest->load() != sequence)
            return {true, std::nullopt, nullptr};
        return Decoded::of(body);
    };
    try {
        co_return co_await m_decoder.run(std::move(job));
    } catch (const std::system_error &) {
        co_return Decoded::of(body); // no thread to spare
    }
}

StateClient::Decoded StateClient::Decoded::of(const QByteArray &body)
{
    // Each document is a few megabytes of small blocks that glibc keeps once freed; under a stream of
    // changes the process would grow by the documents it has read. Give that back before the next.
    malloc_trim(0);
    std::optional<PanelState> state = PanelState::decode(body);
    if (!state)
        return {};
    auto index = std::make_shared<const ConversationIndex>(state->contacts, state->messages);
    return {false, std::move(state), std::move(index)};
}

QCoro::Task<> StateClient::refresh()
{
    QPointer<StateClient> self(this);
    const quint64 sequence = ++m_readsSent;
    Answer answer = co_await get(HttpGet::Body::kept, readTimeout, readDeadline);
    Decoded document;
    if (self && answer.body) {
        // The server repeats itself between changes: the same bytes give the same document.
        if (!answer.body->isEmpty() && *answer.body == m_stateBody)
            document = {false, m_state, m_index};
        else {
            QByteArray body = *answer.body;
            document = co_await decode(std::move(body), sequence);
            if (document.superseded)
                co_return; // the newer answer is applied instead
        }
    }
    if (!self || sequence < m_newestApplied)
        co_return;
    m_newestApplied = sequence;
    if (document.state)
        readSucceeded(std::move(*document.state), std::move(document.index), std::move(*answer.body));
    else
        readFailed(answer.body ? QStringLiteral("the state document could not be read") : answer.failure);
}

void StateClient::readSucceeded(PanelState state, std::shared_ptr<const ConversationIndex> index, QByteArray body)
{
    Retired previous{std::exchange(m_state, std::move(state)), std::exchange(m_index, std::move(index)), {}};
    if (body != m_stateBody) {
        previous.body = std::exchange(m_stateBody, std::move(body));
        ++m_revision;
    }
    // A document that another one replaced is freed on the decoder's thread, with its index and its
    // bytes: for a long history that takes milliseconds which the window would miss. The same document
    // read again shares everything with the one kept.
    if (previous.index != m_index)
        m_decoder.retire(std::move(previous));
    Q_EMIT changed();
    if (m_connection == Connection::connected)
        return;
    m_connection = Connection::connected;
    Q_EMIT changed();
    log().info(QStringLiteral("connected: %1 msgs, %2 contacts")
                   .arg(QString::number(m_state.messages.size()), QString::number(m_state.contacts.size())));
}

void StateClient::readFailed(const QString &description)
{
    if (m_connection == Connection::offline)
        return;
    m_connection = Connection::offline;
    Q_EMIT changed();
    log().info(QStringLiteral("offline: ") + description);
    if (m_started && !m_autoStartInFlight) {
        m_autoStartInFlight = true;
        autoStart();
    }
}

QCoro::Task<> StateClient::autoStart()
{
    QPointer<StateClient> self(this);
    co_await ensureServerRunning();
    if (self)
        m_autoStartInFlight = false;
}

QCoro::Task<bool> StateClient::isServerResponding()
{
    const Answer answer = co_await get(HttpGet::Body::none, probeTimeout, probeDeadline);
    co_return answer.body.has_value();
}

QCoro::Task<bool> StateClient::ensureServerRunning()
{
    QPointer<StateClient> self(this);
    const bool answering = co_await isServerResponding();
    if (!self)
        co_return false;
    if (answering) {
        log().info(QStringLiteral("daemon: state server already responding — not spawning"));
        co_return true;
    }
    log().info(QStringLiteral("daemon: state server silent — attempting to spawn `quillmote web`"));
    if (!DaemonManager::shared().spawnWebServer(m_port, log())) {
        log().error(QStringLiteral("daemon: spawn failed (binary not found / exec error)"));
        co_return false;
    }
    for (int probe = 0; probe < spawnProbes; ++probe) {
        co_await Pause{spawnProbePause};
        if (!self)
            co_return false;
        const bool answered = co_await isServerResponding();
        if (!self)
            co_return false;
        if (answered) {
            log().info(QStringLiteral("daemon: spawned server is now responding"));
            co_await refresh();
            co_return true;
        }
    }
    log().error(QStringLiteral("daemon: spawned but /api/state did not answer within ~10s"));
    co_return false;
}

void StateClient::readForChange()
{
    if (m_changeReadRunning) {
        m_changeReadPending = true;
        return;
    }
    m_changeReadRunning = true;
    [](QPointer<StateClient> self) -> QCoro::Task<> {
        do {
            self->m_changeReadPending = false;
            co_await self->refresh();
        } while (self && self->m_changeReadPending);
        if (self)
            self->m_changeReadRunning = false;
    }(this);
}

void StateClient::startPolling()
{
    if (m_pollTimer)
        Scheduler::main().cancel(*m_pollTimer);
    m_pollTimer = Scheduler::main().schedule(
        pollInterval,
        [this] {
            startPolling(); // the next tick, 2 seconds on
            refresh();
        },
        this);
}

void StateClient::connectSSE()
{
    QPointer<StateClient> self(this);
    auto delegate = std::make_shared<SSEDelegate>(
        [self] {
            if (self)
                self->readForChange();
        },
        [self] {
            if (self)
                self->scheduleSSEReconnect();
        });
    // Its head is bounded like any answer's; its body has no time-out.
    auto *stream = new HttpGet(static_cast<quint16>(m_port), "/events", {{"Accept", "text/event-stream"}},
                               HttpGet::Body::streamed, {std::chrono::milliseconds(0), streamHeadDeadline, 0}, this);
    stream->received = [stream, delegate](QByteArrayView chunk) {
        if (!delegate->receive(chunk))
            stream->abort();
    };
    connect(stream, &HttpGet::finished, this, [stream, delegate] {
        stream->deleteLater();
        delegate->complete();
    });
    m_sseDelegate = delegate;
    m_sseTask = stream;
    stream->start();
}

void StateClient::scheduleSSEReconnect()
{
    if (m_sseTask && !m_sseTask->isFinished())
        m_sseTask->abort();
    m_sseTask.clear();
    m_sseDelegate.reset();
    Scheduler::main().schedule(
        reconnectDelay,
        [this] {
            if (m_started)
                connectSSE();
        },
        this);
}
