#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Helpers the tests share: where artefacts and fixtures live, and a blocking Unix-socket client.
namespace TestSupport {

QString artifactsDir();
// The path of a fixture executable built into the fixtures' bin directory.
QString fixture(const QString &name);
QString notifierBinary();
QString sourceDir();

// Between fork and exec of a child of this test process: the child gets SIGKILL when the thread that
// started it ends, with the test however it ends (a crash too); its children would otherwise hold the test
// runner's output open. Start such children from the main thread.
void endWithTestInChild();
// The same for every start of `process`.
void endWithTest(QProcess &process);

// How many of this process's threads have a name that starts with `prefix`.
int threadsNamed(const QByteArray &prefix);

// A plain blocking client of a Unix-domain stream socket.
class UnixClient {
public:
    UnixClient() = default;
    ~UnixClient();
    UnixClient(const UnixClient &) = delete;
    UnixClient &operator=(const UnixClient &) = delete;

    bool connectTo(const QString &path);
    bool send(const QByteArray &bytes);
    // Reads until a line feed arrives or `timeout` passes; the line without its line feed.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(3));
    void close();
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    QByteArray m_pending;
};

// Lets no file of this process grow past `bytes` while it lives, as a full disk would (a write past it
// fails with EFBIG, even for root); restores the limit after.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(long bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    unsigned long long m_softLimit = 0;
    bool m_set = false;
};

} // namespace TestSupport
