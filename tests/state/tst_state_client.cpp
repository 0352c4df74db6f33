/*
 * Tests StateClient over real loopback sockets, with the log lines, request counts and scheduler
 * entries as evidence beside its public state. StandInWeb plays the ordinary web server, while
 * InProcessServer lets a test decide the bytes and the moment of an answer. Most tests build the
 * server first, then the virtual clock and the log capture, then the client, because the client
 * takes its port from the environment when it is constructed. Polls and reconnects run on virtual
 * time and move when a test advances it, whereas sockets and answer deadlines run on the real
 * clock. Tests that start the real tool leave a child process, which cleanup() ends before the
 * next test.
 */
#include "FreeingThreadProbe.h"
#include "StandInWeb.h"
#include "TaskResult.h"

#include "app/Log.h"
#include "cli/CLIRunner.h"
#include "common/Scheduler.h"
#include "state/DaemonManager.h"
#include "state/StateClient.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/VirtualScheduler.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// The log lines are compared as whole lists within this category, so a new line logged under it
// makes those tests fail.
const QString category = QStringLiteral("stateclient");

// Builds a document with one contact and messageCount messages, m0 upward, each a minute after the
// last. The minute is a single digit pasted after "10:0", so counts up to 10 work: index 9 gives
// 10:09:00, but index 10 would give the malformed 10:010:00. A count of 0 still lists the contact.
QJsonObject documentWith(int messageCount)
{
    QList<QJsonObject> messages;
    for (int i = 0; i < messageCount; ++i)
        messages.append(message(QStringLiteral("m%1").arg(i), QStringLiteral("alice"),
                                QStringLiteral("2025-03-01T10:0%1:00Z").arg(i)));
    return stateDocument({contact(QStringLiteral("alice"))}, messages);
}

// Counts by prefix because the rest of a line holds ports, paths or process ids. The punctuation
// in a prefix matters: "daemon: spawned `" finds the line of a start, while "daemon: spawned but"
// finds the line about giving up.
qsizetype linesStartingWith(const CapturingLogSink &log, const QString &prefix)
{
    const QStringList messages = log.messages(category);
    return std::count_if(messages.cbegin(), messages.cend(),
                         [&](const QString &line) { return line.startsWith(prefix); });
}

// Advances virtual time in small steps until `condition` holds, letting the network work in between.
bool advanceUntil(VirtualScheduler &time, const std::function<bool()> &condition)
{
    // Each step moves virtual time by one probe pause and then gives real sockets and child
    // processes up to 50 ms. With 200 steps, a condition that stays false ends the loop after
    // about 10 s of real time.
    for (int step = 0; step < 200 && !condition(); ++step) {
        time.advance(StateClient::spawnProbePause);
        (void)QTest::qWaitFor(condition, 50);
    }
    // Asked once more, so that a condition met during the last step still counts.
    return condition();
}

// A loopback server of this test's own, each request handed to `answer` with its path once its header
// is complete; the socket stays open until the handler closes it.
class InProcessServer {
public:
    using Handler = std::function<void(QTcpSocket *, const QByteArray &path)>;
    // Opens the server and publishes its port in the environment. A StateClient must be
    // constructed after this object, since it reads the variable in its constructor, and two such
    // servers in one scope would overwrite each other's port.
    explicit InProcessServer(Handler answer)
        : m_answer(std::move(answer))
    {
        // Port 0 lets the system choose a free port. Listening has to come before the qputenv
        // below, because serverPort() is 0 until then.
        m_server.listen(QHostAddress::LocalHost, 0);
        // One newConnection signal may stand for several waiting connections, hence the loop. Each
        // read handler has its socket as context and so ends with it.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { take(socket); });
        });
        qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(m_server.serverPort()));
    }
    // Removes the variable so that a client of a later test does not find the port of a server
    // that has gone.
    ~InProcessServer() { qunsetenv("QUILLMOTE_WEB_PORT"); }

    // Sends a whole answer whose Content-Length matches the body, then closes. The "X" fills the
    // place of the reason phrase.
    static void answerState(QTcpSocket *socket, int status, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the buffered bytes are written, so even the 40 MiB body goes out
        // whole.
        socket->disconnectFromHost();
    }

private:
    void take(QTcpSocket *socket)
    {
        // peek() leaves the bytes in place, so a header that arrives in pieces is judged again in
        // full at the next readyRead. The "taken" mark keeps later data on the same connection
        // from reaching the handler a second time.
        if (!socket->peek(65536).contains("\r\n\r\n") || socket->property("taken").toBool())
            return;
        socket->setProperty("taken", true);
        // The path is the second word of the request: "GET /events HTTP/1.1" splits into "GET",
        // "/events" and the rest. value(1) gives an empty path if there is no second word, where
        // an index would be out of range.
        m_answer(socket, socket->readAll().split(' ').value(1));
    }
    // Declared before the server and therefore destroyed after it, so the handler outlives the
    // sockets that call it.
    Handler m_answer;
    QTcpServer m_server;
};

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The "_data" slots supply the rows for the slot of the same name, and init() and cleanup() run
// around each row, not just around each test.
class StateClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void portRule_data();
    void portRule();
    void splitter_data();
    void splitter();
    void pendingLineBound();
    void connectsAndFollowsChanges();
    void failedAnswerKeepsLastDocument_data();
    void failedAnswerKeepsLastDocument();
    void offlineAndBack();
    void secondStartReadsOnce();
    void oneReconnectPerStreamEnd();
    void endlessLineReopensStream();
    void olderAnswerIsDropped_data();
    void olderAnswerIsDropped();
    void ensureServerRunningAgainstAnsweringServer();
    void ensureServerRunningGivesUpOnSilentChild();
    void startsTheSilentServer();
    void endlessAnswerFailsTheRead();
    void tricklingAnswerMeetsItsDeadline_data();
    void tricklingAnswerMeetsItsDeadline();
    void endlessHeadEndsEveryRead_data();
    void endlessHeadEndsEveryRead();
    void brokenStreamHeadReconnects_data();
    void brokenStreamHeadReconnects();
    void healthyStreamIsNeverCut();
    void largeDocumentOpens();
    void replacedDocumentIsFreedOffTheMainThread();
    void overLargeDocumentFailsTheReadNotTheProbe();
    void anyAnswerEndsTheRead();
    void changeFloodCostsOneReadAtATime();
    void isolatedChangeReadsOnce();
};

