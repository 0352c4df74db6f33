/*
 * Sends one GET over a loopback connection and reads the answer with a state machine that resumes
 * wherever the bytes run out. Bytes from the connection gather in a buffer, and the phase decides
 * which step consumes them: head lines, then a body of announced length, chunks, or whatever comes
 * until the close. A step returns false when it must wait or the exchange is over, and the next
 * signal of the connection continues from the same phase. Success, failure, time-outs and
 * cancelling all meet in end(), which acts once and queues `finished`.
 */
#include "state/HttpGet.h"

#include "platform/LoopbackConnection.h"

#include <algorithm>

namespace {

// A chunk's size line: a few hex digits and, rarely, an extension.
constexpr qsizetype maximumChunkLineBytes = 1024;
// More hex digits could overflow the count.
constexpr qsizetype maximumChunkSizeDigits = 15;

// Empty text is refused, and so are signs and spaces, which the number conversions of Qt may let
// through.
bool isDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The line without its ending: a line feed, and a carriage return before it.
QByteArrayView lineAt(const QByteArray &buffer, qsizetype from, qsizetype feed)
{
    // The view points into `buffer`, so it holds only until the buffer is changed or cleared.
    QByteArrayView line = QByteArrayView(buffer).sliced(from, feed - from);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Whole seconds, cut rather than rounded: 1500 ms reads "1 s".
QString seconds(std::chrono::milliseconds duration)
{
    return QStringLiteral("%1 s").arg(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// What one read from the socket takes at most, so that no answer is held in larger pieces.
constexpr qint64 readPieceBytes = 1024 * 1024;

} // namespace

HttpGet::HttpGet(quint16 port, const QByteArray &path, const Headers &headers, Body body, Bounds bounds,
                 QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_request([&] {
        QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        // Asks the server to close after its answer, which is the only end a body without a length
        // or chunks has.
        return request + "Connection: close\r\n\r\n";
    }())
    , m_bodyUse(body)
    , m_bounds(bounds)
    , m_connection(new LoopbackConnection(this))
{
    m_idleTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("no answer for %1").arg(seconds(m_bounds.idle))); });
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this] {
        // Only a kept body is awaited to its last byte; otherwise both timers end with the head.
        const QString awaited = m_bodyUse == Body::kept ? QStringLiteral("answer") : QStringLiteral("head");
        fail(QStringLiteral("no whole %1 within %2").arg(awaited, seconds(m_bounds.deadline)));
    });
    connect(m_connection, &LoopbackConnection::readyRead, this, &HttpGet::readAvailable);
    connect(m_connection, &LoopbackConnection::ended, this, &HttpGet::connectionEnded);
    connect(m_connection, &LoopbackConnection::failed, this, &HttpGet::fail);
}

HttpGet::~HttpGet() = default;

void HttpGet::start()
{
    if (m_bounds.idle.count() > 0)
        m_idleTimer.start(m_bounds.idle);
    if (m_bounds.deadline.count() > 0)
        m_deadlineTimer.start(m_bounds.deadline);
    m_connection->open(m_port, m_request);
}

void HttpGet::abort()
{
    fail(QStringLiteral("cancelled"));
}

void HttpGet::readAvailable()
{
    if (isFinished())
        return;
    // Restarted only while it runs, so the timer that headEnded() stopped for a stream stays
    // stopped. The deadline is never restarted.
    if (m_idleTimer.isActive())
        m_idleTimer.start(m_bounds.idle);
    takeAvailable();
}

void HttpGet::takeAvailable()
{
    // Body bytes that came along with the head pass through the buffer first; once it is used up,
    // later ones can skip it.
    if (m_phase == Phase::fixedBody && m_bodyUse == Body::kept && m_offset == m_buffer.size())
        return readKeptBody();
    m_buffer += m_connection->read(readPieceBytes);
    process();
}

void HttpGet::readKeptBody()
{
    // Straight into the body, whose room the head's length reserved: a document of megabytes is copied
    // once on this thread instead of three times.
    const qsizetype filled = m_body.size();
    // Never asks for more than the announced length still lacks. With 100 bytes filled, 50
    // remaining and 30 available, the body grows to 130; if the read then yields 20, it shrinks to
    // 120 and 30 remain. No size check is needed here, as headEnded() has refused a length past
    // the bound.
    m_body.resize(filled + static_cast<qsizetype>(std::min(m_remaining, m_connection->bytesAvailable())));
    const qint64 read = m_connection->read(m_body.data() + filled, m_body.size() - filled);
    // A failed read returns a negative count, taken as nothing read, so that no unfilled bytes
    // stay in the body.
    m_body.resize(filled + static_cast<qsizetype>(std::max<qint64>(read, 0)));
    m_remaining -= m_body.size() - filled;
    if (m_remaining == 0)
        succeed();
}

