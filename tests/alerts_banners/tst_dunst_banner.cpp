/*
 * Runs NotificationController against a real dunst process on the test's session bus. Each test
 * starts dunst, bootstraps a controller, presents one banner and polls dunstctl until that banner
 * counts as displayed. It then acts on the banner through dunstctl and checks what came back,
 * either in the lists the callbacks fill or in a file written by a menu script. Dunst is stopped
 * at the end of each test, which frees the bus name for the next start.
 */
#include "alerts/NotificationController.h"
#include "platform/DesktopPlatform.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Blocks for up to five seconds. A timeout gives an empty string, which equals no expected count,
// so a polling caller just asks again. The trimming turns the printed "1\n" into "1".
QString runDunstctl(const QStringList &arguments)
{
    QProcess dunstctl;
    dunstctl.start(QStringLiteral("dunstctl"), arguments);
    if (!dunstctl.waitForFinished(5000))
        return {};
    return QString::fromUtf8(dunstctl.readAllStandardOutput()).trimmed();
}

// A started process is not yet a server, so this also waits until the notification name is
// registered on the bus. The check accepts any owner of the name: no other server may hold it on
// this bus.
bool startDunst(QProcess &dunst, const QStringList &arguments = {})
{
    dunst.setProcessChannelMode(QProcess::ForwardedChannels);
    dunst.start(QStringLiteral("dunst"), arguments);
    return dunst.waitForStarted() && QTest::qWaitFor([] {
               return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                   QStringLiteral("org.freedesktop.Notifications"));
           });
}

void stopDunst(QProcess &dunst)
{
    // Reached only when the test's checks have passed, since a failed check returns early; the
    // QProcess destructor then kills dunst.
    dunst.terminate();
    dunst.waitForFinished(5000);
}

NotifyFrame aliceSays(const QString &body)
{
    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("alice");
    frame.title = QStringLiteral("Alice");
    frame.body = body;
    return frame;
}

} // namespace

// Once against a real server: dunst on the test's display and bus.
class DunstBannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void bannerIsShownAndItsDefaultActionOpens();
    void contextMenuOffersOpenOnce();
};

void DunstBannerTest::initTestCase()
{
    // A skip in initTestCase skips the test functions of the whole class. Both programs are
    // needed, one as the server and one to drive it.
    if (QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dunstctl")).isEmpty())
        QSKIP("dunst is not installed (Debian package dunst): no test against a real notification server");
}

void DunstBannerTest::bannerIsShownAndItsDefaultActionOpens()
{
    QProcess dunst;
    QVERIFY(startDunst(dunst));

    NotificationController controller(DesktopPlatform::notificationService());
    QStringList lines;
    QStringList opens;
    controller.onLog = [&](const QString &line) { lines.append(line); };
    controller.onOpen = [&](const QString &sender) { opens.append(sender); };
    controller.bootstrap();
    QTRY_VERIFY(!lines.isEmpty());
    QCOMPARE(lines, QStringList{QStringLiteral("notifications: authorization granted")});

    controller.present(aliceSays(QStringLiteral("<b>not bold</b> & fine")));
    QTRY_COMPARE_WITH_TIMEOUT(runDunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"),
                              10000);
    QGuiApplication::primaryScreen()->grabWindow(0).save(TestSupport::artifactsDir() +
                                                         QStringLiteral("/dunst-banner.png"));

    // Position 0 is the only banner on display; its default action must come back through onOpen
    // as the frame's sender.
    runDunstctl({QStringLiteral("action"), QStringLiteral("0")});
    QTRY_VERIFY_WITH_TIMEOUT(!opens.isEmpty(), 10000);
    QCOMPARE(opens, QStringList{QStringLiteral("alice")});
    // Still only the authorization line: neither presenting nor opening logged anything.
    QCOMPARE(lines.size(), 1);
    stopDunst(dunst);
}

// dunst's context menu lists every action by its label; the click on the banner has none of its own.
void DunstBannerTest::contextMenuOffersOpenOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString offered = dir.filePath(QStringLiteral("offered"));
    const QString menu = dir.filePath(QStringLiteral("menu"));
    QFile script(menu);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncat > '" + QFile::encodeName(offered) + "'\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile config(dir.filePath(QStringLiteral("dunstrc")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Dunst pipes the menu rows into its configured dmenu command. The script copies them to a
    // file and prints nothing, so no row gets chosen.
    config.write("[global]\n    dmenu = " + QFile::encodeName(menu) + "\n");
    config.close();

    QProcess dunst;
    QVERIFY(startDunst(dunst, {QStringLiteral("-conf"), config.fileName()}));
    NotificationController controller(DesktopPlatform::notificationService());
    QStringList lines;
    controller.onLog = [&](const QString &line) { lines.append(line); };
    controller.bootstrap();
    QTRY_VERIFY(!lines.isEmpty());
    controller.present(aliceSays(QStringLiteral("hi")));
    QTRY_COMPARE_WITH_TIMEOUT(runDunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"),
                              10000);

    runDunstctl({QStringLiteral("context")});
    QStringList rows;
    // The shell creates the file before cat has filled it, so a missing or short file counts as
    // not ready and is read again.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile file(offered);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            rows = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return rows.size() >= 3;
        }(),
        10000);
    QCOMPARE(rows.size(), 3);
    // The click and the open button lead to the same place, yet the label may appear once only: a
    // default action labelled like the button would make this 2.
    QCOMPARE(rows.filter(QStringLiteral("打开")).size(), 1);
    QCOMPARE(rows.filter(QStringLiteral("回复")).size(), 1);
    stopDunst(dunst);
}

QTEST_MAIN(DunstBannerTest)
#include "tst_dunst_banner.moc"
