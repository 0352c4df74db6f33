#include "app/Log.h"
#include "platform/SystemLog.h"
#include "support/LogCapture.h"

#include <QProcess>
#include <QTest>

Q_DECLARE_METATYPE(LogLevel)

class LogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emitLevel_data();
    void emitLevel();
    void channels();
    void stderrFormat();
    void longMessagesAreCut_data();
    void longMessagesAreCut();
};

void LogTest::emitLevel_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<LogLevel>("level");
    QTest::newRow("cannot") << u"socket: cannot create dir /x: denied — IPC disabled, app still runs"_qs << LogLevel::Error;
    QTest::newRow("listening") << u"socket: listening at /tmp/notifier.sock"_qs << LogLevel::Info;
    QTest::newRow("dropped") << u"reply: missing sender — dropped"_qs << LogLevel::Error;
    QTest::newRow("capitals") << u"notifications: add Failed"_qs << LogLevel::Error;
    QTest::newRow("inside a word") << u"terrors ahead"_qs << LogLevel::Error;
    QTest::newRow("denied") << u"x: DENIED"_qs << LogLevel::Error;
    QTest::newRow("plain") << u"socket: ignored unparseable frame (3 bytes)"_qs << LogLevel::Info;
}

void LogTest::emitLevel()
{
    QFETCH(QString, message);
    QFETCH(LogLevel, level);
    ScopedLogCapture capture;
    Log::emit(Log::socket(), message);
    QCOMPARE(capture->entries(), (QList<LogEntry>{LogEntry{u"socket"_qs, level, message}}));
}

void LogTest::channels()
{
    const QStringList expected = {u"lifecycle"_qs, u"socket"_qs, u"notch"_qs, u"notify"_qs, u"fill"_qs,
                                  u"reply"_qs, u"menubar"_qs, u"intents"_qs, u"stateclient"_qs,
                                  u"mainwindow"_qs, u"native-preview"_qs};
    const QStringList actual = {Log::lifecycle().category(), Log::socket().category(), Log::notch().category(),
                                Log::notify().category(), Log::fill().category(), Log::reply().category(),
                                Log::menubar().category(), Log::intents().category(),
                                Log::stateclient().category(), Log::mainwindow().category(),
                                Log::nativePreview().category()};
    QCOMPARE(actual, expected);
}

void LogTest::stderrFormat()
{
    // The sink writes and flushes each line at once; debug lines only on request.
    if (qEnvironmentVariable("LOG_TEST_CHILD") == QLatin1String("1")) {
        SystemLog::StderrSink(qEnvironmentVariable("QUILLMOTE_LOG_DEBUG") == QLatin1String("1"))
            .write({u"socket"_qs, LogLevel::Info, u"socket: listening at /h/notifier.sock"_qs});
        SystemLog::StderrSink(false).write({u"menubar"_qs, LogLevel::Debug, u"hidden"_qs});
        SystemLog::StderrSink(true).write({u"reply"_qs, LogLevel::Error, u"reply: <private>"_qs});
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LOG_TEST_CHILD"_qs, u"1"_qs);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {u"stderrFormat"_qs});
    QVERIFY(child.waitForFinished(10000));
    const QString text = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(text.contains(u"[socket] info: socket: listening at /h/notifier.sock\n"_qs), qPrintable(text));
    QVERIFY2(text.contains(u"[reply] error: reply: <private>\n"_qs), qPrintable(text));
    QVERIFY(!text.contains(u"hidden"_qs));
}

void LogTest::longMessagesAreCut_data()
{
    const qsizetype limit = Log::maximumMessageLength;
    const QString ellipsis(QChar(0x2026));
    const QString emoji = u"\U0001F600"_qs; // a surrogate pair
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");
    const QString full(limit, u'a');
    QTest::newRow("at the bound") << full << full;
    QTest::newRow("one past") << full + u'b' << full + ellipsis;
    const QString url = u"quillmote://open?peer="_qs + QString(16 * 1024 * 1024, u'x');
    QTest::newRow("a 16 MB link") << url << url.first(limit) + ellipsis;
    // The cut falls between the halves of the pair: the whole pair goes.
    const QString split = QString(limit - 1, u'a') + emoji + u'z';
    QTest::newRow("pair at the cut") << split << QString(limit - 1, u'a') + ellipsis;
}

void LogTest::longMessagesAreCut()
{
    QFETCH(QString, message);
    QFETCH(QString, written);
    ScopedLogCapture capture;
    Log::intents().info(message);
    QCOMPARE(capture->entries().size(), 1);
    QCOMPARE(capture->entries().first().message, written);
}

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
