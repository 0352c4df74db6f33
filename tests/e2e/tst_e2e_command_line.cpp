// The built executable's command line, with a stand-in for a running instance on the session bus: help,
// version and wrong options answer by themselves; links and launcher actions reach the instance, also
// without a display; a start without a display, and the action front without a bus, say what is missing.
#include "platform/ApplicationService.h"
#include "support/NotifierProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

namespace {

// Owns the application's name and records what the later starts ask of it.
class RunningInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // One entry per D-Bus call, in order of arrival, so a test can compare the number and the
    // order of calls as well as their content.
    QStringList calls;

    // Needs the path and the name both free: a second claim() without a release() between returns
    // false, since the path is already taken.
    bool claim()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object goes up before the name, so a caller that sees the name also finds the
        // object. If the object cannot be registered, the name is not requested. ExportAllSlots
        // publishes the slots below under the interface named in Q_CLASSINFO.
        return bus.registerObject(QLatin1String(ApplicationService::objectPath), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QLatin1String(ApplicationService::serviceName));
    }
    // Lets the name go, as if the instance had ended; claim() takes it again.
    void release()
    {
        // sessionBus() gives the same shared connection that claim() used, so this undoes exactly
        // that registration. The name goes first, the reverse of claim(), so it is not left
        // pointing at a path without an object.
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QLatin1String(ApplicationService::serviceName));
        bus.unregisterObject(QLatin1String(ApplicationService::objectPath));
    }

public Q_SLOTS:
    // QtDBus picks a slot by its argument types, so the unused map has to stay in the signature:
    // it takes the a{sv} argument of the call.
    void Activate(const QVariantMap &) { calls += QStringLiteral("Activate"); }
    // All links of one call become one entry joined by spaces: links a and b handed over together
    // give "Open a b", while two separate calls would give two entries.
    void Open(const QStringList &uris, const QVariantMap &) { calls += QStringLiteral("Open ") + uris.join(u' '); }
    // The parameter list and the map are accepted but not recorded, so the tests check only the
    // action's name.
    void ActivateAction(const QString &name, const QVariantList &, const QVariantMap &)
    {
        calls += QStringLiteral("ActivateAction ") + name;
    }
};

} // namespace

class E2eCommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before each data row too. The rows share one m_instance, so without it the
    // calls of one row would show up in the next.
    void init() { m_instance.calls.clear(); }
    void answersByItself_data();
    void answersByItself();
    void forwards_data();
    void forwards();
    void withoutDisplay_data();
    void withoutDisplay();
    void actionFrontWithoutBus();

private:
    // Lives for the whole run and normally holds the name; only withoutDisplay() gives it up for a
    // while and has to take it back.
    RunningInstance m_instance;
};

void E2eCommandLineTest::initTestCase()
{
    // A failure here makes Qt Test skip all test functions, which would otherwise compare calls
    // that could not arrive.
    QVERIFY(m_instance.claim());
}

void E2eCommandLineTest::answersByItself_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a text the standard output begins with; empty: nothing printed
    QTest::addColumn<QString>("err"); // the whole standard error
    // %1 takes the option as it was typed. The text ends with a line feed because standard error
    // is compared whole.
    const QString unknown = QStringLiteral("quillmote-notifier：未知的选项 %1（用法见 quillmote-notifier --help）\n");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("用法：quillmote-notifier [选项]") << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("用法：quillmote-notifier [选项]")
                        << QString();
    // Help wins over a link given before it: the link is not handed on, as answersByItself()
    // expects no calls for any row.
    QTest::newRow("help with a link") << QStringList{QStringLiteral("quillmote://conversation/a"),
                                                     QStringLiteral("--help")}
                                      << 0 << QStringLiteral("用法：") << QString();
    // The version macro is joined to the literal at compile time. The closing line feed matters
    // because only the beginning is compared: without it, a longer version that starts the same
    // way would pass.
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("quillmote-notifier " QUILLMOTE_VERSION "\n") << QString();
    QTest::newRow("unknown") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                             << unknown.arg(QStringLiteral("--bogus"));
    // One wrong option holds back the good link before it and exits 2. A bad link is treated
    // differently: forwards_data() expects it to reach the instance.
    QTest::newRow("unknown after a link")
        << QStringList{QStringLiteral("quillmote://conversation/a"), QStringLiteral("-x")} << 2 << QString()
        << unknown.arg(QStringLiteral("-x"));
    QTest::newRow("action help") << QStringList{QStringLiteral("action"), QStringLiteral("--help")} << 0
                                 << QStringLiteral("用法：quillmote-notifier action list\n") << QString();
    QTest::newRow("action run help") << QStringList{QStringLiteral("action"), QStringLiteral("run"),
                                                    QStringLiteral("--help")}
                                     << 0 << QStringLiteral("用法：quillmote-notifier action run <type>") << QString();
}