void HttpGet::connectionEnded()
{
    if (isFinished())
        return;
    // The last bytes may arrive together with the close, and may even complete the answer, so they
    // are taken before the outcome is judged.
    takeAvailable();
    if (m_phase == Phase::bodyUntilClose)
        succeed();
    else if (!isFinished())
        fail(QStringLiteral("the connection ended before the whole answer"));
}

void HttpGet::process()
{
    // One read may hold several lines or chunks, so steps run until one lacks bytes or the
    // exchange ends.
    for (bool progressed = true; progressed && !isFinished();) {
        switch (m_phase) {
        case Phase::head:
            progressed = readHeadLine();
            break;
        case Phase::fixedBody:
        case Phase::chunkData:
            progressed = readBody(m_remaining);
            break;
        case Phase::bodyUntilClose:
            progressed = readBody(m_buffer.size() - m_offset);
            break;
        case Phase::chunkSize:
            progressed = readChunkSize();
            break;
        case Phase::chunkEnd:
            progressed = readChunkEnd();
            break;
        case Phase::done:
            return;
        }
    }
    // Consumed bytes are dropped once per round rather than per step, which would move the rest of
    // the buffer each time. After end() both buffer and offset are already zero.
    m_buffer.remove(0, m_offset);
    m_offset = 0;
}

bool HttpGet::readHeadLine()
{
    const qsizetype feed = m_buffer.indexOf('\n', m_offset);
    // An unfinished line counts with what has come of it, so a line that never ends still meets
    // the bound.
    const qsizetype lineBytes = (feed < 0 ? m_buffer.size() : feed + 1) - m_offset;
    if (m_headBytes + lineBytes > maximumHeadBytes) {
        fail(QStringLiteral("the answer's head is longer than %1 bytes").arg(maximumHeadBytes));
        return false;
    }
    if (feed < 0)
        return false;
    if (++m_headLines > maximumHeadLines) {
        fail(QStringLiteral("the answer's head has more than %1 lines").arg(maximumHeadLines));
        return false;
    }
    m_headBytes += lineBytes;
    const QByteArrayView line = lineAt(m_buffer, m_offset, feed);
    m_offset = feed + 1;
    // On a failure end() has cleared the buffer that `line` points into, so the line must not be
    // touched afterwards.
    if (!takeHeadLine(line))
        return false;
    if (line.isEmpty() && m_status)
        headEnded();
    return true;
}

bool HttpGet::takeHeadLine(QByteArrayView line)
{
    if (!m_status) {
        // "HTTP/1.1 200 OK"
        if (line.size() < 12 || !line.startsWith("HTTP/1.") || line.at(8) != ' ' || !isDigits(line.sliced(9, 3)) ||
            (line.size() > 12 && line.at(12) != ' ')) {
            fail(QStringLiteral("not an HTTP answer"));
            return false;
        }
        m_status = line.sliced(9, 3).toByteArray().toInt();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return true; // the empty line that ends the head, or a line of no meaning here
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name == "content-length") {
        // Eighteen digits always fit a qint64. A repeated header passes if its number is the same:
        // "10" and "010" agree, "10" and "11" fail.
        bool ok = isDigits(value) && value.size() <= 18;
        const qint64 length = ok ? value.toByteArray().toLongLong(&ok) : -1;
        if (!ok || (m_contentLength && *m_contentLength != length)) {
            fail(QStringLiteral("the answer's length is unreadable"));
            return false;
        }
        m_contentLength = length;
    } else if (name == "transfer-encoding") {
        // Chunked must be the last coding named: "gzip, chunked" counts.
        m_chunked = value.toByteArray().toLower().endsWith("chunked");
    }
    return true;
}

void HttpGet::headEnded()
{
    if (m_bodyUse == Body::none)
        return succeed();
    if (m_bodyUse == Body::streamed) {
        m_idleTimer.stop(); // a stream's body may rest as long as it likes
        m_deadlineTimer.stop();
    }
    // These statuses carry no body whatever the headers announce, so this is settled before chunks
    // and lengths.
    const bool bodiless = (*m_status >= 100 && *m_status < 200) || *m_status == 204 || *m_status == 304;
    if (bodiless)
        return succeed();
    // Tested before the length, so chunks win when an answer has both headers.
    if (m_chunked) {
        m_phase = Phase::chunkSize;
        return;
    }
    if (!m_contentLength) {
        m_phase = Phase::bodyUntilClose;
        return;
    }
    if (m_bodyUse == Body::kept && *m_contentLength > m_bounds.maximumBodyBytes)
        return fail(QStringLiteral("the answer of %1 bytes is larger than %2 bytes")
                        .arg(*m_contentLength)
                        .arg(m_bounds.maximumBodyBytes));
    if (m_bodyUse == Body::kept)
        m_body.reserve(*m_contentLength); // address space only, until the bytes come
    m_remaining = *m_contentLength;
    m_phase = Phase::fixedBody;
    if (m_remaining == 0)
        succeed();
}