void StateClientTest::init()
{
    // Two tests set this variable and leave it set; this is where it is undone. The kept
    // invocation is dropped as well, so that a tool found through the variable does not serve the
    // next test.
    qunsetenv("QUILLMOTE_BIN");
    CLIRunner::forgetKeptInvocation();
}

// A child that a test had started is ended, so the next test starts from none.
void StateClientTest::cleanup()
{
    // DaemonManager::shared() lives as long as the process, so its child would otherwise carry
    // over from one test to the next.
    if (const std::optional<pid_t> child = DaemonManager::shared().runningChild())
        ::kill(*child, SIGTERM);
    // The signal returns at once, so this waits, with the event loop running, until the manager
    // has noticed the exit. Without it the check for no running child in a later test could fail.
    QTRY_VERIFY(!DaemonManager::shared().runningChild());
}

// A value counts only as a whole decimal number from 1 to 65535, with an optional plus sign;
// everything else falls back to 4599. The edges are covered on both sides: 65535 is taken and
// 65536 is not, and 0 is refused. The 20-digit value exceeds a signed 64-bit integer, whose
// largest value has 19 digits.
void StateClientTest::portRule_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<qint64>("port");
    QTest::newRow("unset") << std::optional<QString>() << qint64(4599);
    QTest::newRow("empty") << std::optional(QString()) << qint64(4599);
    QTest::newRow("letters") << std::optional(QStringLiteral("port")) << qint64(4599);
    QTest::newRow("leading space") << std::optional(QStringLiteral(" 4600")) << qint64(4599);
    QTest::newRow("trailing space") << std::optional(QStringLiteral("4600 ")) << qint64(4599);
    QTest::newRow("20 digits") << std::optional(QStringLiteral("12345678901234567890")) << qint64(4599);
    QTest::newRow("sign only") << std::optional(QStringLiteral("+")) << qint64(4599);
    QTest::newRow("plain") << std::optional(QStringLiteral("4600")) << qint64(4600);
    QTest::newRow("plus sign") << std::optional(QStringLiteral("+4600")) << qint64(4600);
    QTest::newRow("negative") << std::optional(QStringLiteral("-4600")) << qint64(4599);
    QTest::newRow("zero") << std::optional(QStringLiteral("0")) << qint64(4599);
    QTest::newRow("above the port range") << std::optional(QStringLiteral("65536")) << qint64(4599);
    QTest::newRow("highest port") << std::optional(QStringLiteral("65535")) << qint64(65535);
}

void StateClientTest::portRule()
{
    QFETCH(std::optional<QString>, value);
    QFETCH(qint64, port);
    if (value)
        qputenv("QUILLMOTE_WEB_PORT", value->toUtf8());
    else
        qunsetenv("QUILLMOTE_WEB_PORT");
    const StateClient client;
    // Unset before the comparisons, for two reasons: a failing QCOMPARE returns from the function
    // and would leave the variable behind, and the port must come from what the constructor kept.
    qunsetenv("QUILLMOTE_WEB_PORT");
    QCOMPARE(client.port(), port);
    QCOMPARE(client.baseURL().toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    // Before any request a client counts as connecting, not offline, and holds the empty state.
    QCOMPARE(client.connection(), StateClient::Connection::connecting);
    QCOMPARE(client.state(), PanelState::empty());
}

// The rows fix what counts as a change line. White space around the line is ignored and one space
// after the colon is optional, but "event:" with two spaces, a capital letter or a further word
// does not match. Where the chunks are cut must not matter, as a socket may deliver a line in any
// number of pieces.
void StateClientTest::splitter_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("reads");
    QTest::newRow("one line") << QList<QByteArray>{"event: changed\n"} << 1;
    QTest::newRow("without the space") << QList<QByteArray>{"event:changed\n"} << 1;
    QTest::newRow("split inside the word") << QList<QByteArray>{"event: chan", "ged\n"} << 1;
    QTest::newRow("split before the line feed") << QList<QByteArray>{"event: changed", "\n"} << 1;
    QTest::newRow("split into bytes") << QList<QByteArray>{"ev", "e", "nt:", " changed\r", "\n"} << 1;
    QTest::newRow("spaces around") << QList<QByteArray>{"  event: changed  \n"} << 1;
    QTest::newRow("carriage return") << QList<QByteArray>{"event: changed\r\n"} << 1;
    QTest::newRow("twice with a blank line") << QList<QByteArray>{"event: changed\n\nevent: changed\n"} << 2;
    QTest::newRow("after other lines") << QList<QByteArray>{": connected\n\nretry: 100\nevent: changed\ndata: {}\n\n"}
                                       << 1;
    QTest::newRow("capital E") << QList<QByteArray>{"Event: changed\n"} << 0;
    QTest::newRow("two spaces") << QList<QByteArray>{"event:  changed\n"} << 0;
    QTest::newRow("a further word") << QList<QByteArray>{"event: changed now\n"} << 0;
    QTest::newRow("data line") << QList<QByteArray>{"data: changed\n"} << 0;
    QTest::newRow("other event") << QList<QByteArray>{"event: ping\n"} << 0;
    // A line that is not valid UTF-8 is passed over by itself; the good line after it in the same
    // chunk still counts once.
    QTest::newRow("not UTF-8, then a trigger") << QList<QByteArray>{"event: changed\xff\n"
                                                                    "event: changed\n"}
                                               << 1;
    // A line counts when its line feed arrives. splitter() calls complete() before it compares the
    // count, so this row also shows that the end of the stream does not turn the leftover into a
    // line.
    QTest::newRow("no final line feed") << QList<QByteArray>{"event: changed"} << 0;
}

