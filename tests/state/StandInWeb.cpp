/*
 * Runs a child web server for the state tests and steers it through files and environment
 * variables. The constructor picks a port, publishes the paths and writes an empty state; start()
 * then launches the child, which inherits those variables, and polls it until it answers. While it
 * runs, a test can swap the scenario file and read the request and invocation logs back from the
 * same temporary directory. The object has to exist before anything that reads the variables, and
 * its destructor ends the child before clearing them.
 */
#include "StandInWeb.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

quint16 freePort()
{
    // Port 0 lets the system choose a free port. The probe closes on return, which releases the
    // number for the server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList lines(const QString &path)
{
    QFile file(path);
    // A log that cannot be opened, such as one not written yet, reads as an empty list, so its
    // count is 0.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the one after a final newline: "a\nb\n" gives two entries, not
    // three.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QJsonArray array(const QList<QJsonObject> &objects)
{
    QJsonArray result;
    for (const QJsonObject &object : objects)
        result.append(object);
    return result;
}

} // namespace

StandInWeb::StandInWeb()
    : m_port(freePort())
{
    qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(m_port));
    qputenv("QUILLMOTE_STANDIN_SCENARIO", QFile::encodeName(m_dir.filePath(QStringLiteral("scenario.json"))));
    qputenv("QUILLMOTE_STANDIN_REQUESTS", QFile::encodeName(m_dir.filePath(QStringLiteral("requests"))));
    qputenv("QUILLMOTE_STANDIN_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
    serveState(stateDocument({}, {}));
}

StandInWeb::~StandInWeb()
{
    stop();
    for (const char *name :
         {"QUILLMOTE_WEB_PORT", "QUILLMOTE_STANDIN_SCENARIO", "QUILLMOTE_STANDIN_REQUESTS", "QUILLMOTE_STANDIN_RECORD"})
        qunsetenv(name);
}

void StandInWeb::serve(const QJsonObject &serve)
{
    // The new object takes the place of the whole scenario, so a key set by an earlier serve()
    // does not carry over.
    writeScenario({{QStringLiteral("serve"), serve}});
}

void StandInWeb::answerWeb(const QJsonObject &answer)
{
    writeScenario(answer);
}

// Replaced in one rename, so the server never reads a half-written scenario.
void StandInWeb::writeScenario(const QJsonObject &web)
{
    QSaveFile file(m_dir.filePath(QStringLiteral("scenario.json")));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the scenario");
    // A failed write is reported by commit(), which then leaves the previous scenario in place.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("web"), web}}).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qFatal("cannot write the scenario");
}

bool StandInWeb::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ends with this test even when the test crashes.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(TestSupport::fixture(QStringLiteral("quillmote")),
                     {QStringLiteral("web"), QStringLiteral("--port"), QString::number(m_port)});
    return m_process->waitForStarted() && waitUntilAnswering();
}

void StandInWeb::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    // Waits for the exit so that a later start() can bind the same port again.
    m_process->waitForFinished();
    m_process.reset();
}

bool StandInWeb::waitUntilAnswering() const
{
    QNetworkAccessManager network;
    // Keeps a configured proxy from taking the loopback request.
    network.setProxy(QNetworkProxy::NoProxy);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/state").arg(m_port));
    return QTest::qWaitFor([&] {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        (void)QTest::qWaitFor([&] { return reply->isFinished(); });
        // A refused connection carries no status, so toInt() gives 0 and the next round asks
        // again.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    });
}

QStringList StandInWeb::requests() const
{
    return lines(m_dir.filePath(QStringLiteral("requests")));
}

QStringList StandInWeb::invocations() const
{
    return lines(m_dir.filePath(QStringLiteral("record")));
}

// An empty text is replaced by the id: message("a1", "alice", at) carries the content {"text":
// "a1"}.
QJsonObject message(const QString &id, const QString &peer, const QString &createdAt, const QString &text)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("peer"), peer},
            {QStringLiteral("direction"), QStringLiteral("in")},
            {QStringLiteral("type"), QStringLiteral("chat")},
            {QStringLiteral("createdAt"), createdAt},
            {QStringLiteral("content"), QJsonObject{{QStringLiteral("text"), text.isEmpty() ? id : text}}}};
}

QJsonObject contact(const QString &handle, const QString &fingerprint)
{
    return {{QStringLiteral("handle"), handle}, {QStringLiteral("fingerprint"), fingerprint}};
}

QJsonObject stateDocument(const QList<QJsonObject> &contacts, const QList<QJsonObject> &messages)
{
    return {{QStringLiteral("self"), contact(QStringLiteral("me"))},
            {QStringLiteral("contacts"), array(contacts)},
            {QStringLiteral("messages"), array(messages)}};
}
