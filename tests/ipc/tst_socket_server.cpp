/*
 * Runs real SocketServer objects inside the test process and talks to them over Unix sockets,
 * checking framing, fairness, size and client limits, broadcasts, shutdown and the conditions
 * under which a server refuses to start. Harness owns one server and records the frames and log
 * lines it hands back; these arrive through the main thread's event loop, so a test has to keep
 * that loop turning while it waits. Ordinary clients live in the test process, while a ClientCrowd
 * is forked off where descriptors are being counted or used up. Log lines are compared word for
 * word and are often the signal a test waits for. Descriptor limits and the umask belong to the
 * whole process, so the tests that change them put them back.
 */
#include "ipc/SocketServer.h"
#include "support/EventCount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using TestSupport::UnixClient;

namespace {

// Neither frame ends in a line feed: the tests add it themselves, so they can also split a frame
// or leave it unfinished.
const QByteArray frameA = R"({"type":"notify","sender":"a","body":"one","msgId":"1"})";
const QByteArray frameB = R"({"type":"notify","sender":"b","body":"two","msgId":"2"})";

// A server in a directory of its own, with its callbacks recorded.
struct Harness {
    // Declared before the server, so it is destroyed after it: the directory is still there while
    // the server goes away.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qs.XXXXXX")};
    std::shared_ptr<SocketServer> server;
    QList<NotifyFrame> frames;
    QStringList logs;

    // Without a path the server listens in the harness's own directory; a path from the caller
    // lets two servers meet at one socket. The callbacks are set before start(), so the first log
    // line is recorded too.
    explicit Harness(const QString &path = {})
    {
        server = SocketServer::make(path.isEmpty() ? socketPath() : path);
        server->onNotify = [this](const NotifyFrame &frame) { frames.append(frame); };
        server->onLog = [this](const QString &line) { logs.append(line); };
    }
    // The callbacks point into this object. The destructor's body runs before the members are
    // destroyed, so the server is stopped while both lists still exist.
    ~Harness() { server->stop(); }

    QString socketPath() const { return dir.path() + QStringLiteral("/notifier.sock"); }

    // The first log line decides: if the server reports anything else before "listening at", this
    // returns false. Callers can therefore count on that line being the first in the log.
    bool startListening()
    {
        server->start();
        return QTest::qWaitFor([this] { return !logs.isEmpty(); }) &&
               logs.first().startsWith(QStringLiteral("socket: listening at "));
    }

    // A connect succeeds as soon as the kernel has queued it, before the server accepts it, so
    // this waits until the server has counted the client. The count must not fall meanwhile, so
    // this does not suit a moment when another client is leaving.
    bool connect(UnixClient &client)
    {
        const auto before = server->clientCount();
        return client.connectTo(server->path()) && QTest::qWaitFor([&] { return server->clientCount() > before; });
    }

    // Broadcasts and waits for the result; empty when none came.
    template<typename Frame>
    std::optional<bool> broadcast(const Frame &frame)
    {
        // Shared with the callback, so a result that comes after the wait has given up still finds
        // somewhere to go.
        const auto result = std::make_shared<std::optional<bool>>();
        server->broadcast(frame, [result](bool delivered) { *result = delivered; });
        (void)QTest::qWaitFor([&] { return result->has_value(); });
        return *result;
    }

    // Lists the senders in order of arrival, with one entry per frame, so repeated senders stay
    // visible.
    QStringList senders() const
    {
        QStringList out;
        for (const NotifyFrame &frame : frames)
            out.append(frame.sender);
        return out;
    }
};

// Each body is the frame's index, so a test can see both loss and reordering. With sender "a" and
// a count of 2 the bodies are "0" and "1".
QByteArray numberedFrames(const QString &sender, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes +=
            QStringLiteral("{\"type\":\"notify\",\"sender\":\"%1\",\"body\":\"%2\"}\n").arg(sender).arg(i).toUtf8();
    return bytes;
}

// The bytes waiting in `fd`'s receive queue.
int unreadBytes(int fd)
{
    // A failed ioctl counts as nothing waiting, so a caller that polls simply tries again.
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Whether the server has ended its side of the connection.
bool hungUp(int fd)
{
    // The time-out of 0 makes this a look at the present state, without waiting. POLLHUP is
    // reported without being asked for, so it only appears in the check of the result.
    pollfd waiter{fd, POLLRDHUP, 0};
    return ::poll(&waiter, 1, 0) == 1 && (waiter.revents & (POLLRDHUP | POLLHUP)) != 0;
}

int openDescriptorCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Counts this process's threads through a descriptor opened beforehand, so it still counts when the
// process has no descriptor left to open.
class ThreadCounter {
public:
    ThreadCounter()
        : m_status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC))
    {
    }
    ~ThreadCounter() { ::close(m_status); }
    ThreadCounter(const ThreadCounter &) = delete;
    ThreadCounter &operator=(const ThreadCounter &) = delete;

    // -1 when it cannot be read.
    int count() const
    {
        // Reading from offset 0 each time makes the kernel write the status afresh, so one
        // descriptor gives a current count on every call.
        char text[8192];
        const ssize_t size = ::pread(m_status, text, sizeof(text) - 1, 0);
        if (size <= 0)
            return -1;
        const QByteArray status(text, size);
        // The leading line feed ties the match to the start of a line. Together with "Threads:" it
        // is 9 bytes long: with the match at 100 and the next line feed at 112, the 3 bytes from
        // 109 are cut out, a tab and a two-digit count.
        const qsizetype at = status.indexOf("\nThreads:");
        if (at < 0)
            return -1;
        bool ok = false;
        const int threads = status.mid(at + 9, status.indexOf('\n', at + 1) - at - 9).trimmed().toInt(&ok);
        return ok ? threads : -1;
    }

private:
    int m_status;
};

