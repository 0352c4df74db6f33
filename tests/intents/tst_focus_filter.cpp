// The Focus filter applied through the action host: inert while its setting is off, recording its switch
// while it is on.
#include "HostedActions.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "intents/ActionHost.h"
#include "intents/QuillmoteFocusFilter.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QTest>

namespace {

// The type name under which the host is asked to run the filter.
const QString filterType = QStringLiteral("QuillmoteFocusFilter");
const QString inertLine = QStringLiteral("QuillmoteFocusFilter: focusFilterEnabled=false → inert (no effect).");

// The recorded switch as the defaults file holds it, read by a reader of its own.
QVariant recordedOnDisk()
{
    // An ini file holds text, so a stored bool can come back as the string "true"; the tests
    // therefore compare through toString(). A key that is not there gives an invalid QVariant.
    return QSettings(UserDefaults::standard().fileName(), QSettings::IniFormat)
        .value(QuillmoteFocusFilter::allowBreakthroughKey());
}

} // namespace

// The host is started once and each test sends it the filter action over D-Bus with its parameters
// as JSON. What counts afterwards is the reply, the exact log and the value in the defaults file.
// init() removes both the setting and the recorded switch, so a row begins as if the user had
// touched neither.
class FocusFilterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void inertWhileTheSettingIsOff_data();
    void inertWhileTheSettingIsOff();
    void recordsTheSwitchWhileTheSettingIsOn_data();
    void recordsTheSwitchWhileTheSettingIsOn();
    void turningTheSettingOffKeepsTheLastValue();
    void switchThatCannotBeRecordedFailsTheAction();
    void displayTitles();

private:
    HostedActions m_actions;
};

void FocusFilterTest::initTestCase()
{
    QVERIFY(m_actions.start());
}

void FocusFilterTest::init()
{
    m_actions.reset();
    // Removed rather than set to false, because some rows are about a setting that was never
    // written.
    UserDefaults::standard().remove(SettingsStore::rawValue(SettingsStore::Key::focusFilter));
    UserDefaults::standard().remove(QuillmoteFocusFilter::allowBreakthroughKey());
}

void FocusFilterTest::inertWhileTheSettingIsOff_data()
{
    QTest::addColumn<bool>("settingWritten");
    QTest::addColumn<QByteArray>("parameters");
    // The switch recorded before the run; an invalid QVariant stands for none. The run must leave
    // it as it is.
    QTest::addColumn<QVariant>("earlier");
    QTest::newRow("setting never written, switch on")
        << false << QByteArray(R"({"allowBreakthrough": true})") << QVariant();
    QTest::newRow("setting off, switch on, earlier value kept")
        << true << QByteArray(R"({"allowBreakthrough": true})") << QVariant(false);
    QTest::newRow("setting off, switch untouched") << true << QByteArray("{}") << QVariant(true);
}

void FocusFilterTest::inertWhileTheSettingIsOff()
{
    QFETCH(bool, settingWritten);
    QFETCH(QByteArray, parameters);
    QFETCH(QVariant, earlier);
    if (settingWritten)
        SettingsStore::set(SettingsStore::Key::focusFilter, false);
    // An invalid value is not written, since that row needs the key to be absent.
    if (earlier.isValid())
        UserDefaults::standard().setValue(QuillmoteFocusFilter::allowBreakthroughKey(), earlier);
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(filterType, parameters);
    // Being inert is a success for the caller: the reply has an empty dialog and is not an error.
    QCOMPARE(QString::fromStdString(HostedActions::answerOf(reply).dump()), QStringLiteral(R"({"dialog":""})"));
    QCOMPARE(log->entries(), QList<LogEntry>({{QStringLiteral("intents"), LogLevel::Debug, inertLine}}));
    // Validity is compared as well as the text, because a missing key and a stored empty string
    // both give "" from toString().
    QCOMPARE(recordedOnDisk().isValid(), earlier.isValid());
    QCOMPARE(recordedOnDisk().toString(), earlier.toString());
    QVERIFY(m_actions.tool.runs().isEmpty());
}

