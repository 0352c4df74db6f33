// D-Bus activation: while no notifier runs, a call to its name starts the built notifier through the
// service file, and that first call gets the real answer of the object it was for.
#include "intents/ActionHost.h"
#include "intents/ShortcutRunner.h"
#include "platform/ApplicationService.h"
#include "support/NotifierProcess.h"
#include "support/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Each test, and each row of the first one, has its own bus and home directory, so every call
// meets a bus on which no notifier has run. The environment is set before the bus starts, as the
// activated notifier gets it from there.
class E2eActivationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstCallIsAnswered_data();
    void firstCallIsAnswered();
    void actionFrontStartsTheNotifier();
    void startWithoutDisplayStartsNoOther();
};

void E2eActivationTest::initTestCase()
{
    // Qt needs both types registered before it can convert the reply to Match, whose list is made
    // of RemoteMatch entries.
    qDBusRegisterMetaType<RemoteMatch>();
    qDBusRegisterMetaType<RemoteMatches>();
}

void E2eActivationTest::firstCallIsAnswered_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("answer");  // in the reply's first argument; empty: a reply without arguments
    QTest::addColumn<QString>("logLine"); // what the notifier logs for the call; empty: nothing to wait for
    const QString application = QLatin1String(ApplicationService::objectPath);
    // The three arguments are the action's name, its parameters and the platform data. The empty
    // list and map still have to be passed, because they give the call the signature that the
    // interface expects. The reply carries nothing, so the log line is the proof that the action
    // was carried out.
    QTest::newRow("ActivateAction preferences")
        << application << QStringLiteral("org.freedesktop.Application") << QStringLiteral("ActivateAction")
        << QVariantList{QStringLiteral("preferences"), QVariantList(), QVariantMap()} << QString()
        << QStringLiteral("[lifecycle] info: prefs: window created");
    QTest::newRow("ActivateAction open-window")
        << application << QStringLiteral("org.freedesktop.Application") << QStringLiteral("ActivateAction")
        << QVariantList{QStringLiteral("open-window"), QVariantList(), QVariantMap()} << QString()
        << QStringLiteral("[lifecycle] info: mainwindow: controller created");
    QTest::newRow("ListActions") << QString::fromLatin1(ActionHost::objectPath)
                                 << QString::fromLatin1(ActionHost::interfaceName) << QStringLiteral("ListActions")
                                 << QVariantList() << QStringLiteral("\"type\":\"SendMessageIntent\"") << QString();
    // For this row the answer is the exact id of the single match, not a part of a longer text.
    QTest::newRow("runner Match") << QString::fromLatin1(ShortcutRunner::objectPath)
                                  << QStringLiteral("org.kde.krunner1") << QStringLiteral("Match")
                                  << QVariantList{QStringLiteral("Show my Quillmote inbox")}
                                  << QStringLiteral("ListInboxIntent") << QString();
}