void E2eCommandLineTest::answersByItself()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const NotifierExit outcome = NotifierProcess().run(arguments, 20000);
    QCOMPARE(outcome.exitCode, exitCode);
    // An empty expectation needs its own check, since every string starts with the empty string
    // and startsWith() would let any output through.
    QVERIFY2(out.isEmpty() ? outcome.standardOutput.isEmpty() : outcome.standardOutput.startsWith(out),
             qPrintable(outcome.standardOutput));
    QCOMPARE(outcome.standardError, err);
    // The instance owns the name during these starts, so an empty list shows that they chose not
    // to contact it, not that nobody was there.
    QCOMPARE(m_instance.calls, QStringList());
}

void E2eCommandLineTest::forwards_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // the whole standard error
    QTest::newRow("nothing") << QStringList{} << QStringList{QStringLiteral("Activate")} << 0 << QString();
    // Both links travel in a single Open call, in the order given.
    QTest::newRow("links") << QStringList{QStringLiteral("quillmote://conversation/a"),
                                          QStringLiteral("quillmote://open?sender=b")}
                           << QStringList{QStringLiteral("Open quillmote://conversation/a quillmote://open?sender=b")}
                           << 0 << QString();
    // "offscreen" is the value of -platform and -reverse takes none, so the link is all that may
    // remain in the Open call.
    QTest::newRow("Qt's options are not links")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"),
                       QStringLiteral("quillmote://conversation/a")}
        << QStringList{QStringLiteral("Open quillmote://conversation/a")} << 0 << QString();
    QTest::newRow("settings") << QStringList{QStringLiteral("--preferences")}
                              << QStringList{QStringLiteral("ActivateAction preferences")} << 0 << QString();
    QTest::newRow("window") << QStringList{QStringLiteral("--open-window")}
                            << QStringList{QStringLiteral("ActivateAction open-window")} << 0 << QString();
    // A link that opens nothing still goes to the instance, which logs its refusal; the start says why.
    const QString hint = QStringLiteral("（链接的写法见 quillmote-notifier --help）\n");
    QTest::newRow("no conversation") << QStringList{QStringLiteral("quillmote://nonsense/x")}
                                     << QStringList{QStringLiteral("Open quillmote://nonsense/x")} << 2
                                     << QStringLiteral("quillmote-notifier：链接 quillmote://nonsense/x 没有指明对话") +
                                            hint;
    QTest::newRow("not a link") << QStringList{QStringLiteral("notalink")}
                                << QStringList{QStringLiteral("Open notalink")} << 2
                                << QStringLiteral("quillmote-notifier：notalink 不是 quillmote: 链接") + hint;
    // The good link does not hide the bad one: both are handed over unfiltered, the error names
    // just the second, and the exit code is 2.
    QTest::newRow("another scheme, beside a good link")
        << QStringList{QStringLiteral("quillmote://conversation/a"), QStringLiteral("http://example.com/x")}
        << QStringList{QStringLiteral("Open quillmote://conversation/a http://example.com/x")} << 2
        << QStringLiteral("quillmote-notifier：http://example.com/x 不是 quillmote: 链接") + hint;
    // Links go before the action whatever their order on the command line: here --open-window
    // comes first, yet Open is the first call. The scheme is matched by case, so the upper-case
    // link is reported, and it is passed on unchanged.
    QTest::newRow("bad link and a launcher action")
        << QStringList{QStringLiteral("--open-window"), QStringLiteral("QUILLMOTE://conversation/a")}
        << QStringList{QStringLiteral("Open QUILLMOTE://conversation/a"), QStringLiteral("ActivateAction open-window")}
        << 2 << QStringLiteral("quillmote-notifier：QUILLMOTE://conversation/a 不是 quillmote: 链接") + hint;
}

void E2eCommandLineTest::forwards()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, calls);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    const NotifierExit outcome = NotifierProcess().run(arguments, 20000);
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.standardOutput, QString());
    QCOMPARE(outcome.standardError, err);
    // Compared without further waiting, so the calls must have been delivered while run() was
    // waiting. QtDBus invokes the slots in the thread m_instance lives in, which therefore has to
    // process events during that time.
    QCOMPARE(m_instance.calls, calls);
}