void FocusFilterTest::recordsTheSwitchWhileTheSettingIsOn_data()
{
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<bool>("recorded");
    // A parameter that was left out counts as off: false is recorded over the earlier true, not
    // skipped.
    QTest::newRow("switch never touched") << QByteArray("{}") << false;
    QTest::newRow("switch on") << QByteArray(R"({"allowBreakthrough": true})") << true;
    QTest::newRow("switch off") << QByteArray(R"({"allowBreakthrough": false})") << false;
}

void FocusFilterTest::recordsTheSwitchWhileTheSettingIsOn()
{
    QFETCH(QByteArray, parameters);
    QFETCH(bool, recorded);
    SettingsStore::set(SettingsStore::Key::focusFilter, true);
    // A value from an earlier application of the other kind is overwritten.
    UserDefaults::standard().setValue(QuillmoteFocusFilter::allowBreakthroughKey(), !recorded);
    ScopedLogCapture log;

    const QDBusMessage reply = m_actions.run(filterType, parameters);
    QCOMPARE(QString::fromStdString(HostedActions::answerOf(reply).dump()), QStringLiteral(R"({"dialog":""})"));
    // For {"allowBreakthrough": true} the line ends in allowBreakthrough=true; for {} it ends in
    // =false.
    const QString line = QStringLiteral("QuillmoteFocusFilter: enabled, recorded allowBreakthrough=") +
                         (recorded ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(log->entries(), QList<LogEntry>({{QStringLiteral("intents"), LogLevel::Info, line}}));
    const QVariant stored = recordedOnDisk();
    QCOMPARE(stored.toString(), recorded ? QStringLiteral("true") : QStringLiteral("false"));
    // Read through the application's own defaults as well, where the value has to convert back to
    // the same bool.
    QCOMPARE(UserDefaults::standard().value(QuillmoteFocusFilter::allowBreakthroughKey()).toBool(), recorded);
    QVERIFY(m_actions.tool.runs().isEmpty());
    QVERIFY(m_actions.confirmer->asked.isEmpty());
}

void FocusFilterTest::turningTheSettingOffKeepsTheLastValue()
{
    SettingsStore::set(SettingsStore::Key::focusFilter, true);
    m_actions.run(filterType, R"({"allowBreakthrough": true})");
    QCOMPARE(recordedOnDisk().toString(), QStringLiteral("true"));

    SettingsStore::set(SettingsStore::Key::focusFilter, false);
    // The run asks for false while the setting is off, so the true recorded by the first run has
    // to survive.
    m_actions.run(filterType, R"({"allowBreakthrough": false})");
    QCOMPARE(recordedOnDisk().toString(), QStringLiteral("true"));
}

void FocusFilterTest::switchThatCannotBeRecordedFailsTheAction()
{
    // Has to be written before the size limit below, which would make this write fail too.
    SettingsStore::set(SettingsStore::Key::focusFilter, true);
    ScopedLogCapture log;
    QDBusMessage reply;
    {
        // A limit of one byte makes the write of the defaults file fail as on a full disk. The
        // block ends it before the checks, so that other files can be written again.
        const TestSupport::ScopedFileSizeLimit fullDisk(1);
        reply = m_actions.run(filterType, R"({"allowBreakthrough": true})");
    }
    const QString failure = QStringLiteral("cannot write ") + UserDefaults::standard().fileName() +
                            QStringLiteral(" — the change is not kept");
    // The caller gets the failure as a D-Bus error with the same text that the settings store
    // logs, so the action does not claim a change that was lost.
    QCOMPARE(reply.errorName(), QLatin1String(ActionHost::failedError));
    QCOMPARE(reply.errorMessage(), failure);
    // No "recorded" line after the settings store's own.
    QCOMPARE(log->entries(),
             QList<LogEntry>({{QStringLiteral("lifecycle"), LogLevel::Error, QStringLiteral("settings: ") + failure}}));
    QVERIFY(!recordedOnDisk().isValid());
}

void FocusFilterTest::displayTitles()
{
    // The argument is the state of the switch: false gives the title for following the Focus, true
    // the one for breaking through.
    QCOMPARE(QuillmoteFocusFilter::displayTitle(false), QStringLiteral("Quillmote：跟随专注静音"));
    QCOMPARE(QuillmoteFocusFilter::displayTitle(true), QStringLiteral("Quillmote：允许破限"));
}

QTEST_GUILESS_MAIN(FocusFilterTest)
#include "tst_focus_filter.moc"