// Many clients in a process of their own, so the server's process keeps its descriptors for itself.
// Each client connects, in order, as soon as the server's backlog has room, sends one frame naming it
// ("c<index>") and stays. A 'c' on the command pipe closes every client connected so far; a 'q' ends
// the process. The child of a threaded process: system calls only, on memory prepared before the fork.
class ClientCrowd {
public:
    // Everything that allocates memory happens here, because the child may not allocate after the
    // fork. The path must be shorter than sun_path; the zeroed address supplies its closing NUL.
    ClientCrowd(const QString &path, int size)
    {
        const QByteArray pathBytes = path.toUtf8();
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, pathBytes.constData(), static_cast<size_t>(pathBytes.size()));
        for (int i = 0; i < size; ++i)
            m_frames.push_back(
                QStringLiteral("{\"type\":\"notify\",\"sender\":\"c%1\",\"body\":\"x\"}\n").arg(i).toUtf8());
        // Given its full size now, so the child only writes into it and never makes it grow.
        m_fds.assign(static_cast<size_t>(size), -1);
    }
    // Without a child there is nothing to end. Otherwise the wait makes sure that the child and
    // its sockets are gone before the next test starts, and that no zombie is left.
    ~ClientCrowd()
    {
        if (m_pid <= 0)
            return;
        command('q');
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_commands);
    }
    ClientCrowd(const ClientCrowd &) = delete;
    ClientCrowd &operator=(const ClientCrowd &) = delete;

    // Each side closes the end of the pipe it does not use. The child has to drop the writing end:
    // while it held one itself, it would not see the pipe close when the test process goes away.
    bool start()
    {
        int commands[2];
        if (::pipe2(commands, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(commands[1]);
            // Does not return, so the child stays out of the parent's lines below and out of the
            // test code that called start().
            run(commands[0]);
        }
        ::close(commands[0]);
        m_commands = commands[1];
        return m_pid > 0;
    }
    void closeConnected() { command('c'); }

private:
    // The negation uses the result of write(), which a cast to void alone does not do for a
    // compiler that warns about ignored results.
    void command(char what) { (void)!::write(m_commands, &what, 1); }

    [[noreturn]] void run(int commands)
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // The child inherits whatever soft limit the test had set. Limits belong to a process, so
        // raising it here leaves the server's process as it was.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::size_t next = 0; // the next client to connect
        std::size_t firstOpen = 0;
        for (;;) {
            // Connects until the backlog is full. The socket does not block, so a full backlog
            // makes connect() fail at once; next stays where it is, and the same client is tried
            // again in the next round.
            while (next < m_fds.size()) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::connect(fd, reinterpret_cast<const sockaddr *>(&m_address), sizeof(m_address)) != 0) {
                    ::close(fd); // the backlog is full: the server is out of descriptors
                    break;
                }
                (void)!::send(fd, m_frames[next].constData(), static_cast<size_t>(m_frames[next].size()), MSG_NOSIGNAL);
                m_fds[next++] = fd;
            }
            // This wait does two jobs: it listens for a command and spaces the attempts to connect
            // by up to 10 ms.
            pollfd waiter{commands, POLLIN, 0};
            if (::poll(&waiter, 1, 10) <= 0)
                continue;
            // If the writing end of the pipe is closed, read() returns 0 and the process ends just
            // as it does on 'q'.
            char what = 'q';
            if (::read(commands, &what, 1) != 1 || what == 'q')
                ::_exit(0);
            // Clients from firstOpen up to next are the open ones. Moving firstOpen along keeps a
            // second 'c' from closing the same numbers again. Clients still waiting in the backlog
            // are closed as well, as they count as connected.
            for (; firstOpen < next; ++firstOpen)
                ::close(m_fds[firstOpen]);
        }
    }

    sockaddr_un m_address{};
    std::vector<QByteArray> m_frames;
    // Indexed by client, with -1 for one that has not connected yet. The child fills its own copy;
    // the parent's stays at -1.
    std::vector<int> m_fds;
    pid_t m_pid = -1;
    int m_commands = -1;
};

} // namespace

// Each test makes its own servers, so no frames or log lines carry over from one to the next.
// Threads, descriptors and limits are shared by the whole process, and tests that measure them
// depend on the earlier ones having cleaned up.
class SocketServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writing to a connection whose other end is gone raises SIGPIPE, which would end the whole
    // test process. Ignored, it leaves an ordinary error from the write.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void listensWithOwnerOnlyMode();
    void framing_data();
    void framing();
    void framesOfOneReadArriveAsOneBatch();
    void floodingClientDoesNotHoldBackOthers();
    void unparseableLineIsLoggedAndConnectionStays();
    void unfinishedLastLineIsIgnored();
    void pathLength_data();
    void pathLength();
    void staleSocketFileIsReplaced();
    void directoryThatCannotBeCreated();
    void broadcastWithoutClients();
    void writerStartsWithTheFirstLine();
    void broadcastSkipsDisconnectedClient();
    void broadcastsQueuedBehindASlowWriteKeepTheirOrder();
    void slowClientIsDroppedOthersServed();
    void clientsThatNeverReadDoNotStallTheMainThread();
    void clientLeavingDuringAStuckWriteHoldsUpNoOne();
    void pendingBytesAreBounded();
    void unfinishedLinesOfAllClientsAreBounded();
    void stopClosesEverything();
    void secondServerLeavesTheLiveSocketAlone();
    void acceptingSurvivesDescriptorExhaustion();
    void moreClientsThanDescriptorsAreServedInTurn();
    void clientsBeyondTheBoundAreRefused();
    void clientBound_data();
    void clientBound();
    void directoryIsCreatedForTheOwnerOnly();
    void unsafeDirectoryIsRefused_data();
    void unsafeDirectoryIsRefused();
};

