#include "state/StateClient.h"

#include "app/Log.h"
#include "common/Text.h"
#include "state/DaemonManager.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <coroutine>
#include <malloc.h>
#include <system_error>

namespace {

// The process's HTTP client for reads and probes, created on first use on the main thread. Never deleted,
// so a read still in flight at exit has somewhere to finish.
QNetworkAccessManager &sharedNetwork()
{
    static QNetworkAccessManager *const manager = [] {
        auto *created = new QNetworkAccessManager;
        created->setProxy(QNetworkProxy::NoProxy); // the server is on the loopback interface
        return created;
    }();
    return *manager;
}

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

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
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

QCoro::Task<StateClient::Answer> StateClient::get(const QString &path, std::chrono::milliseconds timeout,
                                                  std::chrono::milliseconds deadline)
{
    QNetworkRequest request(m_baseURL.resolved(QUrl(path)));
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(sharedNetwork().get(request));
    // Progress past the bound fails the read below; the reply's buffer also stops downloading at twice
    // the bound, so however fast the server sends, no more is held before the failure takes effect.
    reply->setReadBufferSize(2 * maximumBodyBytes);
    // Why the answer was cut short, if it was. The abort is queued, so the reply is never ended from
    // inside one of its own signals.
    const auto cut = std::make_shared<QString>();
    QNetworkReply *const pending = reply.get();
    const auto cutShort = [pending, cut](QString why) {
        if (!cut->isEmpty() || pending->isFinished())
            return;
        *cut = std::move(why);
        QMetaObject::invokeMethod(pending, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto tooLarge = [cutShort] {
        cutShort(QStringLiteral("the answer is larger than %1 bytes").arg(maximumBodyBytes));
    };
    // An announced length tells at once; otherwise what has arrived does.
    connect(pending, &QNetworkReply::downloadProgress, pending, [tooLarge](qint64, qint64 total) {
        if (total > maximumBodyBytes)
            tooLarge();
    });
    connect(pending, &QNetworkReply::readyRead, pending, [pending, tooLarge] {
        if (pending->bytesAvailable() > maximumBodyBytes)
            tooLarge();
    });
    QTimer::singleShot(deadline, pending, [cutShort, deadline] {
        cutShort(QStringLiteral("no whole answer within %1 s")
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()));
    });
    co_await pending;
    if (!cut->isEmpty())
        co_return Answer{std::nullopt, *cut};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Answer{std::nullopt, reply->errorString()};
    if (status.toInt() != 200)
        co_return Answer{std::nullopt, QStringLiteral("bad server response (HTTP %1)").arg(status.toInt())};
    co_return Answer{reply->readAll(), {}};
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
    const QString path = QStringLiteral("api/state");
    Answer answer = co_await get(path, readTimeout, readDeadline);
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
    if (body != m_stateBody) {
        m_stateBody = std::move(body);
        ++m_revision;
    }
    m_state = std::move(state);
    m_index = std::move(index);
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
    const QString path = QStringLiteral("api/state");
    const Answer answer = co_await get(path, probeTimeout, probeDeadline);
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
    QNetworkRequest request(m_baseURL.resolved(QUrl(QStringLiteral("events"))));
    request.setRawHeader("Accept", "text/event-stream");
    request.setTransferTimeout(0);

    // A client of its own per stream, freed once the stream has ended.
    auto *network = new QNetworkAccessManager(this);
    network->setProxy(QNetworkProxy::NoProxy);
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
    QNetworkReply *reply = network->get(request);
    connect(reply, &QIODevice::readyRead, this, [reply, delegate] {
        if (!delegate->receive(reply->readAll()))
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [network, delegate] {
        network->deleteLater();
        delegate->complete();
    });
    m_sseDelegate = delegate;
    m_sseTask = reply;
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