void StateClientTest::splitter()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, reads);
    int changed = 0;
    int closed = 0;
    SSEDelegate delegate([&] { ++changed; }, [&] { ++closed; });
    for (const QByteArray &chunk : chunks)
        QVERIFY(delegate.receive(chunk));
    // Received data alone must not report the stream as closed; complete() does so, exactly once.
    QCOMPARE(closed, 0);
    delegate.complete();
    QCOMPARE(changed, reads);
    QCOMPARE(closed, 1);
}

void StateClientTest::pendingLineBound()
{
    int changed = 0;
    SSEDelegate delegate([&] { ++changed; }, [] {});
    // The bound is inclusive: exactly maximumPendingBytes without a line feed are still accepted.
    // The next chunk ends that line, completes a change line and then leaves one byte more than
    // the bound pending, which makes receive() return false.
    QVERIFY(delegate.receive(QByteArray(SSEDelegate::maximumPendingBytes, 'x')));
    // The unfinished line reaches the bound: the lines completed before still count.
    QVERIFY(!delegate.receive("x\nevent: changed\n" + QByteArray(SSEDelegate::maximumPendingBytes + 1, 'y')));
    QCOMPARE(changed, 1);
    // What was pending is gone, so a fresh line reads on its own.
    QVERIFY(delegate.receive("event: changed\n"));
    QCOMPARE(changed, 2);
}

void StateClientTest::connectsAndFollowsChanges()
{
    StandInWeb web;
    web.serveState(documentWith(1));
    QVERIFY(web.start());
    // Virtual time is not advanced in this test, so no poll comes due and the second document has
    // to arrive through the stream.
    ScopedVirtualTime time;
    ScopedLogCapture log;
    StateClient client;
    client.start();
    QVERIFY(client.isStarted());
    QTRY_COMPARE(client.connection(), StateClient::Connection::connected);
    QCOMPARE(client.state().messages.size(), 1);
    // The order is part of the check: the probe finds the server answering before the first read
    // reports the connection.
    QCOMPARE(log->messages(category).mid(0, 3),
             (QStringList{QStringLiteral("start: polling http://127.0.0.1:%1").arg(web.port()),
                          QStringLiteral("daemon: state server already responding — not spawning"),
                          QStringLiteral("connected: 1 msgs, 1 contacts")}));

    // A change that the stream announces is read at once, without waiting for the poll.
    QTRY_COMPARE(web.count(QStringLiteral("GET /events")), 1);
    // Changed only once the stream request has been seen, as a change announced before the client
    // listens would be missed and no poll would make up for it.
    web.serveState(documentWith(2));
    QTRY_COMPARE(client.state().messages.size(), 2);

    // Every successful read announces a change, also of the same document, and logs nothing more.
    QSignalSpy changed(&client, &StateClient::changed);
    // The revision follows the content and the signal follows the read: reading an unchanged
    // document emits changed() once but leaves the revision alone.
    const quint64 revision = client.revision();
    QVERIFY(finish(client.refresh()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(client.revision(), revision);
    QCOMPARE(client.connection(), StateClient::Connection::connected);
    QCOMPARE(linesStartingWith(*log, QStringLiteral("connected:")), 1);
    QCOMPARE(log->messages(category).size(), 3);
}

void StateClientTest::failedAnswerKeepsLastDocument_data()
{
    QTest::addColumn<QJsonObject>("serve");
    QTest::addColumn<QString>("offline");
    // This row carries a valid document, so the status alone has to fail the read. The other rows
    // answer with unusable documents: valid JSON of the wrong kind, JSON cut short, and an object
    // with a field of the wrong type.
    QTest::newRow("status 404") << QJsonObject{{QStringLiteral("state"), documentWith(1)},
                                               {QStringLiteral("status"), 404}}
                                << QStringLiteral("offline: bad server response (HTTP 404)");
    QTest::newRow("a JSON array") << QJsonObject{{QStringLiteral("state"), QStringLiteral("[1, 2]")}}
                                  << QStringLiteral("offline: the state document could not be read");
    QTest::newRow("not JSON") << QJsonObject{{QStringLiteral("state"), QStringLiteral("{\"self\":")}}
                              << QStringLiteral("offline: the state document could not be read");
    QTest::newRow("a bad self") << QJsonObject{{QStringLiteral("state"), QJsonObject{{QStringLiteral("self"), 5}}}}
                                << QStringLiteral("offline: the state document could not be read");
}

void StateClientTest::failedAnswerKeepsLastDocument()
{
    QFETCH(QJsonObject, serve);
    QFETCH(QString, offline);
    StandInWeb web;
    web.serveState(documentWith(1));
    QVERIFY(web.start());
    ScopedLogCapture log;
    StateClient client;
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::connected);
    // A copy, not a reference, so that the comparison after the failed read is with the earlier
    // state and not with itself.
    const PanelState first = client.state();

    web.serve(serve);
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::offline);
    QCOMPARE(client.state(), first);
    QCOMPARE(log->messages(category).last(), offline);
    // Not started: no automatic start.
    QVERIFY(!client.autoStartInFlight());
    QCOMPARE(linesStartingWith(*log, QStringLiteral("daemon:")), 0);
}

