/*
 * Runs the quillmote fixture as a child process and checks the behaviour that other tests build
 * on. Each test writes a scenario file into a temporary directory, names it in
 * QUILLMOTE_STANDIN_SCENARIO and starts the fixture. One test uses its web server, first reading
 * the state and then waiting for a change event; the others look at exit codes and output streams.
 */
#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The tool stand-in's web side, which the conversation window's tests read.
class QuillmoteStandInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesStateAndAnnouncesChanges();
    void unscriptedSubcommand();
    void argumentsFollowTheGrammar_data();
    void argumentsFollowTheGrammar();
};

namespace {

// Truncates, so a second call replaces the scenario of a running server. A failed check here
// leaves only this helper, and the calling test goes on, though marked as failed.
void writeScenario(const QString &path, const QByteArray &json)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(json), json.size());
}

// Listening on port 0 lets the system choose an unused port. The probe closes on return, which
// frees that port for the server.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

void QuillmoteStandInTest::servesStateAndAnnouncesChanges()
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("scenario.json"));
    writeScenario(scenario, R"({"web": {"serve": {"state": {"self": {"handle": "me"}}}}})");
    const QString port = QString::number(freePort());

    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_STANDIN_SCENARIO"), scenario);
    server.setProcessEnvironment(environment);
    server.start(TestSupport::fixture(QStringLiteral("quillmote")),
                 {QStringLiteral("web"), QStringLiteral("--port"), port});
    QVERIFY(server.waitForStarted());

    QNetworkAccessManager network;
    const QUrl base(QStringLiteral("http://127.0.0.1:") + port);
    QByteArray state;
    // The process has started but may not be listening yet. Each retry evaluates the lambda anew
    // and sends a fresh request, and an empty state means try again.
    QTRY_VERIFY([&] {
        QNetworkReply *reply = network.get(QNetworkRequest(base.resolved(QUrl(QStringLiteral("/api/state")))));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); });
        state = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return !state.isEmpty();
    }());
    QCOMPARE(state, QByteArray(R"({"self":{"handle":"me"}})"));

    QNetworkRequest eventsRequest(base.resolved(QUrl(QStringLiteral("/events"))));
    eventsRequest.setRawHeader("Accept", "text/event-stream");
    QNetworkReply *events = network.get(eventsRequest);
    QByteArray stream;
    // The event stream stays open, so the text is gathered as it arrives instead of waiting for
    // the reply to finish.
    connect(events, &QIODevice::readyRead, this, [&] { stream += events->readAll(); });
    // The scenario may change only after this greeting; an earlier change could come before the
    // subscription and go unannounced.
    QTRY_VERIFY(stream.contains(": connected"));
    writeScenario(scenario, R"({"web": {"serve": {"state": {"self": {"handle": "me2"}}}}})");
    QTRY_VERIFY(stream.contains("event: changed\n"));

    // The reply does not end by itself, so it is aborted before the server is stopped.
    events->abort();
    events->deleteLater();
    server.terminate();
    QVERIFY(server.waitForFinished());
}

void QuillmoteStandInTest::unscriptedSubcommand()
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("scenario.json"));
    // The "*" key answers for subcommands without a key of their own, here only with exactly these
    // arguments.
    writeScenario(scenario, R"({"*": [{"args": ["doctor", "--json"], "stdout": "{\"ok\":true}"}]})");
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_STANDIN_SCENARIO"), scenario);
    tool.setProcessEnvironment(environment);

    tool.start(TestSupport::fixture(QStringLiteral("quillmote")), {QStringLiteral("doctor"), QStringLiteral("--json")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.readAllStandardOutput(), QByteArray(R"({"ok":true})"));
    QCOMPARE(tool.exitCode(), 0);

    // The same subcommand without --json matches no entry, so the fixture names the arguments it
    // got and fails.
    tool.start(TestSupport::fixture(QStringLiteral("quillmote")), {QStringLiteral("doctor")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.readAllStandardError(), QByteArray("quillmote: no answer for [\"doctor\"]\n"));
    QCOMPARE(tool.exitCode(), 64);
}

void QuillmoteStandInTest::argumentsFollowTheGrammar_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("standardError");
    // Decodes the words as UTF-8, which the degree sign in some rows needs.
    const auto list = [](std::initializer_list<const char *> words) {
        QStringList arguments;
        for (const char *word : words)
            arguments.append(QString::fromUtf8(word));
        return arguments;
    };
    // This subcommand has two value slots, filled here by "--help" and "-5°C"; only --json is read
    // as an option.
    QTest::newRow("value slots taken verbatim") << list({"send-self", "--help", "-5°C", "--json"}) << 0 << QByteArray();
    // The first --yes is the text to send, the second one the option.
    QTest::newRow("value slots before the options")
        << list({"send", "-5°C", "--yes", "--json", "--yes"}) << 0 << QByteArray();
    // The word after --accepts or --description is its value, whatever it looks like.
    QTest::newRow("option values taken verbatim")
        << list({"settings", "capabilities", "--accepts", "-5°C", "--description", "--help", "--json"}) << 0
        << QByteArray();
    // --text takes the first --days as its value, so the second one is the option and takes 7.
    QTest::newRow("share text that looks like an option")
        << list({"share", "--text", "--days", "--days", "7", "--json"}) << 0 << QByteArray();
    QTest::newRow("unknown option") << list({"friends", "--all"}) << 2
                                    << QByteArray("quillmote friends: unknown option --all\n");
    // "phone" and "hi" have filled both slots, so --help is now read as an option, and an unknown
    // one.
    QTest::newRow("option after the slots is an option") << list({"send-self", "phone", "hi", "--json", "--help"}) << 2
                                                         << QByteArray("quillmote send-self: unknown option --help\n");
    // "bob" fills the first slot; the message names the second.
    QTest::newRow("a value slot missing") << list({"send", "bob"}) << 2 << QByteArray("quillmote send: missing text\n");
    QTest::newRow("an option without its value")
        << list({"share", "--json", "--text"}) << 2 << QByteArray("quillmote share: --text needs a value\n");
    // The message gives both words of the subcommand. --yes is known to send but not here, so
    // options are checked per subcommand.
    QTest::newRow("settings subcommand") << list({"settings", "accept-strangers", "off", "--yes"}) << 2
                                         << QByteArray("quillmote settings accept-strangers: unknown option --yes\n");
}

void QuillmoteStandInTest::argumentsFollowTheGrammar()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("scenario.json"));
    // An entry without "args" answers any call, so a failing row can only come from the grammar
    // check.
    writeScenario(scenario, R"({"*": {"stdout": "answered"}})");
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_STANDIN_SCENARIO"), scenario);
    tool.setProcessEnvironment(environment);
    tool.start(TestSupport::fixture(QStringLiteral("quillmote")), arguments);
    QVERIFY(tool.waitForFinished());
    QTEST(tool.exitCode(), "exitCode");
    QTEST(tool.readAllStandardError(), "standardError");
    // A rejected call must leave standard output empty, although the scenario has an answer ready.
    QCOMPARE(tool.readAllStandardOutput(), tool.exitCode() == 0 ? QByteArray("answered") : QByteArray());
}

QTEST_GUILESS_MAIN(QuillmoteStandInTest)
#include "tst_quillmotestandin.moc"
