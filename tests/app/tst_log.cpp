/*
 * Follows a log line from its channel to its sink: the level taken from the wording, the channel's
 * name, the cut of long messages, and what the stderr and journal sinks do with an entry. Channel
 * tests catch the entries in this process through ScopedLogCapture. The stderr sink is tested by
 * starting this executable again as a child and reading what it prints, while the journal sink
 * gets a send function whose result the test chooses.
 */
#include "app/Log.h"
#include "platform/SystemLog.h"
#include "support/LogCapture.h"

#include <QProcess>

#include <QTest>
#include <cerrno>

// QTest::addColumn and QFETCH carry values by their metatype, so this must stand before the first
// table that has a LogLevel column.
Q_DECLARE_METATYPE(LogLevel)

class LogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emitLevel_data();
    void emitLevel();
    void channels();
    void stderrFormat();
    void journalHandsRefusedLinesOn_data();
    void journalHandsRefusedLinesOn();
    void longMessagesAreCut_data();
    void longMessagesAreCut();
};

void LogTest::emitLevel_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<LogLevel>("level");
    QTest::newRow("cannot") << QStringLiteral("socket: cannot create dir /x: denied — IPC disabled, app still runs")
                            << LogLevel::Error;
    QTest::newRow("listening") << QStringLiteral("socket: listening at /tmp/notifier.sock") << LogLevel::Info;
    QTest::newRow("dropped") << QStringLiteral("reply: missing sender — dropped") << LogLevel::Error;
    // Capitals make no difference to the match, as the DENIED row shows again.
    QTest::newRow("capitals") << QStringLiteral("notifications: add Failed") << LogLevel::Error;
    // Words are matched anywhere in the text: "terrors" contains "error", so a harmless message is
    // raised to Error as well. Keep this in mind when wording an info line.
    QTest::newRow("inside a word") << QStringLiteral("terrors ahead") << LogLevel::Error;
    QTest::newRow("denied") << QStringLiteral("x: DENIED") << LogLevel::Error;
    QTest::newRow("plain") << QStringLiteral("socket: ignored unparseable frame (3 bytes)") << LogLevel::Info;
}

void LogTest::emitLevel()
{
    QFETCH(QString, message);
    QFETCH(LogLevel, level);
    ScopedLogCapture capture;
    Log::emit(Log::socket(), message);
    // Comparing the whole list also proves that one call yields exactly one entry and leaves the
    // message unchanged.
    QCOMPARE(capture->entries(), (QList<LogEntry>{LogEntry{QStringLiteral("socket"), level, message}}));
}

void LogTest::channels()
{
    const QStringList expected = {
        QStringLiteral("lifecycle"),  QStringLiteral("socket"),        QStringLiteral("notch"),
        QStringLiteral("notify"),     QStringLiteral("fill"),          QStringLiteral("reply"),
        QStringLiteral("menubar"),    QStringLiteral("intents"),       QStringLiteral("stateclient"),
        QStringLiteral("mainwindow"), QStringLiteral("native-preview")};
    const QStringList actual = {
        Log::lifecycle().category(),  Log::socket().category(),       Log::notch().category(),
        Log::notify().category(),     Log::fill().category(),         Log::reply().category(),
        Log::menubar().category(),    Log::intents().category(),      Log::stateclient().category(),
        Log::mainwindow().category(), Log::nativePreview().category()};
    QCOMPARE(actual, expected);
}

void LogTest::stderrFormat()
{
    // The sink writes and flushes each line at once; debug lines only on request.
    if (qEnvironmentVariable("LOG_TEST_CHILD") == QLatin1String("1")) {
        SystemLog::StderrSink(qEnvironmentVariable("QUILLMOTE_LOG_DEBUG") == QLatin1String("1"))
            .write({QStringLiteral("socket"), LogLevel::Info, QStringLiteral("socket: listening at /h/notifier.sock")});
        // The same sink class with debug off must drop this entry; the parent checks that "hidden"
        // does not appear.
        SystemLog::StderrSink(false).write({QStringLiteral("menubar"), LogLevel::Debug, QStringLiteral("hidden")});
        SystemLog::StderrSink(true).write(
            {QStringLiteral("reply"), LogLevel::Error, QStringLiteral("reply: <private>")});
        // Without this return the child would go on to start a child of its own, and so on without
        // end.
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOG_TEST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The argument limits the child to this one slot, so the other tests do not run a second time.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("stderrFormat")});
    QVERIFY(child.waitForFinished(10000));
    const QString text = QString::fromUtf8(child.readAllStandardError());
    // The newline is part of the match, so the line must end right after the message; text in
    // front of the bracket is allowed.
    QVERIFY2(text.contains(QStringLiteral("[socket] info: socket: listening at /h/notifier.sock\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("[reply] error: reply: <private>\n")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("hidden")));
}

void LogTest::journalHandsRefusedLinesOn_data()
{
    QTest::addColumn<int>("sendResult");
    QTest::addColumn<bool>("handedOn");
    // The send function reports 0 for an accepted entry and a negative errno value for a refused
    // one.
    QTest::newRow("taken") << 0 << false;
    // A socket file that no journald listens on.
    QTest::newRow("connection refused") << -ECONNREFUSED << true;
}

void LogTest::journalHandsRefusedLinesOn()
{
    QFETCH(int, sendResult);
    QFETCH(bool, handedOn);
    auto fallback = std::make_shared<CapturingLogSink>();
    QList<LogEntry> sent;
    // The entry is recorded before the result is returned, so both rows show that the journal was
    // tried first. The lambda holds references, and what it refers to is declared before the sink
    // and so outlives it.
    SystemLog::JournalSink sink(fallback, [&](const LogEntry &entry) {
        sent.append(entry);
        return sendResult;
    });
    const LogEntry entry{QStringLiteral("socket"), LogLevel::Info, QStringLiteral("socket: listening at /h/n.sock")};
    sink.write(entry);
    QCOMPARE(sent, QList<LogEntry>{entry});
    QCOMPARE(fallback->entries(), handedOn ? QList<LogEntry>{entry} : QList<LogEntry>{});
}

void LogTest::longMessagesAreCut_data()
{
    // Counted in UTF-16 units, as QString does: an emoji takes two.
    const qsizetype limit = Log::maximumMessageLength;
    const QString ellipsis(QChar(0x2026));
    const QString emoji = QStringLiteral("\U0001F600"); // a surrogate pair
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");
    const QString full(limit, u'a');
    QTest::newRow("at the bound") << full << full;
    // The ellipsis comes on top of the bound, so the written text is limit + 1 units long.
    QTest::newRow("one past") << full + u'b' << full + ellipsis;
    const QString url = QStringLiteral("quillmote://open?peer=") + QString(16 * 1024 * 1024, u'x');
    QTest::newRow("a 16 MB link") << url << url.first(limit) + ellipsis;
    // The cut falls between the halves of the pair: the whole pair goes.
    const QString split = QString(limit - 1, u'a') + emoji + u'z';
    // The pair occupies the units at index limit - 1 and limit. Keeping the first limit units
    // would leave half a character, so limit - 1 are kept, and with the ellipsis the result is
    // limit units long.
    QTest::newRow("pair at the cut") << split << QString(limit - 1, u'a') + ellipsis;
}

void LogTest::longMessagesAreCut()
{
    QFETCH(QString, message);
    QFETCH(QString, written);
    ScopedLogCapture capture;
    Log::intents().info(message);
    // Checked first because first() must not be called on an empty list.
    QCOMPARE(capture->entries().size(), 1);
    QCOMPARE(capture->entries().first().message, written);
}

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