void StateClientTest::offlineAndBack()
{
    StandInWeb web;
    web.serveState(documentWith(1));
    QVERIFY(web.start());
    ScopedVirtualTime time;
    ScopedLogCapture log;
    StateClient client;
    client.start();
    QTRY_COMPARE(client.connection(), StateClient::Connection::connected);
    const PanelState first = client.state();

    web.serve({{QStringLiteral("state"), documentWith(1)}, {QStringLiteral("silent"), true}});
    // Each try moves time on, so it runs exactly as often as it takes.
    QVERIFY(QTest::qWaitFor([&] {
        // Each call of the outer condition brings one more poll due and then gives its read up to
        // 300 ms to fail. A single advance might be spent on a read that the server still
        // answered.
        time->advance(StateClient::pollInterval);
        return QTest::qWaitFor([&] { return client.connection() == StateClient::Connection::offline; }, 300);
    }));
    QCOMPARE(client.state(), first);
    QCOMPARE(linesStartingWith(*log, QStringLiteral("offline: ")), 1);
    // The move into offline starts the tool once; it cannot be found here.
    QTRY_VERIFY(!client.autoStartInFlight());
    QVERIFY(log->contains(category, LogLevel::Error,
                          QStringLiteral("daemon: spawn failed (binary not found / exec error)")));

    // Further failures while offline log nothing and start nothing.
    QVERIFY(finish(client.refresh()));
    // The second failure repeats the first from an unchanged offline state. The start of the tool
    // hangs on the move into offline, so neither failure may start it again.
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::offline);
    QVERIFY(!client.autoStartInFlight());
    QCOMPARE(linesStartingWith(*log, QStringLiteral("offline: ")), 1);
    QCOMPARE(linesStartingWith(*log, QStringLiteral("daemon: state server silent")), 1);

    web.serveState(documentWith(2));
    // The single poll below must meet a server that already answers. Were its read to fail,
    // nothing would advance the time again and the client would stay offline until the check ran
    // out.
    QVERIFY(web.waitUntilAnswering());
    time->advance(StateClient::pollInterval);
    QTRY_COMPARE(client.connection(), StateClient::Connection::connected);
    QCOMPARE(client.state().messages.size(), 2);
    QCOMPARE(linesStartingWith(*log, QStringLiteral("connected: ")), 2);
}

void StateClientTest::secondStartReadsOnce()
{
    StandInWeb web;
    QVERIFY(web.start());
    ScopedVirtualTime time;
    StateClient client;
    client.start();
    // Waits for the stream too, so that the count taken next includes all requests of the first
    // start and a late one is not blamed on the second.
    QTRY_VERIFY(client.connection() == StateClient::Connection::connected &&
                web.count(QStringLiteral("GET /events")) == 1);
    const qsizetype reads = web.count(QStringLiteral("GET /api/state")); // the probe and the first read

    client.start();
    QTRY_COMPARE(web.count(QStringLiteral("GET /api/state")), reads + 1);
    // QTRY_COMPARE stops as soon as the count fits, so this pause gives a surplus read the time to
    // show before the count is checked again.
    QTest::qWait(300);
    QCOMPARE(web.count(QStringLiteral("GET /api/state")), reads + 1);

    // Still one timer: one read per interval.
    time->advance(StateClient::pollInterval);
    QTRY_COMPARE(web.count(QStringLiteral("GET /api/state")), reads + 2);
    QTest::qWait(300);
    QCOMPARE(web.count(QStringLiteral("GET /api/state")), reads + 2);
    QCOMPARE(web.count(QStringLiteral("GET /events")), 1);
}

void StateClientTest::oneReconnectPerStreamEnd()
{
    StandInWeb web;
    web.serve({{QStringLiteral("state"), documentWith(1)}, {QStringLiteral("endStreams"), true}});
    QVERIFY(web.start());
    ScopedVirtualTime time;
    StateClient client;
    client.start();
    for (int stream = 1; stream <= 3; ++stream) {
        QTRY_COMPARE(web.count(QStringLiteral("GET /events")), stream);
        // The poll's next tick and the reconnect wait in the scheduler once the stream has ended.
        QTRY_COMPARE(time->pendingCount(), 2);
        // Stops one millisecond short of the delay to show that the client does not reconnect
        // early; the last millisecond then triggers it. Two reconnects for one end would already
        // have raised the pending count to 3.
        time->advance(StateClient::reconnectDelay - 1ms);
        QTest::qWait(200);
        QCOMPARE(web.count(QStringLiteral("GET /events")), stream);
        time->advance(1ms);
    }
    QTRY_COMPARE(web.count(QStringLiteral("GET /events")), 4);
    // Ended streams are freed with their HTTP clients: at most the current one is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looks for HttpGet children of the client. Objects released with deleteLater() stay children
    // until their deferred deletion has run, which the call above forces.
    QCOMPARE_LE(client.findChildren<HttpGet *>().size(), 1);
}

void StateClientTest::endlessLineReopensStream()
{
    int streams = 0;
    // State requests are answered normally, so the stream is the one thing that fails. The server
    // keeps its socket open; the end of the stream therefore has to come from the client when
    // SSEDelegate refuses the overlong line.
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &path) {
        if (path != "/events")
            return InProcessServer::answerState(socket, 200, compact(documentWith(0)));
        ++streams;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
        socket->write(QByteArray(SSEDelegate::maximumPendingBytes + 100, 'x')); // and no line feed, ever
    });
    ScopedVirtualTime time;
    StateClient client;
    client.start();
    QTRY_COMPARE(streams, 1);
    QTRY_COMPARE(time->pendingCount(), 2); // poll and reconnect
    time->advance(StateClient::reconnectDelay);
    // The second request proves that the client ended the stream by itself and treats that like an
    // end from the server.
    QTRY_COMPARE(streams, 2);
}

// Both kinds of late answer matter: a success would bring back the older document and a failure
// would move a connected client to offline.
void StateClientTest::olderAnswerIsDropped_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("a success") << 200;
    QTest::newRow("a failure") << 404;
}