void SocketServerTest::listensWithOwnerOnlyMode()
{
    Harness harness;
    QVERIFY(harness.startListening());
    QCOMPARE(harness.logs.first(), QStringLiteral("socket: listening at ") + harness.socketPath());
    struct stat info {};
    // On Linux, connecting to a Unix socket needs write permission on its file, so mode 0600 keeps
    // other ordinary users from connecting.
    QCOMPARE(::stat(harness.socketPath().toUtf8().constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0600u);
}

// Each entry in "writes" is sent on its own; "senders" lists the frames that must come out, in
// order.
void SocketServerTest::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("senders");
    QTest::newRow("two frames in one write")
        << QList<QByteArray>{frameA + '\n' + frameB + '\n'} << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The cut after 10 bytes falls inside the value of "type", so the server has to keep the first
    // part until the rest arrives.
    QTest::newRow("frame split over two writes")
        << QList<QByteArray>{frameA.left(10), frameA.mid(10) + '\n'} << QStringList{QStringLiteral("a")};
    QTest::newRow("blank lines between frames") << QList<QByteArray>{frameA + "\n\n\n" + frameB + '\n'}
                                                << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // A reply frame decodes, but it is not a notification: it must reach neither onNotify nor the
    // log.
    QTest::newRow("reply frame dropped silently") << QList<QByteArray>{R"({"type":"reply","sender":"r","body":"x"})"
                                                                       "\n" +
                                                                       frameB + '\n'}
                                                  << QStringList{QStringLiteral("b")};
    // The carriage return stays part of the line, and the JSON parser skips it as white space.
    QTest::newRow("carriage return before line feed")
        << QList<QByteArray>{frameA + "\r\n"} << QStringList{QStringLiteral("a")};
}

void SocketServerTest::framing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, senders);
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient client;
    QVERIFY(harness.connect(client));
    for (const QByteArray &bytes : writes) {
        QVERIFY(client.send(bytes));
        // Gives the server time to read this part by itself; sent back to back, the parts could
        // merge into one read and the split would go untested.
        QTest::qWait(20);
    }
    // The first wait ends once enough frames have come. The pause after it gives a surplus frame
    // time to show up before the exact comparison.
    QTRY_VERIFY(harness.frames.size() >= senders.size());
    QTest::qWait(50);
    QCOMPARE(harness.senders(), senders);
    QCOMPARE(harness.logs.size(), 1); // only "listening at"
}

void SocketServerTest::framesOfOneReadArriveAsOneBatch()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient client;
    QVERIFY(harness.connect(client));
    const QByteArray frames = numberedFrames(QStringLiteral("a"), 40);
    // The 40 frames make 1710 bytes: ten of 42 bytes and thirty of 43. The block has to stay
    // small, because a single hand-over can be expected only if one read takes it whole.
    QVERIFY(frames.size() < 4096);
    // The queued calls the main thread is handed.
    const EventCount calls(QEvent::MetaCall, QCoreApplication::instance());
    QVERIFY(client.send(frames));
    QTRY_COMPARE(harness.frames.size(), 40);
    // One queued call carries the whole batch. A call for each frame would make 40 here and fill
    // the main thread's queue under load.
    QCOMPARE(calls.seen(), 1);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(harness.frames.at(i).body, QString::number(i));
}

void SocketServerTest::floodingClientDoesNotHoldBackOthers()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient flooder;
    UnixClient other;
    QVERIFY(harness.connect(flooder));
    QVERIFY(harness.connect(other));
    constexpr int flood = 10000;
    // A thread of its own, because send() blocks once the socket buffer is full, and the main
    // thread has to go on to its own steps. The bytes move into the lambda, so the thread owns
    // them.
    std::thread writer([&flooder, bytes = numberedFrames(QStringLiteral("flood"), flood)] { flooder.send(bytes); });
    // The main thread is busy meanwhile: the flood can only pile up in front of the other client.
    QThread::msleep(500);
    // Sent while the main thread still has not turned its event loop, so the server has to sort
    // out the two clients without its help.
    QVERIFY(other.send(frameB + '\n'));
    QThread::msleep(100);
    QTRY_VERIFY(harness.senders().contains(QStringLiteral("b")));
    // The index equals the number of flood frames delivered before the other client's frame.
    const qsizetype aheadOfOther = harness.senders().indexOf(QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(harness.frames.size(), flood + 1, 30000);
    // Joined only after every frame has arrived: until the server has drained the socket, the
    // writer may still be blocked in send().
    writer.join();
    // Up to 2499 of the 10000 flood frames may come first. A server that emptied the flooding
    // client before turning to the next would go past that.
    QVERIFY2(aheadOfOther < flood / 4, qPrintable(QString::number(aheadOfOther)));
    // The flood itself arrives whole and in its order.
    harness.frames.removeAt(aheadOfOther);
    for (int i = 0; i < flood; ++i)
        QCOMPARE(harness.frames.at(i).body, QString::number(i));
}

void SocketServerTest::unparseableLineIsLoggedAndConnectionStays()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient client;
    QVERIFY(harness.connect(client));
    const QByteArray withoutBody = R"({"type":"notify","sender":"a"})";
    // A line ends at its line feed only: a carriage return before it is one of the line's bytes.
    QVERIFY(client.send(withoutBody + "\nnot json\nbad\r\n" + frameB + '\n'));
    // Four log lines: the one from listening and one for each of the three bad lines. The good
    // frame after them shows that the connection was kept.
    QTRY_VERIFY(harness.frames.size() == 1 && harness.logs.size() == 4);
    QCOMPARE(harness.logs.at(1),
             QStringLiteral("socket: ignored unparseable frame (%1 bytes)").arg(withoutBody.size()));
    // The size leaves out the line feed: "not json" is 8 bytes, and "bad" with its carriage return
    // is 4.
    QCOMPARE(harness.logs.at(2), QStringLiteral("socket: ignored unparseable frame (8 bytes)"));
    QCOMPARE(harness.logs.at(3), QStringLiteral("socket: ignored unparseable frame (4 bytes)"));
    QCOMPARE(harness.senders(), QStringList{QStringLiteral("b")});
}