bool HttpGet::readChunkSize()
{
    const qsizetype feed = m_buffer.indexOf('\n', m_offset);
    // Checked before looking for the line's end, so an endless size line fails as well.
    if ((feed < 0 ? m_buffer.size() : feed) - m_offset > maximumChunkLineBytes) {
        fail(QStringLiteral("the answer's chunks are unreadable"));
        return false;
    }
    if (feed < 0)
        return false;
    QByteArrayView digits = lineAt(m_buffer, m_offset, feed);
    m_offset = feed + 1;
    if (const qsizetype extension = digits.indexOf(';'); extension >= 0)
        digits = digits.first(extension);
    digits = digits.trimmed();
    bool ok = !digits.isEmpty() && digits.size() <= maximumChunkSizeDigits;
    // "1A;x=1" is cut to "1A" and gives 26. The conversion accepts a minus sign, hence the test
    // for negative sizes below.
    const qint64 size = ok ? digits.toByteArray().toLongLong(&ok, 16) : -1;
    if (!ok || size < 0) {
        fail(QStringLiteral("the answer's chunks are unreadable"));
        return false;
    }
    if (size == 0) { // the last chunk; what trailers may follow is of no use
        succeed();
        return false;
    }
    m_remaining = size;
    m_phase = Phase::chunkData;
    return true;
}

bool HttpGet::readChunkEnd()
{
    const QByteArrayView rest = QByteArrayView(m_buffer).sliced(m_offset);
    const qsizetype ending = rest.startsWith("\r\n") ? 2 : rest.startsWith("\n") ? 1 : 0;
    if (ending == 0) {
        // A lone carriage return may still get its line feed, so it waits, as an empty rest does;
        // anything else fails.
        if (rest.size() >= 2 || (rest.size() == 1 && rest.front() != '\r'))
            fail(QStringLiteral("the answer's chunks are unreadable"));
        return false;
    }
    m_offset += ending;
    m_phase = Phase::chunkSize;
    return true;
}

bool HttpGet::readBody(qint64 wanted)
{
    // With 10 bytes wanted and 4 in the buffer, 4 are taken and 6 remain; the next step then takes
    // none and waits.
    const qsizetype taken = static_cast<qsizetype>(std::min<qint64>(wanted, m_buffer.size() - m_offset));
    if (taken == 0 && wanted > 0)
        return false;
    const QByteArrayView bytes = QByteArrayView(m_buffer).sliced(m_offset, taken);
    m_offset += taken;
    deliver(bytes);
    // The `received` handler may have called abort(), or the body outgrown its bound; either way
    // the buffer behind `bytes` is gone.
    if (isFinished())
        return false;
    m_remaining -= taken;
    if (m_phase == Phase::fixedBody && m_remaining == 0)
        succeed();
    else if (m_phase == Phase::chunkData && m_remaining == 0)
        m_phase = Phase::chunkEnd;
    // A body until the close wants just what the buffer holds, so another step would want nothing
    // and the loop in process() would never stop.
    return m_phase != Phase::bodyUntilClose;
}

void HttpGet::deliver(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_bodyUse == Body::streamed) {
        if (received)
            received(bytes);
        return;
    }
    // Guards bodies whose size was not known beforehand: chunked ones and those that end with the
    // connection.
    if (m_body.size() + bytes.size() > m_bounds.maximumBodyBytes)
        return fail(QStringLiteral("the answer is larger than %1 bytes").arg(m_bounds.maximumBodyBytes));
    m_body.append(bytes);
}

void HttpGet::succeed()
{
    m_failure.clear();
    end();
}

void HttpGet::fail(const QString &why)
{
    if (isFinished())
        return;
    m_failure = why;
    // No partial body can be taken after a failure.
    m_body.clear();
    end();
}

void HttpGet::end()
{
    if (isFinished())
        return;
    // Set before the connection closes, so that a signal arriving during close() finds the
    // exchange finished.
    m_phase = Phase::done;
    m_idleTimer.stop();
    m_deadlineTimer.stop();
    m_buffer.clear();
    m_offset = 0;
    m_connection->close();
    // From the event loop: the owner may end this object from its handler.
    QMetaObject::invokeMethod(this, &HttpGet::finished, Qt::QueuedConnection);
}