// Reads overlap; an answer that arrives after a newer read's answer was applied changes nothing.
void StateClientTest::olderAnswerIsDropped()
{
    QFETCH(int, status);
    // The handler only stores the sockets, so the test decides the order of the answers. QPointer
    // turns null should a socket go before its turn.
    QList<QPointer<QTcpSocket>> held;
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &) { held.append(socket); });
    StateClient client;
    QCoro::Task<> older = client.refresh();
    // Waiting for the first request before making the second ensures that held[0] belongs to the
    // older read and held[1] to the newer.
    QTRY_COMPARE(held.size(), 1);
    QCoro::Task<> newer = client.refresh();
    QTRY_COMPARE(held.size(), 2);

    QSignalSpy changed(&client, &StateClient::changed);
    InProcessServer::answerState(held[1], 200, compact(documentWith(2)));
    QVERIFY(finish(std::move(newer)));
    QCOMPARE(client.connection(), StateClient::Connection::connected);
    // Taken after the newer answer was applied; the late answer must not add even one signal.
    const qsizetype announcements = changed.count();

    InProcessServer::answerState(held[0], status, compact(documentWith(1)));
    QVERIFY(finish(std::move(older)));
    QCOMPARE(client.state().messages.size(), 2);
    QCOMPARE(client.connection(), StateClient::Connection::connected);
    QCOMPARE(changed.count(), announcements);
}

void StateClientTest::ensureServerRunningAgainstAnsweringServer()
{
    StandInWeb web;
    QVERIFY(web.start());
    ScopedLogCapture log;
    StateClient client;
    // Requests that the server saw before this point are left out of the comparison below.
    const qsizetype before = web.requests().size();
    QCOMPARE(finish(client.ensureServerRunning()), std::optional(true));
    QCOMPARE(log->messages(category),
             QStringList{QStringLiteral("daemon: state server already responding — not spawning")});
    QCOMPARE(web.requests().mid(before), QStringList{QStringLiteral("GET /api/state")}); // the probe alone
    // The probe only tells whether a server answers. It reads no document, so the connection does
    // not move on to connected.
    QCOMPARE(client.connection(), StateClient::Connection::connecting);
    QVERIFY(!DaemonManager::shared().runningChild());
}

void StateClientTest::ensureServerRunningGivesUpOnSilentChild()
{
    StandInWeb web;
    web.answerWeb({{QStringLiteral("sleep"), 3600}}); // the tool starts and never serves
    qputenv("QUILLMOTE_BIN", QFile::encodeName(TestSupport::fixture(QStringLiteral("quillmote"))));
    ScopedVirtualTime time;
    ScopedLogCapture log;
    StateClient client;
    QObject context;
    std::optional<bool> result;
    // The task waits on virtual time, so blocking on it here would never end. It is connected to a
    // callback instead, and the loop advances the clock whenever the task pauses.
    QCoro::connect(client.ensureServerRunning(), &context, [&](bool running) { result = running; });
    int pauses = 0;
    while (!result) {
        QTRY_VERIFY(result || time->pendingCount() == 1);
        // The wait above also ends when the result has arrived. Without this check the loop would
        // count a pause that the task never made.
        if (result)
            break;
        time->advance(StateClient::spawnProbePause);
        ++pauses;
    }
    QCOMPARE(*result, false);
    // One pause for each probe: giving up earlier or later changes this count.
    QCOMPARE(pauses, StateClient::spawnProbes);
    QCOMPARE(log->messages(category).first(),
             QStringLiteral("daemon: state server silent — attempting to spawn `quillmote web`"));
    // Giving up on the answer does not end the child; it is still running here and cleanup() stops
    // it.
    QVERIFY(DaemonManager::shared().runningChild());
    QCOMPARE(log->messages(category).last(),
             QStringLiteral("daemon: spawned but /api/state did not answer within ~10s"));
    QCOMPARE(linesStartingWith(*log, QStringLiteral("daemon: spawned but")), 1);
    QCOMPARE(client.connection(), StateClient::Connection::connecting);
}

// The road of the first opening of the window: nothing answers, so the tool is started and read.
void StateClientTest::startsTheSilentServer()
{
    StandInWeb web;
    web.serveState(documentWith(1));
    const QString tool = TestSupport::fixture(QStringLiteral("quillmote"));
    qputenv("QUILLMOTE_BIN", QFile::encodeName(tool));
    ScopedVirtualTime time;
    ScopedLogCapture log;
    StateClient client;
    client.start();
    // Both conditions are needed. A poll may connect the client before the starting routine has
    // logged that the server responds, and the checks below rely on both.
    QVERIFY(advanceUntil(*time, [&] {
        return client.connection() == StateClient::Connection::connected &&
               log->contains(category, LogLevel::Info, QStringLiteral("daemon: spawned server is now responding"));
    }));
    QCOMPARE(client.state().messages.size(), 1);

    const std::optional<pid_t> child = DaemonManager::shared().runningChild();
    QVERIFY(child);
    QVERIFY(log->contains(
        category, LogLevel::Info,
        QStringLiteral("daemon: spawned `%1 web --port %2` (pid %3)").arg(tool).arg(web.port()).arg(*child)));
    // However many runs overlapped while it came up, one child was started.
    QCOMPARE(linesStartingWith(*log, QStringLiteral("daemon: spawned `")), 1);
    // Recorded by the tool itself: it ran once, with the port that the client reads from. This
    // backs up the log, which tells only what the client meant to do.
    QCOMPARE(web.invocations(), QStringList{QStringLiteral(R"(["web","--port","%1"])").arg(web.port())});
}

namespace {

// The head of a status-200 answer whose body has no announced end.
void answerWithoutEnd(QTcpSocket *socket, const QByteArray &contentType)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n\r\n");
}