void SocketServerTest::unfinishedLastLineIsIgnored()
{
    Harness harness;
    QVERIFY(harness.startListening());
    {
        // The client lives only in this block, and its end closes the connection with frameB still
        // lacking its line feed.
        UnixClient client;
        QVERIFY(harness.connect(client));
        QVERIFY(client.send(frameA + '\n' + frameB));
    }
    // A count of 0 shows that the server has seen the connection end; the pause then leaves time
    // for a wrongly delivered frame to arrive.
    QTRY_COMPARE(harness.server->clientCount(), 0);
    QTest::qWait(50);
    QCOMPARE(harness.senders(), QStringList{QStringLiteral("a")});
}

void SocketServerTest::pathLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("binds");
    // The length is counted in bytes of the whole path, and 103 is the last one that binds.
    QTest::newRow("103 bytes") << 103 << true;
    QTest::newRow("104 bytes") << 104 << false;
}

void SocketServerTest::pathLength()
{
    QFETCH(int, length);
    QFETCH(bool, binds);
    QTemporaryDir dir(QStringLiteral("/tmp/ql.XXXXXX"));
    const QString prefix = dir.path() + QStringLiteral("/");
    // Pads the file name to reach the length exactly. The prefix "/tmp/ql.XXXXXX/" has 15
    // characters, so for 103 the name is 83 times "d" plus the 5 of ".sock".
    const QString path = prefix + QString(length - prefix.size() - 5, u'd') + QStringLiteral(".sock");
    QCOMPARE(path.toUtf8().size(), length);
    Harness harness(path);
    harness.server->start();
    QTRY_VERIFY(!harness.logs.isEmpty());
    if (binds) {
        QCOMPARE(harness.logs.first(), QStringLiteral("socket: listening at ") + path);
        QVERIFY(QFileInfo::exists(path));
    } else {
        QCOMPARE(harness.logs.first(), QStringLiteral("socket: path too long (104 > 103) — IPC disabled"));
        QVERIFY(!harness.server->isRunning());
        // The length is checked before anything is created, so not even the lock file appears.
        QVERIFY(!QFileInfo::exists(SocketLock::lockPath(path)));
        // A server that is not running still answers a broadcast, with false, so a caller waiting
        // for the result is not left hanging.
        QCOMPARE(harness.broadcast(ReplyFrame{.sender = QStringLiteral("a"), .text = QStringLiteral("t"), .msgId = {}}),
                 std::optional(false));
    }
}

void SocketServerTest::staleSocketFileIsReplaced()
{
    Harness harness;
    {
        // An ordinary file stands where the socket should go. Binding to an existing path fails,
        // so the server has to remove the file first.
        QFile stale(harness.socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
    }
    QVERIFY(harness.startListening());
    UnixClient client;
    QVERIFY(harness.connect(client));
    QVERIFY(client.send(frameA + '\n'));
    QTRY_COMPARE(harness.frames.size(), 1);
}

void SocketServerTest::directoryThatCannotBeCreated()
{
    QTemporaryDir dir;
    // A regular file in place of a parent directory makes the creation fail for root too, which
    // missing permissions would not.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Harness harness(dir.path() + QStringLiteral("/file/sub/notifier.sock"));
    harness.server->start();
    QTRY_VERIFY(!harness.logs.isEmpty());
    // Only the start and the end of the line are compared; the reason between them is left open.
    const QString line = harness.logs.first();
    QVERIFY2(line.startsWith(QStringLiteral("socket: cannot create dir ") + dir.path() + QStringLiteral("/file/sub: ")),
             qPrintable(line));
    QVERIFY(line.endsWith(QStringLiteral(" — IPC disabled, app still runs")));
}

void SocketServerTest::broadcastWithoutClients()
{
    Harness harness;
    QVERIFY(harness.startListening());
    // A set false, not an empty optional: the callback did run and reported that nobody got the
    // frame.
    QCOMPARE(harness.broadcast(FillFrame{.text = QStringLiteral("x"), .msgId = {}}), std::optional(false));
}

void SocketServerTest::writerStartsWithTheFirstLine()
{
    // Servers of earlier tests end their writers on their own time.
    QTRY_COMPARE(TestSupport::threadsNamed("socket writer"), 0);
    Harness harness;
    QVERIFY(harness.startListening());
    QTRY_COMPARE(TestSupport::threadsNamed("socket listener"), 1);
    QTest::qWait(50);
    // Listening from launch, writing only once there is something to write.
    QCOMPARE(TestSupport::threadsNamed("socket writer"), 0);
    // Even a broadcast that finds no client starts the writer. The second one must use the same
    // thread, so the count stays at 1.
    QCOMPARE(harness.broadcast(FillFrame{.text = QStringLiteral("x"), .msgId = {}}), std::optional(false));
    QCOMPARE(TestSupport::threadsNamed("socket writer"), 1);
    QCOMPARE(harness.broadcast(FillFrame{.text = QStringLiteral("y"), .msgId = {}}), std::optional(false));
    QCOMPARE(TestSupport::threadsNamed("socket writer"), 1);
}

void SocketServerTest::broadcastSkipsDisconnectedClient()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient stays;
    UnixClient leaves;
    QVERIFY(harness.connect(stays));
    QVERIFY(harness.connect(leaves));
    ::shutdown(leaves.fd(), SHUT_RD);
    // The client has shut down its reading side, so the write to it fails while the connection is
    // still open. One client that gets the frame is enough for true.
    QCOMPARE(harness.broadcast(ReplyFrame{.sender = QStringLiteral("a"), .text = QStringLiteral("1/2"), .msgId = {}}),
             std::optional(true));
    QCOMPARE(stays.readLine(), std::optional(QByteArray(R"({"sender":"a","text":"1\/2","type":"reply"})")));
    leaves.close();
    QTRY_COMPARE(harness.server->clientCount(), 1);
    QCOMPARE(harness.broadcast(FillFrame{.text = QStringLiteral("ls"), .msgId = QStringLiteral("m")}),
             std::optional(true));
    QCOMPARE(stays.readLine(), std::optional(QByteArray(R"({"msgId":"m","text":"ls","type":"fill"})")));
}

