#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// A TCP connection to a port of this machine's loopback interface, on the event loop of the thread that
// makes it: connects, sends one request and hands over what arrives. A plain socket rather than Qt's
// network module, whose libraries (proxies, Kerberos) every start would load for a local server.
class LoopbackConnection final : public QObject {
    Q_OBJECT
public:
    explicit LoopbackConnection(QObject *parent = nullptr);
    ~LoopbackConnection() override;

    // Connects to 127.0.0.1:`port` and sends `request` once connected.
    void open(quint16 port, QByteArray request);
    // Bytes that have arrived and wait to be read.
    qint64 bytesAvailable() const;
    // Reads up to `most` of them into `into`; how many it read.
    qint64 read(char *into, qint64 most);
    // Up to `most` of them.
    QByteArray read(qint64 most);
    // Closes the connection; nothing is signalled after.
    void close();

Q_SIGNALS:
    // More bytes have arrived; what is not read now is announced again.
    void readyRead();
    // The server closed the connection (or reset it) after everything it sent had been read.
    void ended();
    void failed(const QString &description);

private:
    void connectedOrFailed();
    void sendRest();
    void arrived();
    // After a failed call: its description, or ended() for the ways a server hangs up.
    void lost(int error);

    int m_fd = -1;
    QByteArray m_unsent;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    bool m_connected = false;
};