void E2eCommandLineTest::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value sets, NAME alone removes
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("instance"); // whether an instance owns the name
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // the whole standard error
    // Selects the X11 platform and, having no equals sign, takes DISPLAY out of the environment.
    const QStringList noDisplay{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY")};
    const QString unset = QStringLiteral("quillmote-notifier：没有 X 显示（DISPLAY 未设置），而 Quillmote Notifier "
                                         "需要图形桌面（X11 或 XWayland）才能启动。\n");
    const QString link = QStringLiteral("quillmote://conversation/a");

    QTest::newRow("no DISPLAY") << noDisplay << QStringList{} << false << QStringList{} << 1 << unset;
    // DISPLAY is set here, so the message must name the display that could not be reached instead
    // of saying that the variable is unset.
    QTest::newRow("a display that refuses")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=:4711")} << QStringList{link}
        << false << QStringList{} << 1
        << QStringLiteral("quillmote-notifier：无法连接 X 显示 :4711，而 Quillmote Notifier 需要图形桌面（X11 或 "
                          "XWayland）才能启动。\n");
    // The message has to name :4712, the value of the option, whatever DISPLAY the process
    // inherits.
    QTest::newRow("-display that refuses")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")}
        << QStringList{QStringLiteral("-display"), QStringLiteral(":4712")} << false << QStringList{} << 1
        << QStringLiteral("quillmote-notifier：无法连接 X 显示 :4712，而 Quillmote Notifier 需要图形桌面（X11 或 "
                          "XWayland）才能启动。\n");
    QTest::newRow("Wayland without XWayland")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                       QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-7")}
        << QStringList{QStringLiteral("--preferences")} << false << QStringList{} << 1 << unset;
    // If the environment won over the option, the start would run offscreen and need no display,
    // so the failure shows that -platform decides.
    QTest::newRow("-platform xcb over QT_QPA_PLATFORM")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("DISPLAY")}
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << false << QStringList{} << 1 << unset;
    // The instance keeps its name, but the start cannot reach its bus, so no call arrives. The
    // error is still the one about the display, not about the bus.
    QTest::newRow("no bus either") << noDisplay +
                                          QStringList{QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")}
                                   << QStringList{link} << true << QStringList{} << 1 << unset;

    // A running instance takes what a start without a display hands it.
    QTest::newRow("links to the instance")
        << noDisplay << QStringList{link} << true << QStringList{QStringLiteral("Open ") + link} << 0 << QString();
    QTest::newRow("window") << noDisplay << QStringList{QStringLiteral("--open-window")} << true
                            << QStringList{QStringLiteral("ActivateAction open-window")} << 0 << QString();
    QTest::newRow("settings on Wayland") << QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                                                        QStringLiteral("XDG_SESSION_TYPE=wayland"),
                                                        QStringLiteral("WAYLAND_DISPLAY=wayland-7")}
                                         << QStringList{QStringLiteral("--preferences")} << true
                                         << QStringList{QStringLiteral("ActivateAction preferences")} << 0 << QString();
    QTest::newRow("nothing") << noDisplay << QStringList{} << true << QStringList{QStringLiteral("Activate")} << 0
                             << QString();
    // Same result as with a display: the instance gets the text, and the start explains the
    // refusal and exits 2.
    QTest::newRow("a bad link") << noDisplay << QStringList{QStringLiteral("notalink")} << true
                                << QStringList{QStringLiteral("Open notalink")} << 2
                                << QStringLiteral("quillmote-notifier：notalink 不是 quillmote: 链接（链接的写法见 "
                                                  "quillmote-notifier --help）\n");
}

void E2eCommandLineTest::withoutDisplay()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, instance);
    QFETCH(QStringList, calls);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    // Must happen before the process starts, or it would find the instance and hand its arguments
    // over instead of failing for want of a display.
    if (!instance)
        m_instance.release();
    NotifierProcess process;
    for (const QString &setting : environment) {
        // Splits at the first equals sign only, as values may contain more:
        // "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent" gives the value
        // "unix:path=/nonexistent". "DISPLAY" has none, so indexOf() returns -1 and the variable
        // is removed.
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0)
            process.environment().remove(setting);
        else
            process.environment().insert(setting.left(equals), setting.mid(equals + 1));
    }
    const NotifierExit outcome = process.run(arguments, 20000);
    // Taken back before the comparisons, because a failing QCOMPARE returns at once and would
    // leave the following rows without an instance.
    if (!instance)
        QVERIFY(m_instance.claim());
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.standardOutput, QString());
    QCOMPARE(outcome.standardError, err);
    QCOMPARE(m_instance.calls, calls);
}

void E2eCommandLineTest::actionFrontWithoutBus()
{
    // An instance runs on the bus that the front cannot reach: the front must not say that none runs.
    NotifierProcess front;
    // Changes the environment of this process alone; the test's own connection, on which
    // m_instance is registered, stays as it is.
    front.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + front.home() + QStringLiteral("/no-bus"));
    const NotifierExit outcome = front.run({QStringLiteral("action"), QStringLiteral("list")}, 20000);
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.standardOutput, QString());
    // Only the beginning is fixed; the text after the colon is left open and is printed if the
    // check fails.
    QVERIFY2(
        outcome.standardError.startsWith(QStringLiteral("无法连接会话总线（D-Bus），联系不到 Quillmote Notifier：")),
        qPrintable(outcome.standardError));
    // Exactly one line feed: the reason after the colon must not spread the message over several
    // lines.
    QCOMPARE(outcome.standardError.count(u'\n'), 1);
}

QTEST_GUILESS_MAIN(E2eCommandLineTest)
#include "tst_e2e_command_line.moc"