void SocketServerTest::broadcastsQueuedBehindASlowWriteKeepTheirOrder()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient reader;
    QVERIFY(harness.connect(reader));
    // More than the socket buffer holds: the writer waits on it until the reader drains, while the
    // next broadcasts queue up behind it.
    const FillFrame big{.text = QString(1024 * 1024, u'x'), .msgId = {}};
    // Shared with the callbacks, which may still run after a failed check has left this function.
    const auto results = std::make_shared<QList<bool>>();
    const auto record = [results](bool delivered) { results->append(delivered); };
    harness.server->broadcast(big, record);
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        harness.server->broadcast(FillFrame{.text = text, .msgId = {}}, record);

    // Reading the big line frees the socket buffer and lets the writer go on. Only its arrival
    // matters here, not its text.
    QVERIFY(reader.readLine().has_value());
    for (const QByteArray &text : {QByteArray("1"), QByteArray("2"), QByteArray("3")})
        QCOMPARE(reader.readLine(), std::optional("{\"text\":\"" + text + "\",\"type\":\"fill\"}"));
    // Each broadcast reports exactly once, and the big one counts as delivered: a slow write is no
    // failure as long as the reader drains in time.
    QTRY_COMPARE(*results, QList<bool>({true, true, true, true}));
}

void SocketServerTest::slowClientIsDroppedOthersServed()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient reader;
    UnixClient stalled;
    QVERIFY(harness.connect(reader));
    QVERIFY(harness.connect(stalled));

    // Large frames fill the stalled client's socket buffer quickly; the reader drains as it goes.
    const ReplyFrame big{.sender = QStringLiteral("a"), .text = QString(64 * 1024, u'x'), .msgId = {}};
    QElapsedTimer elapsed;
    elapsed.start();
    int broadcasts = 0;
    // How many frames fit in the stalled client's buffer depends on the system, so this repeats
    // until the drop is logged. The cap of 200 rounds, 12.5 MiB of text, ends the loop if that
    // does not happen.
    while (!harness.logs.contains(QStringLiteral("socket: dropped slow client (write timed out)")) &&
           broadcasts < 200) {
        // Stays true even in the round that drops the stalled client, because the reader still
        // gets its line.
        QCOMPARE(harness.broadcast(big), std::optional(true));
        QVERIFY(reader.readLine(2s).has_value());
        ++broadcasts;
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(harness.logs.contains(QStringLiteral("socket: dropped slow client (write timed out)")));
    QVERIFY2(elapsed.elapsed() < 30000, "broadcast must not block for long");
    QTRY_COMPARE(harness.server->clientCount(), 1);
    QCOMPARE(harness.broadcast(FillFrame{.text = QStringLiteral("after"), .msgId = {}}), std::optional(true));
    QCOMPARE(reader.readLine(), std::optional(QByteArray(R"({"text":"after","type":"fill"})")));
}

void SocketServerTest::clientsThatNeverReadDoNotStallTheMainThread()
{
    Harness harness;
    QVERIFY(harness.startListening());
    constexpr int stalledCount = 20;
    std::vector<std::unique_ptr<UnixClient>> stalled;
    for (int i = 0; i < stalledCount; ++i) {
        stalled.push_back(std::make_unique<UnixClient>());
        QVERIFY(harness.connect(*stalled.back()));
    }
    // Far more than a socket buffer holds, so every write meets its time-out.
    const FillFrame big{.text = QString(4 * 1024 * 1024, u'x'), .msgId = {}};

    // The longest the main thread went without running its timer while the broadcast was written.
    QElapsedTimer sinceTick;
    // The timer fires every millisecond while the event loop turns, so a long gap between two
    // ticks means that something held up the main thread.
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();

    const auto result = std::make_shared<std::optional<bool>>();
    harness.server->broadcast(big, [result](bool delivered) { *result = delivered; });
    // Counts the time spent in the broadcast() call itself, before the event loop gets its first
    // turn.
    longestGap = std::max(longestGap, sinceTick.restart());
    // The time-outs of all 20 clients have to fit in these 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
    ticker.stop();

    // False, because no client took the whole frame; a part left in a socket buffer does not count
    // as delivered.
    QCOMPARE(*result, std::optional(false));
    QVERIFY2(longestGap < std::chrono::milliseconds(1s).count(),
             qPrintable(QStringLiteral("the main thread stalled %1 ms").arg(longestGap)));
    QCOMPARE(harness.logs.count(QStringLiteral("socket: dropped slow client (write timed out)")), stalledCount);
    QTRY_COMPARE(harness.server->clientCount(), 0);
}