void E2eActivationTest::firstCallIsAnswered()
{
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, answer);
    QFETCH(QString, logLine);

    // The bus hands its environment to the services it starts.
    QTemporaryDir home;
    qputenv("QUILLMOTE_HOME", home.path().toUtf8());
    // Services inherit the bus's error stream, so the notifier's log lines turn up in
    // bus.errorOutput().
    qputenv("QUILLMOTE_LOG_STDERR", "1");
    PrivateBus bus;
    bus.keepErrorOutput();
    QVERIFY(!bus.start().isEmpty());
    // The build tree's copy of the installed service file: the same lines, starting this build's notifier.
    QVERIFY(bus.addServiceFile(QStringLiteral(QUILLMOTE_DATA_BUILD_DIR) +
                               QStringLiteral("/build-tree/com.quillmote.Notifier.service")));
    QDBusConnection client = bus.connection();
    QVERIFY(client.isConnected());
    const QString name = QLatin1String(ApplicationService::serviceName);
    // The name has no owner yet, so the call below can be answered only if the bus starts the
    // notifier.
    QVERIFY(!client.interface()->isServiceRegistered(name));

    QDBusMessage call = QDBusMessage::createMethodCall(name, path, interface, method);
    call.setArguments(arguments);
    // The 30 seconds cover the start of the notifier as well as the call itself.
    const QDBusMessage reply = client.call(call, QDBus::Block, 30000);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
             qPrintable(reply.errorName() + u' ' + reply.errorMessage() + u'\n' + bus.errorOutput()));
    if (answer.isEmpty()) {
        QVERIFY(reply.arguments().isEmpty());
    } else if (method == QStringLiteral("Match")) {
        const RemoteMatches matches = qdbus_cast<RemoteMatches>(reply.arguments().value(0));
        QCOMPARE(matches.size(), 1);
        QCOMPARE(matches.first().id, answer);
    } else {
        QVERIFY2(reply.arguments().value(0).toString().contains(answer),
                 qPrintable(reply.arguments().value(0).toString()));
    }
    // The log line may arrive later than the reply, so it is waited for. The added line feed makes
    // sure that the whole line is there.
    if (!logLine.isEmpty())
        QTRY_VERIFY2(bus.errorOutput().contains(logLine + u'\n'), qPrintable(bus.errorOutput()));

    // The started notifier is the name's owner, and its own quit action ends it.
    const QDBusReply<uint> pid = client.interface()->servicePid(name);
    // The process id is read while the name still has an owner; after the quit it could no longer
    // be asked for.
    QVERIFY(pid.isValid());
    QDBusMessage quit =
        QDBusMessage::createMethodCall(name, QLatin1String(ApplicationService::objectPath),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    quit.setArguments({QStringLiteral("quit"), QVariantList(), QVariantMap()});
    QCOMPARE(client.call(quit, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    // The reply to the quit action comes before the process ends, so the end is seen by the name
    // losing its owner.
    const bool ended = QTest::qWaitFor([&] { return !client.interface()->isServiceRegistered(name); }, 10000);
    // Done before the check, because a failing QVERIFY returns and would leave the notifier
    // running.
    if (!ended)
        ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
    QVERIFY(ended);
}

// Here the first call comes from a second program: the front started with "action list" talks to
// the bus and prints what the activated notifier answers.
void E2eActivationTest::actionFrontStartsTheNotifier()
{
    NotifierProcess front;
    // The notifier that the bus starts shares the front's home.
    qputenv("QUILLMOTE_HOME", front.home().toUtf8());
    PrivateBus bus;
    bus.keepErrorOutput();
    QVERIFY(!bus.start().isEmpty());
    QVERIFY(bus.addServiceFile(QStringLiteral(QUILLMOTE_DATA_BUILD_DIR) +
                               QStringLiteral("/build-tree/com.quillmote.Notifier.service")));
    const QString name = QLatin1String(ApplicationService::serviceName);
    QVERIFY(!bus.connection().interface()->isServiceRegistered(name));

    // The address exists only after the bus has started. It goes into the front's environment
    // alone, so this test program keeps its own session bus setting.
    front.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const NotifierExit listed = front.run({QStringLiteral("action"), QStringLiteral("list")}, 30000);
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.standardOutput.startsWith(QStringLiteral("SendMessageIntent\t")),
             qPrintable(listed.standardOutput + bus.errorOutput()));
    // The front has ended by now and the name is still owned, so the answer came from a separate
    // notifier, which has to be stopped here.
    QVERIFY(bus.connection().interface()->isServiceRegistered(name));
    QVERIFY(bus.stopService(name));
}

void E2eActivationTest::startWithoutDisplayStartsNoOther()
{
    NotifierProcess start;
    qputenv("QUILLMOTE_HOME", start.home().toUtf8());
    PrivateBus bus;
    bus.keepErrorOutput();
    QVERIFY(!bus.start().isEmpty());
    QVERIFY(bus.addServiceFile(QStringLiteral(QUILLMOTE_DATA_BUILD_DIR) +
                               QStringLiteral("/build-tree/com.quillmote.Notifier.service")));

    // A start that cannot show windows hands its link only to a notifier that runs: none does, and the
    // bus is not asked to start one.
    start.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // Asking for the X11 platform and taking DISPLAY away makes the start fail in the same way on
    // any desktop, including one that runs Wayland.
    start.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    start.environment().remove(QStringLiteral("DISPLAY"));
    const NotifierExit outcome = start.run({QStringLiteral("quillmote://conversation/a")}, 8000);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.standardError.startsWith(QStringLiteral("quillmote-notifier：没有 X 显示")),
             qPrintable(outcome.standardError));
    QVERIFY(!bus.connection().interface()->isServiceRegistered(QLatin1String(ApplicationService::serviceName)));
    // A notifier that was started and had already ended would leave the name free as well, so the
    // bus's own messages are searched too.
    QVERIFY2(!bus.errorOutput().contains(QStringLiteral("launched")), qPrintable(bus.errorOutput()));
}

// The test itself needs no display, since the notifiers run as processes of their own.
QTEST_GUILESS_MAIN(E2eActivationTest)
#include "tst_e2e_activation.moc"
