// The built notifier serves the App Shortcuts runner under its name on the session bus.
#include "intents/ShortcutRunner.h"
#include "platform/ApplicationService.h"
#include "support/NotifierProcess.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTest>

class E2eShortcutsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runnerMatchesOnTheApplicationsName();
};

void E2eShortcutsTest::runnerMatchesOnTheApplicationsName()
{
    qDBusRegisterMetaType<RemoteMatch>();
    qDBusRegisterMetaType<RemoteMatches>();
    NotifierProcess notifier;
    QVERIFY(notifier.start());

    QDBusMessage match = QDBusMessage::createMethodCall(QLatin1String(ApplicationService::serviceName),
                                                        QLatin1String(ShortcutRunner::objectPath),
                                                        QStringLiteral("org.kde.krunner1"), QStringLiteral("Match"));
    match.setArguments({QStringLiteral("Show my Quillmote inbox")});
    match.setAutoStartService(false);
    QDBusMessage reply;
    // The runner is there once launching has finished; until then the name or the object is missing.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            reply = QDBusConnection::sessionBus().call(match, QDBus::Block, 2000);
            return reply.type() == QDBusMessage::ReplyMessage;
        }(),
        15000);
    const RemoteMatches matches = qdbus_cast<RemoteMatches>(reply.arguments().value(0));
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches.first().id, QStringLiteral("ListInboxIntent"));
    QCOMPARE(matches.first().text, QStringLiteral("查看收件箱"));

    QVERIFY(notifier.stop().ended);
}

QTEST_GUILESS_MAIN(E2eShortcutsTest)
#include "tst_e2e_shortcuts.moc"