void SocketServerTest::clientLeavingDuringAStuckWriteHoldsUpNoOne()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient stuck;
    UnixClient leaving;
    QVERIFY(harness.connect(stuck));
    QVERIFY(harness.connect(leaving));
    // Stays unset until the probe's frame arrives, which keeps "not yet" apart from both answers.
    std::optional<bool> stuckStillWrittenTo;
    // Looks at the stuck client at the very moment the frame is handed over. A later look could
    // find it already dropped, and would not show which came first.
    harness.server->onNotify = [&](const NotifyFrame &) { stuckStillWrittenTo = !hungUp(stuck.fd()); };
    // Far more than a socket buffer holds: the write waits for the stuck client until its time-out,
    // which then ends that connection.
    harness.server->broadcast(FillFrame{.text = QString(4 * 1024 * 1024, u'x'), .msgId = {}});
    // Bytes in the stuck client's queue prove that the write has begun. Without this wait the next
    // steps could run before there was anything to hold them up.
    QVERIFY(QTest::qWaitFor([&] { return unreadBytes(stuck.fd()) > 0; }, 5000));

    // A client leaves while the write is stuck; a fresh one's frame still comes through meanwhile.
    leaving.close();
    // Connects directly, not through Harness::connect(): that one waits for the count to rise, and
    // the leaving client lowers it at the same time.
    UnixClient probe;
    QVERIFY(probe.connectTo(harness.server->path()));
    QVERIFY(probe.send(frameA + '\n'));
    QTRY_VERIFY(stuckStillWrittenTo.has_value());
    QCOMPARE(stuckStillWrittenTo, std::optional(true));
    // The connection ends only now, which confirms that the write really was stuck while the probe
    // was served.
    QTRY_VERIFY(hungUp(stuck.fd()));
}

void SocketServerTest::pendingBytesAreBounded()
{
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient flooder;
    QVERIFY(harness.connect(flooder));
    const QByteArray chunk(64 * 1024, 'x');
    // Sends just past the bound: at the 1048576 bytes named in the log, the steps of 65536 make 17
    // chunks. It also stops when send() fails, since the server may hang up before the last one.
    for (int sent = 0; sent <= SocketServer::maxPendingBytes && flooder.send(chunk); sent += chunk.size()) {
    }
    QTRY_COMPARE(harness.server->clientCount(), 0);
    QTRY_VERIFY(harness.logs.contains(QStringLiteral("socket: dropped client (no line feed within 1048576 bytes)")));
    QVERIFY(harness.frames.isEmpty());
}

void SocketServerTest::unfinishedLinesOfAllClientsAreBounded()
{
    Harness harness;
    QVERIFY(harness.startListening());
    // Each stays under its own bound; together they hold far more than all clients may.
    constexpr int holders = 48;
    // One byte short of the bound for a single client, so none of them is dropped for its own
    // line; only the sum can be too much.
    const QByteArray unfinished(SocketServer::maxPendingBytes - 1, 'x');
    std::vector<std::unique_ptr<UnixClient>> clients;
    for (int i = 0; i < holders; ++i) {
        clients.push_back(std::make_unique<UnixClient>());
        QVERIFY(harness.connect(*clients.back()));
        // The result is not checked, because the server may drop this client before it has sent
        // everything.
        clients.back()->send(unfinished);
    }
    const auto dropped = [&] {
        return harness.logs.filter(QRegularExpression(QStringLiteral("^socket: dropped client \\("))).size();
    };
    // Each holder is either dropped or still counted: with 48 holders and 30 connected, 18 drops
    // must be in the log. The wait ends once the log and the count agree.
    QTRY_VERIFY(dropped() > 0 && dropped() == holders - qsizetype(harness.server->clientCount()));
    QVERIFY2(harness.server->clientCount() > 0, "the bound leaves room for some");
    // Those that stay, and newcomers, are still served.
    UnixClient fresh;
    QVERIFY(harness.connect(fresh));
    QVERIFY(fresh.send(frameA + '\n'));
    QTRY_COMPARE(harness.senders(), QStringList{QStringLiteral("a")});
    // Leaves no descriptor behind for the next test to count.
    clients.clear();
    fresh.close();
    QTRY_COMPARE(harness.server->clientCount(), 0u);
}

void SocketServerTest::stopClosesEverything()
{
    const int before = openDescriptorCount();
    Harness harness;
    QVERIFY(harness.startListening());
    UnixClient one;
    UnixClient two;
    QVERIFY(harness.connect(one));
    QVERIFY(harness.connect(two));
    // The checks right after this do not wait, so stop() has to finish its work before it returns.
    // The harness calls it once more at the end, so a second call must do no harm.
    harness.server->stop();
    QVERIFY(!QFileInfo::exists(harness.socketPath()));
    QCOMPARE(harness.server->clientCount(), 0u);
    QVERIFY(!one.readLine(1s).has_value()); // the server's end is closed
    one.close();
    two.close();
    QTRY_COMPARE(openDescriptorCount(), before);
    // A stopped server still reports a result, as one that never ran does.
    QCOMPARE(harness.broadcast(FillFrame{.text = QStringLiteral("x"), .msgId = {}}), std::optional(false));
}

void SocketServerTest::secondServerLeavesTheLiveSocketAlone()
{
    Harness first;
    QVERIFY(first.startListening());
    Harness second(first.socketPath());
    second.server->start();
    QTRY_VERIFY(!second.logs.isEmpty());
    // Both servers live in this process, so the pid in the message is the test's own. The lock
    // therefore has to keep two servers apart even within one process.
    QCOMPARE(second.logs, QStringList{QStringLiteral("socket: another instance (pid ") + QString::number(::getpid()) +
                                      QStringLiteral(") holds ") + first.socketPath() +
                                      QStringLiteral(" — IPC disabled, app still runs")});
    QVERIFY(!second.server->isRunning());
    // Stopping a server that never got the lock must not remove the socket of the one that holds
    // it.
    second.server->stop();

    // The first server's socket is still there and still served.
    QVERIFY(QFileInfo::exists(first.socketPath()));
    UnixClient client;
    QVERIFY(first.connect(client));
    QVERIFY(client.send(frameA + '\n'));
    QTRY_COMPARE(first.frames.size(), 1);
    QVERIFY(second.frames.isEmpty());

    // Once the holder stops, the path is free for the next one.
    first.server->stop();
    QVERIFY(!QFileInfo::exists(first.socketPath()));
    Harness third(first.socketPath());
    QVERIFY(third.startListening());
}

