#pragma once

#include "common/Scheduler.h"
#include "common/SerialWorker.h"
#include "state/ConversationIndex.h"
#include "state/HttpGet.h"
#include "state/StateModels.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Logger;

// Splits the server's event stream into lines and announces every "event: changed" (or "event:changed")
// line; every other line is ignored. Chunks may split a line anywhere.
class SSEDelegate {
public:
    // An unfinished line longer than this ends the stream, so a server that never sends a line feed
    // cannot grow the buffer without end.
    static constexpr qsizetype maximumPendingBytes = 1024 * 1024;

    SSEDelegate(std::function<void()> onChanged, std::function<void()> onClose);

    // Takes the next chunk and calls onChanged once per change line it completes. False when the
    // unfinished line has outgrown maximumPendingBytes: the stream should be ended.
    bool receive(QByteArrayView chunk);
    // The stream has ended, with or without an error: calls onClose. An unfinished line is dropped.
    void complete();

private:
    void examine(QByteArrayView line);

    std::function<void()> m_onChanged;
    std::function<void()> m_onClose;
    QByteArray m_buffer; // the bytes after the last line feed
};

// The conversation window's copy of the supervision web server's state: reads /api/state when started,
// every 2 seconds and on every change the event stream /events announces; tracks whether the server
// answers and has the tool start it when it is silent. Once started it never stops. Main thread only.
class StateClient : public QObject {
    Q_OBJECT

public:
    enum class Connection { connecting, connected, offline };

    static constexpr qint64 defaultPort = 4599;
    static constexpr std::chrono::milliseconds readTimeout{4000};
    static constexpr std::chrono::milliseconds probeTimeout{2000};
    // A read or a probe whose whole answer has not come within this time fails, however steadily its
    // bytes trickle in (the time-outs above only bound the silence between them).
    static constexpr std::chrono::milliseconds readDeadline{10000};
    static constexpr std::chrono::milliseconds probeDeadline{5000};
    // The event stream's head must have come within this time; its body may rest for ever.
    static constexpr std::chrono::milliseconds streamHeadDeadline{10000};
    // A longer answer fails the read before more of it is held. A read holds about eight times its
    // document at its peak (the bytes, the decoded records and their index), so this bound keeps a read
    // near 2 GB, and a history of two million short messages still opens.
    static constexpr qint64 maximumBodyBytes = 256 * 1024 * 1024;
    static constexpr Scheduler::Duration pollInterval{2000};
    static constexpr Scheduler::Duration reconnectDelay{3000};
    static constexpr Scheduler::Duration spawnProbePause{500};
    static constexpr int spawnProbes = 20;

    // Reads QUILLMOTE_WEB_PORT; no network activity.
    explicit StateClient(QObject *parent = nullptr);
    ~StateClient() override;

    // The last document read successfully; the empty document before the first.
    const PanelState &state() const { return m_state; }
    // What the conversation window derives from `state`: made with it, off the main thread.
    const ConversationIndex &index() const { return *m_index; }
    Connection connection() const { return m_connection; }
    // "http://127.0.0.1:<port>", the root of every request.
    const QUrl &baseURL() const { return m_baseURL; }
    qint64 port() const { return m_port; }
    bool isStarted() const { return m_started; }
    bool autoStartInFlight() const { return m_autoStartInFlight; }
    // Grows whenever `state` takes a document that was read afresh, not when the server repeats the
    // previous answer byte for byte: what is derived from `state` may be kept per revision.
    quint64 revision() const { return m_revision; }

    // The port that a value of QUILLMOTE_WEB_PORT names: a decimal integer with an optional sign and
    // nothing else, in the TCP port range; defaultPort for any other value.
    static qint64 portFromEnvironment(const std::optional<QString> &value);

    // The first call reads at once (after making sure the server runs), then every 2 seconds, and opens
    // the event stream; every later call only reads once more.
    void start();
    // One read of /api/state that updates `state` and `connection`.
    QCoro::Task<> refresh();
    // One probe of /api/state: true when it answers status 200.
    QCoro::Task<bool> isServerResponding();
    // True when the server answers, if need be after having the tool start it and waiting for it.
    QCoro::Task<bool> ensureServerRunning();

Q_SIGNALS:
    // After every change of state or connection; a successful read always announces one, also when it
    // brought the same document.
    void changed();

private:
    struct Answer;

    // GET /api/state. `timeout` bounds the silence between bytes, `deadline` the awaited part: the whole
    // answer, or its head when the body is not read; a body past maximumBodyBytes fails too.
    QCoro::Task<Answer> get(HttpGet::Body body, std::chrono::milliseconds timeout, std::chrono::milliseconds deadline);
    // A decoded answer and its index, or none when a later answer came while this one waited for the
    // worker.
    struct Decoded {
        bool superseded = false;
        std::optional<PanelState> state;
        std::shared_ptr<const ConversationIndex> index;
        static Decoded of(const QByteArray &body);
    };
    QCoro::Task<Decoded> decode(QByteArray body, quint64 sequence);
    // What a newer document replaced.
    struct Retired {
        PanelState state;
        std::shared_ptr<const ConversationIndex> index;
        QByteArray body;
    };
    void readSucceeded(PanelState state, std::shared_ptr<const ConversationIndex> index, QByteArray body);
    void readFailed(const QString &description);
    QCoro::Task<> autoStart();
    // A change the event stream announced: read now, or once the read for an earlier change has ended;
    // every change announced meanwhile shares that one read.
    void readForChange();
    void startPolling();
    void connectSSE();
    void scheduleSSEReconnect();
    const Logger &log() const;

    PanelState m_state = PanelState::empty();
    QByteArray m_stateBody; // the answer `m_state` was decoded from
    std::shared_ptr<const ConversationIndex> m_index =
        std::make_shared<const ConversationIndex>(m_state.contacts, m_state.messages);
    Connection m_connection = Connection::connecting;
    qint64 m_port;
    QUrl m_baseURL;
    QPointer<HttpGet> m_sseTask;
    std::shared_ptr<SSEDelegate> m_sseDelegate;
    std::optional<Scheduler::JobId> m_pollTimer;
    bool m_started = false;
    bool m_autoStartInFlight = false;
    quint64 m_revision = 0;
    // The read whose answer was given to the decoder last.
    std::shared_ptr<std::atomic<quint64>> m_newestDecode = std::make_shared<std::atomic<quint64>>(0);
    // Decodes every document off the main thread, one after the other on one thread.
    SerialWorker m_decoder;
    // Reads overlap: an answer to a read sent before the last one applied is dropped.
    quint64 m_readsSent = 0;
    quint64 m_newestApplied = 0;
    bool m_changeReadRunning = false;
    bool m_changeReadPending = false;
};
