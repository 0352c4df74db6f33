#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class LoopbackConnection;

// One HTTP/1.1 GET to a server on this machine, over a connection of its own, bounded wherever a server
// could make it hold or work without end: the answer's head in bytes, lines and time, the silence between
// bytes, the time until the awaited part has come and the size of a kept body. Reads a body of announced
// length, a chunked one and one that ends with the connection. Follows no redirect. Main thread.
class HttpGet : public QObject {
    Q_OBJECT

public:
    // The head, status line included; a server that sends more fails the answer.
    static constexpr qsizetype maximumHeadBytes = 64 * 1024;
    static constexpr int maximumHeadLines = 100;

    // What becomes of the body.
    enum class Body {
        none,     // not read: the answer is whole once its head has come
        kept,     // collected up to `maximumBodyBytes` and handed out by takeBody()
        streamed, // handed to `received` as it comes, without a bound of size or time
    };
    // The awaited part of the answer is all of it, or its head for a body that is not kept.
    struct Bounds {
        std::chrono::milliseconds idle{0};     // the longest silence while it is awaited; 0 for none
        std::chrono::milliseconds deadline{0}; // when it must have come; 0 for never
        qint64 maximumBodyBytes = 0;           // of a kept body
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    HttpGet(quint16 port, const QByteArray &path, const Headers &headers, Body body, Bounds bounds,
            QObject *parent = nullptr);
    ~HttpGet() override;

    // Each piece of a streamed body, in order. It may call abort().
    std::function<void(QByteArrayView)> received;

    // Connects and sends the request; `finished` follows, from the event loop, exactly once.
    void start();
    // Ends the exchange now, as failed unless it had ended.
    void abort();

    bool isFinished() const { return m_phase == Phase::done; }
    // The answer's status, once its head has come.
    std::optional<int> status() const { return m_status; }
    // Why the answer is not whole; empty once it is.
    const QString &failure() const { return m_failure; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

Q_SIGNALS:
    void finished();

private:
    enum class Phase { head, fixedBody, chunkSize, chunkData, chunkEnd, bodyUntilClose, done };

    void readAvailable();
    // Takes what the socket holds.
    void takeAvailable();
    // What the socket holds of a kept body of announced length, once the buffer holds none of it.
    void readKeptBody();
    void connectionEnded();
    // Takes what the buffer holds from `m_offset` on, phase by phase.
    void process();
    // One step of the phase; false when it needs more bytes than the buffer holds.
    bool readHeadLine();
    bool takeHeadLine(QByteArrayView line);
    void headEnded();
    bool readChunkSize();
    bool readChunkEnd();
    bool readBody(qint64 wanted);
    void deliver(QByteArrayView bytes);
    void succeed();
    void fail(const QString &why);
    void end();

    const quint16 m_port;
    const QByteArray m_request;
    const Body m_bodyUse;
    const Bounds m_bounds;
    LoopbackConnection *m_connection;
    // Network time-outs run on the real clock, as the socket does: a virtual clock cannot cut its answer.
    QTimer m_idleTimer;
    QTimer m_deadlineTimer;

    Phase m_phase = Phase::head;
    QByteArray m_buffer; // received and not yet taken, from m_offset on
    qsizetype m_offset = 0;
    qsizetype m_headBytes = 0;
    int m_headLines = 0;
    std::optional<int> m_status;
    std::optional<qint64> m_contentLength;
    bool m_chunked = false;
    qint64 m_remaining = 0; // of the announced body or the current chunk
    QByteArray m_body;
    QString m_failure;
};