void SocketServerTest::acceptingSurvivesDescriptorExhaustion()
{
    Harness harness;
    QVERIFY(harness.startListening());
    // On Linux, errno 24 is EMFILE: the process has reached its own descriptor limit.
    const QString paused = QStringLiteral("socket: accept() failed (errno 24) — paused, retrying every 100 ms");
    rlimit original{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
    {
        // Every descriptor the limit allows is taken but one, which the client gets: the server then
        // has none left to accept it with.
        rlimit low = original;
        low.rlim_cur = static_cast<rlim_t>(openDescriptorCount() + 16);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<int> fillers;
        // Opens files until the limit refuses, then gives back the last one.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.push_back(fd);
        ::close(fillers.back());
        fillers.pop_back();
        UnixClient waiting;
        // The kernel queues the connection, so connecting works although the server cannot accept
        // it. The outcomes are only stored here: a failing check would return with the low limit
        // still set and the fillers open.
        const bool connected = waiting.connectTo(harness.server->path());
        const bool logged = QTest::qWaitFor([&] { return harness.logs.contains(paused); });
        QTest::qWait(300); // a few retries, still one line
        for (const int fd : fillers)
            ::close(fd);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &original), 0);
        QVERIFY(connected);
        QVERIFY2(logged, qPrintable(harness.logs.join(u'\n')));
        // Once descriptors are free again, the waiting client is served as well as every later one.
        QVERIFY(waiting.send(frameA + '\n'));
        QTRY_COMPARE(harness.frames.size(), 1);
    }
    UnixClient later;
    QVERIFY(later.connectTo(harness.server->path()));
    QVERIFY(later.send(frameB + '\n'));
    QTRY_COMPARE(harness.frames.size(), 2);
    // The retries during the pause add no lines of their own, so the log does not grow while
    // descriptors are short.
    QCOMPARE(harness.logs.count(paused), 1);
    QVERIFY(harness.logs.contains(QStringLiteral("socket: accepting again")));
}

void SocketServerTest::moreClientsThanDescriptorsAreServedInTurn()
{
    constexpr int crowdSize = 2000;
    constexpr rlim_t softLimit = 1024;
    rlimit original{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // The crowd's process needs a descriptor for each of its 2000 clients, and the 64 leave room
    // for the others it holds.
    if (original.rlim_max < crowdSize + 64)
        QSKIP("the hard descriptor limit is too low for the crowd");
    // Set up under the hard limit, so the client bound leaves every descriptor to the crowd.
    rlimit high = original;
    high.rlim_cur = original.rlim_max;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &high), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &original); });
    Harness harness;
    QVERIFY(harness.startListening());
    // Made now, because once the limit is reached it could no longer open its file.
    const ThreadCounter threads;
    const int threadsBefore = threads.count();
    QVERIFY(threadsBefore > 0);
    ClientCrowd crowd(harness.socketPath(), crowdSize);
    // Forked after the server listens, so the clients have a socket to connect to at their first
    // try.
    QVERIFY(crowd.start());
    rlimit low = original;
    low.rlim_cur = softLimit;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);

    // As many as the limit allows are served, and every frame they sent is read.
    const QString paused = QStringLiteral("socket: accept() failed (errno 24) — paused, retrying every 100 ms");
    QTRY_VERIFY2_WITH_TIMEOUT(harness.logs.contains(paused), qPrintable(harness.logs.join(u'\n')), 20000);
    // Each client sends one frame, so equal numbers mean that the frame of every accepted client
    // was read.
    QTRY_COMPARE_WITH_TIMEOUT(harness.frames.size(), qsizetype(harness.server->clientCount()), 20000);
    const auto servedAtOnce = harness.server->clientCount();
    // More than 768 and fewer than 1024: most of the descriptors go to clients, while the
    // process's other open files take some.
    QVERIFY2(servedAtOnce > softLimit * 3 / 4 && servedAtOnce < softLimit, qPrintable(QString::number(servedAtOnce)));
    // One socket thread serves them all.
    const int threadsServing = threads.count();
    // At most three threads may be added; one for each client would add hundreds.
    QVERIFY2(threadsServing >= threadsBefore && threadsServing - threadsBefore < 4,
             qPrintable(QStringLiteral("%1 threads for %2 clients, %3 before")
                            .arg(threadsServing)
                            .arg(servedAtOnce)
                            .arg(threadsBefore)));

    // Once they leave, every later client is served.
    crowd.closeConnected();
    // Clients closed while waiting in the backlog count too: their frames stay queued in the
    // kernel, and the server reads them after accepting the connection.
    QTRY_VERIFY_WITH_TIMEOUT(harness.frames.size() >= crowdSize, 30000);
    const QStringList senders = harness.senders();
    // The set drops repeats, so a size of 2000 means that each client's name came through.
    QCOMPARE(QSet<QString>(senders.begin(), senders.end()).size(), crowdSize);
    // Descriptors may run out more than once on the way, but each pause has to end with its own
    // resume line.
    QCOMPARE(harness.logs.count(QStringLiteral("socket: accepting again")), harness.logs.count(paused));
}