// Writes `piece` to the socket again and again until the client goes: once every `interval`, or with
// none as fast as the client takes it. Counts the bytes written into `written`.
void feedWithoutEnd(QTcpSocket *socket, const QByteArray &piece, std::chrono::milliseconds interval, qint64 &written)
{
    // The timer belongs to the socket and goes when it does. The counter is held by reference, so
    // a caller must declare it before the server, as the tests here do.
    auto *feeder = new QTimer(socket);
    QObject::connect(feeder, &QTimer::timeout, socket, [socket, piece, interval, &written] {
        // With an interval one piece is written per tick. Without one the loop fills the send
        // buffer to 4 MiB and then returns, since server and client share this thread and nothing
        // would be sent while it kept spinning.
        do {
            if (socket->state() != QAbstractSocket::ConnectedState || socket->write(piece) != piece.size())
                return;
            written += piece.size();
        } while (interval.count() == 0 && socket->bytesToWrite() < 4 * (1 << 20));
    });
    feeder->start(interval);
}

// Header lines without end: one that never ends, or short ones; what a bounded client reports of each.
struct EndlessHead {
    const char *name;
    QByteArray piece;
    QString failure;
};

// Each piece is made to hit one bound and miss the other. The long one is 7 + 65536 = 65543 bytes
// without a line feed, so it passes the byte bound within a single line. Of the short ones, the
// first 100 lines take just 10 x 12 + 90 x 13 = 1290 bytes, so the line count ends them long
// before 65536 bytes.
QList<EndlessHead> endlessHeads()
{
    QByteArray lines;
    for (int line = 0; line < 4096; ++line)
        lines += "X-Pad-" + QByteArray::number(line) + ": a\r\n";
    return {{"one endless line", QByteArray("X-Pad: ") + QByteArray(64 * 1024, 'a'),
             QStringLiteral("the answer's head is longer than 65536 bytes")},
            {"short lines", lines, QStringLiteral("the answer's head has more than 100 lines")}};
}

// A server whose every /api/state answer comes `delay` after the request, as from a busy server, and
// whose event stream the test writes to; it counts the reads.
struct SlowStateServer {
    int reads = 0;
    QPointer<QTcpSocket> events;
    // Declared last because its handler writes to the two members above; it is built after them
    // and destroyed before them.
    InProcessServer server;

    explicit SlowStateServer(std::chrono::milliseconds delay)
        : server([this, delay](QTcpSocket *socket, const QByteArray &path) {
            if (path.startsWith("/events")) {
                answerWithoutEnd(socket, "text/event-stream");
                // Keeps the latest stream. The pointer turns null when the socket is deleted, so a
                // test can tell whether a stream is there to write to.
                events = socket;
                return;
            }
            ++reads;
            // The socket is the timer's context, so an answer still waiting is dropped if the
            // client closes the connection first.
            QTimer::singleShot(delay, socket,
                               [socket] { InProcessServer::answerState(socket, 200, compact(documentWith(1))); });
        })
    {
    }
};

} // namespace

void StateClientTest::endlessAnswerFailsTheRead()
{
    // Switches the same server from a good answer to an endless one, so the client has a good
    // state that it could lose.
    bool endless = false;
    qint64 streamed = 0;
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &) {
        if (!endless) {
            InProcessServer::answerState(socket, 200, compact(documentWith(1)));
            return;
        }
        answerWithoutEnd(socket, "application/json");
        // Opens like a real document and goes on with spaces, which JSON allows there, so the size
        // is what ends the read and not a syntax error.
        socket->write(R"({"messages":[)");
        feedWithoutEnd(socket, QByteArray(1 << 20, ' '), 0ms, streamed);
    });
    ScopedLogCapture log;
    StateClient client;
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::connected);

    endless = true;
    QVERIFY(finish(client.refresh(), 30s));
    QCOMPARE(client.connection(), StateClient::Connection::offline);
    QCOMPARE(client.state().messages.size(), 1); // the last good state stays
    QVERIFY2(
        log->contains(category, LogLevel::Info,
                      QStringLiteral("offline: the answer is larger than %1 bytes").arg(StateClient::maximumBodyBytes)),
        qPrintable(log->messages(category).join(u'\n')));
    // The read stopped at the bound, not at the end of what the server would send.
    QVERIFY2(streamed < 3 * StateClient::maximumBodyBytes, qPrintable(QString::number(streamed)));
}

// The trickle is placed once in the body and once in the head, since one deadline has to cover
// both. A header line a second makes about ten lines in 10 s, far from the limit of 100, so no
// other bound ends the read first.
void StateClientTest::tricklingAnswerMeetsItsDeadline_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("piece");
    QTest::newRow("the body") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << QByteArray(" ");
    QTest::newRow("the head") << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X: a\r\n");
}

void StateClientTest::tricklingAnswerMeetsItsDeadline()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, piece);
    // A piece a second never trips the idle time-out; the deadline of the whole answer ends it.
    qint64 written = 0;
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &) {
        socket->write(head);
        feedWithoutEnd(socket, piece, 1s, written);
    });
    // There is no virtual clock here: the deadline is a real timer, and this test takes as long as
    // the deadline does.
    ScopedLogCapture log;
    StateClient client;
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(finish(client.refresh(), 30s));
    QCOMPARE(client.connection(), StateClient::Connection::offline);
    QVERIFY2(log->contains(category, LogLevel::Info, QStringLiteral("offline: no whole answer within 10 s")),
             qPrintable(log->messages(category).join(u'\n')));
    // A coarse timer, which may fire up to 5 % early.
    QVERIFY(elapsed.elapsed() >= StateClient::readDeadline.count() * 94 / 100);
}

void StateClientTest::endlessHeadEndsEveryRead_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QString>("failure");
    for (const EndlessHead &head : endlessHeads())
        QTest::newRow(head.name) << head.piece << head.failure;
}

