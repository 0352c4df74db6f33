/*
 * Builds a JSON state document of predictable size and content and serves it over HTTP from a
 * second thread. A benchmark fills a Document, passes its bytes to Server::serve, and points its
 * client at port(). Each plain request is answered with the body set last, while event streams
 * stay open and get a line when serve announces a change. The body is shared between the caller's
 * thread and the server thread under a mutex; sockets and the stream list are touched on the
 * server thread alone. Create and destroy the Server from another thread than its own, since both
 * steps block on that thread.
 */
#pragma once

// A local state server of generated documents for the benchmarks: GET /api/state and GET /events on the
// loopback interface, answered on a thread of its own.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <nlohmann/json.hpp>

#include <pthread.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace StateServer {

// A message of the shapes a conversation carries: mostly prose of varying length, some code.
inline nlohmann::json message(int index, const std::string &peer)
{
    // The same index and peer give the same record, so runs are comparable. Of ten successive
    // indices one has code, one Chinese text, one a long note, and seven a short "ok".
    const std::string n = std::to_string(index);
    nlohmann::json content;
    switch (index % 10) {
    case 0:
        content = {{"parts",
                    {{{"kind", "text"}, {"text", "Here is the patch for change " + n}},
                     {{"kind", "code"},
                      {"code", "int main()\n{\n    return " + n + ";\n}"},
                      {"lang", "cpp"},
                      {"path", "src/main.cpp"}}}}};
        break;
    case 1:
        content = {{"text", "消息 " + n +
                                "：构建已完成，所有测试都通过了。请在合并之前再看一眼日志里的警告，"
                                "尤其是关于线程池大小的那一条，它在高负载时可能会变成问题。"}};
        break;
    case 2:
        content = {{"text", "A longer note " + n +
                                ": the quick brown fox jumps over the lazy dog, again and "
                                "again, until the line has to wrap at least once or twice in a "
                                "bubble of ordinary width, which is what long messages do."}};
        break;
    default:
        content = {{"text", "ok " + n}};
    }
    const bool out = index % 3 == 0;
    // One message per minute of a day, the day advancing every 1440 messages and wrapping after
    // 28, which keeps it valid in the month. Index 1500 gives minute 60 and day 1 + 1, so the 2nd
    // at 01:00.
    const int minute = index % (24 * 60);
    char createdAt[32];
    std::snprintf(createdAt, sizeof createdAt, "2025-03-%02dT%02d:%02d:00.123Z", 1 + index / (24 * 60) % 28,
                  minute / 60, minute % 60);
    nlohmann::json record = {{"id", "msg-" + n}, {"peer", peer},           {"direction", out ? "out" : "in"},
                             {"type", "chat"},   {"createdAt", createdAt}, {"content", std::move(content)}};
    // Only outgoing messages carry a status; every third index, from 0 on, is one.
    if (out)
        record["status"] = "delivered";
    return record;
}

// The state document the server hands out; grows by appended messages.
class Document {
public:
    // The current size becomes the index, so ids run msg-0, msg-1 and so on without gaps.
    void add(const std::string &peer) { m_messages.push_back(message(static_cast<int>(m_messages.size()), peer)); }
    void addContact(const std::string &handle)
    {
        m_contacts.push_back({{"handle", handle}, {"fingerprint", "SHA256:" + handle}, {"status", "online"}});
    }
    int size() const { return static_cast<int>(m_messages.size()); }
    // Needs at least one message: back() on an empty vector is undefined.
    std::string lastID() const { return m_messages.back()["id"].get<std::string>(); }
    QByteArray bytes() const
    {
        const nlohmann::json document = {{"self", {{"handle", "me"}, {"fingerprint", "SHA256:me"}}},
                                         {"contacts", m_contacts},
                                         {"messages", m_messages},
                                         {"pending", nlohmann::json::array()}};
        const std::string text = document.dump();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }

private:
    // Starts as an array so that a document without contacts holds [] and not null.
    nlohmann::json m_contacts = nlohmann::json::array();
    std::vector<nlohmann::json> m_messages;
};

// The server; its thread's CPU time is readable, so a figure can leave it out.
class Server : public QObject {
public:
    Server()
    {
        m_thread.start();
        // Takes m_listener along as its child, so connections are handled on the new thread.
        // m_thread has no parent and stays with the creator.
        moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Has to run on the server thread, as pthread_self() names the caller. The
                // blocking call also means that m_clock and m_port are set once the constructor
                // returns.
                pthread_getcpuclockid(pthread_self(), &m_clock);
                connect(&m_listener, &QTcpServer::newConnection, this, &Server::accept);
                m_listener.listen(QHostAddress::LocalHost);
                m_port = m_listener.serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Server() override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_listener.close();
                qDeleteAll(m_streams);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    double cpuMillis() const
    {
        timespec now{};
        clock_gettime(m_clock, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    // The next answers serve `body`; `announce` also tells the event streams.
    void serve(QByteArray body, bool announce)
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_body = std::move(body);
        }
        // Queued after the body is replaced, so a client that fetches on the event gets the new
        // document or a later one.
        if (announce)
            QMetaObject::invokeMethod(this, [this] {
                for (QTcpSocket *stream : std::as_const(m_streams))
                    stream->write("event: changed\ndata: {}\n\n");
            });
    }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Does nothing for a socket that never became a stream.
                m_streams.removeOne(socket);
                socket->deleteLater();
            });
        }
    }

    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        if (request.startsWith("GET /events")) {
            // No Content-Length and no close: the response stays open for later events.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n");
            m_streams.append(socket);
            return;
        }
        QByteArray body;
        {
            const QMutexLocker lock(&m_mutex);
            // Takes a reference-counted copy, so the lock isn't held while the socket is written.
            body = m_body;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n");
        socket->write(body);
        // Closes after the pending bytes have been written.
        socket->disconnectFromHost();
    }

    QThread m_thread;
    QTcpServer m_listener{this};
    clockid_t m_clock{};
    quint16 m_port = 0;
    QMutex m_mutex;
    QByteArray m_body;
    QList<QTcpSocket *> m_streams;
};

} // namespace StateServer