void SocketServerTest::clientsBeyondTheBoundAreRefused()
{
    constexpr int crowdSize = 500;
    constexpr rlim_t softLimit = 600;
    constexpr int descriptorsForOtherWork = 200;
    rlimit original{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < crowdSize + 64)
        QSKIP("the hard descriptor limit is too low for the crowd");
    rlimit low = original;
    low.rlim_cur = softLimit;
    // Lowered before the server is made, so that its client bound follows from 600 descriptors and
    // lies below the crowd of 500.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &original); });
    Harness harness;
    QVERIFY(harness.startListening());
    ClientCrowd crowd(harness.socketPath(), crowdSize);
    QVERIFY(crowd.start());

    // Clients past the bound are turned away with one line, and those within it are served.
    const auto refusals = [&] {
        return harness.logs.filter(QRegularExpression(QStringLiteral("^socket: too many clients \\(\\d+\\) — ")));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!refusals().isEmpty(), qPrintable(harness.logs.join(u'\n')), 20000);
    // Leaves time for more clients to be turned away, so the check below would notice a second
    // line.
    QTest::qWait(300);
    const QString refusal = refusals().value(0);
    QCOMPARE(refusals().size(), 1);
    // The bound is read from the message instead of being worked out again. From "clients (150) —
    // new" the first cut leaves "150) — new" and the second "150".
    const auto bound = refusal.section(u'(', 1).section(u')', 0, 0).toULongLong();
    QCOMPARE(harness.server->clientCount(), bound);
    QTRY_COMPARE(harness.frames.size(), qsizetype(bound));
    // The bound has to act before descriptors run out, so accept() must not have failed once.
    QVERIFY(!harness.logs.filter(QStringLiteral("accept() failed")).size());
    // The descriptors the bound keeps are there for the process's other work.
    std::vector<int> others;
    // The size is tested first, so the loop stops at 200 without opening a file that nobody would
    // close.
    for (int fd; others.size() < descriptorsForOtherWork && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        others.push_back(fd);
    // Noted before the files are closed, so that the comparison, which may return, comes after the
    // closing.
    const auto opened = others.size();
    for (const int fd : others)
        ::close(fd);
    QCOMPARE(opened, std::size_t(descriptorsForOtherWork));

    // Once clients leave, newcomers are served again.
    crowd.closeConnected();
    // Waits for all of them to be gone, so that the newcomer's arrival is a clear rise in the
    // count.
    QTRY_COMPARE(harness.server->clientCount(), 0u);
    UnixClient later;
    QVERIFY(harness.connect(later));
    QVERIFY(later.send(frameB + '\n'));
    QTRY_VERIFY(harness.senders().contains(QStringLiteral("b")));
    QCOMPARE(harness.logs.count(QStringLiteral("socket: accepting again")), 1);
}

// At 1024 the bound leaves 256 descriptors for other work. At 300 that reserve would leave only 44
// clients, so half is used instead. At 524288 the fixed maximum is the smaller value and decides.
void SocketServerTest::clientBound_data()
{
    QTest::addColumn<quint64>("softLimit");
    QTest::addColumn<quint64>("bound");
    QTest::newRow("desktop default: the reserve is kept") << quint64(1024) << quint64(768);
    QTest::newRow("raised: the fixed bound") << quint64(524288) << quint64(SocketServer::maxClients);
    QTest::newRow("too low for the whole reserve: half") << quint64(300) << quint64(150);
}

void SocketServerTest::clientBound()
{
    QFETCH(quint64, softLimit);
    QFETCH(quint64, bound);
    QCOMPARE(quint64(SocketServer::clientBound(softLimit)), bound);
}

void SocketServerTest::directoryIsCreatedForTheOwnerOnly()
{
    QTemporaryDir dir;
    const QString directory = dir.path() + QStringLiteral("/parent/.quillmote");
    // With no umask, the directories get exactly the mode the server asks for; the usual one could
    // hide a mode that is too open. The old value is put back before the first check can return.
    const mode_t umask = ::umask(0);
    Harness harness(directory + QStringLiteral("/notifier.sock"));
    const bool listening = harness.startListening();
    ::umask(umask);
    QVERIFY2(listening, qPrintable(harness.logs.join(u'\n')));
    // Qt reports the rights of the owner and of the current user in separate bits. Here both are
    // the same user, so mode 0700 shows up twice.
    QCOMPARE(QFileInfo(directory).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                              QFileDevice::WriteUser | QFileDevice::ExeUser);
    // The parents made on the way are no more open: another user could rename the socket's folder away.
    QCOMPARE(QFileInfo(dir.path() + QStringLiteral("/parent")).permissions() & 0x7777,
             QFileInfo(directory).permissions() & 0x7777);
}

void SocketServerTest::unsafeDirectoryIsRefused_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("reason");
    // The reason has to match the text in the log, including the mode in octal.
    QTest::newRow("writable by others") << false << QStringLiteral("writable by others, mode 777");
    QTest::newRow("another user's") << true << QStringLiteral("owned by uid 65534");
}

void SocketServerTest::unsafeDirectoryIsRefused()
{
    QFETCH(bool, foreign);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString directory = dir.path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkdir(directory));
    if (foreign) {
        // Only a privileged process may give a directory away, so an ordinary run skips this row.
        if (::chown(directory.toUtf8().constData(), 65534, 65534) != 0)
            QSKIP("changing a directory's owner needs root");
    } else {
        // Set with chmod(), because the mode mkdir() gives is cut down by the umask.
        QVERIFY(::chmod(directory.toUtf8().constData(), 0777) == 0);
    }
    // What another user left there stays as it is.
    QFile planted(directory + QStringLiteral("/notifier.sock"));
    // An empty regular file at the socket's path. In a directory the server accepts, such a file
    // would be replaced.
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();

    Harness harness(directory + QStringLiteral("/notifier.sock"));
    harness.server->start();
    QTRY_VERIFY(!harness.logs.isEmpty());
    // Compares the whole log, so the refusal must be the one line written.
    QCOMPARE(harness.logs, QStringList{QStringLiteral("socket: refusing dir ") + directory + QStringLiteral(" (") +
                                       reason + QStringLiteral(") — IPC disabled, app still runs")});
    QVERIFY(!harness.server->isRunning());
    // Still a regular file, so the server neither removed it nor bound a socket in its place. The
    // missing lock file shows that the directory is checked before anything is written into it.
    QVERIFY(QFileInfo(directory + QStringLiteral("/notifier.sock")).isFile());
    QVERIFY(!QFileInfo::exists(directory + QStringLiteral("/notifier.sock.lock")));
}

// Provides a QCoreApplication without a display; its event loop is what delivers the server's
// queued calls to the tests.
QTEST_GUILESS_MAIN(SocketServerTest)
#include "tst_socket_server.moc"