// Head lines without end fail the probe and the read at the head's bound; once that server has gone the
// next read succeeds.
void StateClientTest::endlessHeadEndsEveryRead()
{
    QFETCH(QByteArray, piece);
    QFETCH(QString, failure);
    // Shared by reference with the handler, so the same server on the same port can turn from
    // endless heads to good answers.
    bool hostile = true;
    qint64 written = 0;
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &) {
        if (!hostile)
            return InProcessServer::answerState(socket, 200, compact(documentWith(1)));
        socket->write("HTTP/1.1 200 OK\r\n");
        feedWithoutEnd(socket, piece, 0ms, written);
    });
    ScopedLogCapture log;
    StateClient client;
    // The status line with 200 has already arrived, but the probe counts an answer only when the
    // head is complete.
    QCOMPARE(finish(client.isServerResponding(), 30s), std::optional(false));
    QVERIFY(finish(client.refresh(), 30s));
    QCOMPARE(client.connection(), StateClient::Connection::offline);
    QVERIFY2(log->contains(category, LogLevel::Info, QStringLiteral("offline: ") + failure),
             qPrintable(log->messages(category).join(u'\n')));
    // What the server could send before the client went: its buffers' worth, not a stream without end.
    QTest::qWait(200);
    // Probe and read both add to this counter. Each connection is filled to about 4 MiB at a time,
    // so 32 MiB leaves room for the buffers of both, while a client that kept reading would soon
    // pass it.
    QVERIFY2(written < 32 * (1 << 20), qPrintable(QString::number(written)));

    // The failed reads must leave nothing behind in the client: its next read starts afresh and
    // connects.
    hostile = false;
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::connected);
}

void StateClientTest::brokenStreamHeadReconnects_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<int>("intervalMs");
    for (const EndlessHead &head : endlessHeads())
        QTest::newRow(head.name) << head.piece << 0;
    // One short line a second stays within the bounds for bytes and lines, so only the deadline of
    // the head can end this stream.
    QTest::newRow("a line a second") << QByteArray("X-Slow: a\r\n") << 1000;
}

// An event stream whose head does not end in bounds ends, and is reopened as any ended stream is.
void StateClientTest::brokenStreamHeadReconnects()
{
    QFETCH(QByteArray, piece);
    QFETCH(int, intervalMs);
    int streams = 0;
    qint64 written = 0;
    // Reads keep succeeding here, so the reconnect that is counted below comes from the stream and
    // not from a lost connection.
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &path) {
        if (path != "/events")
            return InProcessServer::answerState(socket, 200, compact(documentWith(0)));
        ++streams;
        socket->write("HTTP/1.1 200 OK\r\n");
        feedWithoutEnd(socket, piece, std::chrono::milliseconds(intervalMs), written);
    });
    ScopedVirtualTime time;
    StateClient client;
    client.start();
    QTRY_COMPARE(streams, 1);
    // The poll's next tick and the reconnect; a slow head is ended by its deadline.
    QTRY_COMPARE_WITH_TIMEOUT(time->pendingCount(), 2, 30000);
    // The head was ended in real time, but the reconnect waits in virtual time, so it has to be
    // released here.
    time->advance(StateClient::reconnectDelay);
    QTRY_COMPARE(streams, 2);
}

// Counterpart to the tests above: once the head is complete, its deadline must no longer apply.
// The wait passes a duration's count straight to qWait, which takes milliseconds, so
// streamHeadDeadline has to stay a duration in milliseconds.
void StateClientTest::healthyStreamIsNeverCut()
{
    SlowStateServer server(0ms);
    ScopedVirtualTime time;
    StateClient client;
    client.start();
    QTRY_VERIFY(client.connection() == StateClient::Connection::connected && server.events);
    // Silent for longer than its head may take: a stream that has begun has no time-out.
    QTest::qWait(static_cast<int>((StateClient::streamHeadDeadline + 2s).count()));
    // The socket is seen from the server's side, where a client that had given up would show as
    // disconnected or as a null pointer.
    QVERIFY(server.events && server.events->state() == QAbstractSocket::ConnectedState);
    QCOMPARE(time->pendingCount(), 1); // the poll alone: no reconnect waits
    const int before = server.reads;
    // An open socket alone would not prove much; the line shows that the client still listens
    // after the long silence.
    server.events->write("event: changed\n");
    QTRY_COMPARE(server.reads, before + 1);
}

// A document beyond what a smaller bound would take: one message of 40 MiB.
void StateClientTest::largeDocumentOpens()
{
    // That is 41,943,040 characters, one byte each in the JSON body. maximumBodyBytes must stay
    // above this, or the read fails for its size.
    const QString text(40 * 1024 * 1024, u'x');
    const QByteArray body = compact(stateDocument(
        {}, {message(QStringLiteral("m1"), QStringLiteral("alice"), QStringLiteral("2025-03-01T10:00:00Z"), text)}));
    InProcessServer server(
        [&](QTcpSocket *socket, const QByteArray &) { InProcessServer::answerState(socket, 200, body); });
    StateClient client;
    QVERIFY(finish(client.refresh(), 60s));
    QCOMPARE(client.connection(), StateClient::Connection::connected);
    QCOMPARE(client.state().messages.size(), 1);
}

// The document that a newer one replaces, and its index, are freed on the decoder's thread: freeing a long
// history takes the window's thread as long as a frame or two.
void StateClientTest::replacedDocumentIsFreedOffTheMainThread()
{
    // The handler holds this by reference, so assigning a new document below changes what the next
    // read receives.
    QByteArray body = compact(documentWith(3));
    InProcessServer server(
        [&](QTcpSocket *socket, const QByteArray &) { InProcessServer::answerState(socket, 200, body); });
    StateClient client;
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.state().messages.size(), 3);
    // Has to come before the second read, which replaces the index being watched.
    FreeingThreadProbe::watch(&client.index());

    body = compact(documentWith(4));
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.state().messages.size(), 4);
    QCOMPARE(client.index().threadSize(QStringLiteral("alice")), 4);
    // The freeing happens on another thread and may come after the read has finished, so it is
    // waited for. Only then does the probe have a thread to compare with this one.
    QTRY_VERIFY(FreeingThreadProbe::freed());
    QVERIFY(!pthread_equal(FreeingThreadProbe::freeingThread(), pthread_self()));
}

// The probe takes the status alone: a document past the bound fails the read, with its size in the log
// line, while the server counts as answering and nothing is started.
void StateClientTest::overLargeDocumentFailsTheReadNotTheProbe()
{
    // One byte over the bound is the smallest size that must be refused. It is announced in the
    // header, so the log line can name the size of the answer, unlike the line for an answer
    // without an announced end.
    const qint64 announced = StateClient::maximumBodyBytes + 1;
    qint64 written = 0;
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(announced) + "\r\n\r\n{\"messages\":[");
        feedWithoutEnd(socket, QByteArray(1 << 16, ' '), 0ms, written);
    });
    ScopedLogCapture log;
    StateClient client;
    QCOMPARE(finish(client.ensureServerRunning()), std::optional(true));
    // A single line: the probe does not report the size of the document, and no start of the tool
    // follows.
    QCOMPARE(log->messages(category),
             QStringList{QStringLiteral("daemon: state server already responding — not spawning")});
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::offline);
    QVERIFY2(log->contains(category, LogLevel::Info,
                           QStringLiteral("offline: the answer of %1 bytes is larger than %2 bytes")
                               .arg(announced)
                               .arg(StateClient::maximumBodyBytes)),
             qPrintable(log->messages(category).join(u'\n')));
}

void StateClientTest::changeFloodCostsOneReadAtATime()
{
    // The 200 ms delay keeps a read under way while the burst arrives; with instant answers the
    // changes might not overlap a read at all.
    SlowStateServer slow(200ms);
    ScopedVirtualTime time; // no polls
    StateClient client;
    client.start();
    QTRY_VERIFY(client.connection() == StateClient::Connection::connected && slow.events);
    QTest::qWait(500); // the start's reads have ended
    const int before = slow.reads;

    // 20000 lines of 15 bytes make 300,000 bytes, more than one delivery is likely to hold, so the
    // sharing has to work across several chunks.
    QByteArray flood;
    for (int line = 0; line < 20000; ++line)
        flood += "event: changed\n";
    slow.events->write(flood);
    // One read takes the first line at once; the rest of the burst waits for it and shares one more.
    QTRY_VERIFY(slow.reads - before >= 2);
    // Long enough for about five more reads of 200 ms, so a third one would show up in the exact
    // count below.
    QTest::qWait(1000);
    qInfo("reads for a burst of 20000 change lines: %d", slow.reads - before);
    QCOMPARE(slow.reads - before, 2);
    QCOMPARE(client.connection(), StateClient::Connection::connected);
}

// The other side of the rule for bursts: changes that come apart must not be merged or lost, and
// none may cause a second, trailing read.
void StateClientTest::isolatedChangeReadsOnce()
{
    SlowStateServer slow(50ms);
    ScopedVirtualTime time;
    StateClient client;
    client.start();
    QTRY_VERIFY(client.connection() == StateClient::Connection::connected && slow.events);
    QTest::qWait(300);
    for (int change = 1; change <= 3; ++change) {
        const int before = slow.reads;
        // The blank line ends the event as a real server would send it, and must not count as
        // another change.
        slow.events->write("event: changed\n\n");
        QTRY_COMPARE(slow.reads, before + 1);
        // Well beyond the 50 ms that an answer takes, so a surplus read would arrive before the
        // next check and before the next change.
        QTest::qWait(300);
        QCOMPARE(slow.reads, before + 1);
    }
}

// Random bytes, alone or after a head that announces a length or chunks, then the end of the connection:
// every read ends, and a body that is a document is read.
void StateClientTest::anyAnswerEndsTheRead()
{
    // A fixed seed makes each run send the same answers, so a failing round can be repeated.
    QRandomGenerator random(26);
    // The heads lead the random bytes into different parts of the reader: the status line, an
    // unfinished head, a body of known length, chunk sizes, and the place after a first good
    // chunk. With 300 rounds, each of the five is used 60 times.
    const QList<QByteArray> heads{{},
                                  "HTTP/1.1 200 OK\r\n",
                                  "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n",
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n"};
    // Characters that matter to HTTP heads, chunk sizes and JSON, so that random text gets further
    // than plain noise would. The size is given because the last of the 32 bytes is a zero byte,
    // where the length would otherwise end.
    const QByteArray alphabet("0123456789abcdef\r\n:; {}[]\"HTP/.\0", 32);
    QByteArray answer;
    InProcessServer server([&](QTcpSocket *socket, const QByteArray &) {
        socket->write(answer);
        socket->disconnectFromHost();
    });
    StateClient client;
    for (int round = 0; round < 300; ++round) {
        answer = heads[round % heads.size()];
        const int length = random.bounded(200);
        for (int i = 0; i < length; ++i)
            answer += alphabet[random.bounded(alphabet.size())];
        // Only the end of the read is checked, since random bytes may or may not form a usable
        // answer. Percent encoding keeps line breaks and zero bytes visible in the failure
        // message.
        QVERIFY2(finish(client.refresh()), answer.toPercentEncoding().constData());
    }
    // A correct chunked answer: a chunk of 2 bytes, "{}", then the zero chunk that ends it. The
    // client must still connect after 300 bad rounds, and an empty object is accepted as a
    // document.
    answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n";
    QVERIFY(finish(client.refresh()));
    QCOMPARE(client.connection(), StateClient::Connection::connected);
}

// Runs with a core application and needs no display. The include below brings in the generated
// code that a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(StateClientTest)
#include "tst_state_client.moc"
