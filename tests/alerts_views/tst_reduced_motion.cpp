/*
 * Checks how the desktop's wish for reduced motion is found: from kdeglobals text, from the user
 * and system config directories, and from a portal on the session bus. The parser is tested on
 * plain strings, the cascade on files under XDG_CONFIG_HOME, and the live answer with a fixture
 * process driven through its standard input. The last test swaps in a fake and checks that its end
 * restores the default. The environment must supply XDG_CONFIG_HOME and a session bus.
 */
#include "platform/DesktopReducedMotion.h"
#include "support/ScopedReducedMotion.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// Qt Test runs the slots in the order declared here, so the last one relies on the earlier ones
// having removed their files and ended their portal.
class ReducedMotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kdeglobalsFactor_data();
    void kdeglobalsFactor();
    void kdeCascadeUserFirst();
    void portalAnswerAndChanges();
    void scopedFakeReplacesDesktop();
};

// An empty optional means no usable factor, which differs from a factor of 0. A group that merely
// starts with KDE does not count, while a [$i] flag after the key is ignored.
void ReducedMotionTest::kdeglobalsFactor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("factor");
    using F = std::optional<double>;
    QTest::newRow("zero") << QStringLiteral("[KDE]\nAnimationDurationFactor=0\n") << F(0);
    QTest::newRow("half") << QStringLiteral("[General]\nx=1\n[KDE]\nAnimationDurationFactor=0.5") << F(0.5);
    QTest::newRow("other group") << QStringLiteral("[KDE Action Restrictions]\nAnimationDurationFactor=0") << F();
    QTest::newRow("flags") << QStringLiteral("[KDE]\nAnimationDurationFactor[$i]=0") << F(0);
    QTest::newRow("garbage") << QStringLiteral("[KDE]\nAnimationDurationFactor=fast\n") << F();
    QTest::newRow("empty") << QString() << F();
}

void ReducedMotionTest::kdeglobalsFactor()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, factor);
    QCOMPARE(DesktopReducedMotion::animationDurationFactor(text), factor);
}

void ReducedMotionTest::kdeCascadeUserFirst()
{
    const QString user = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!user.isEmpty());
    const QString system = QDir(user).filePath(QStringLiteral("system-xdg"));
    QDir().mkpath(system);
    qputenv("XDG_CONFIG_DIRS", system.toUtf8());
    auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    QVERIFY(!DesktopReducedMotion::kdeReducesMotion());
    write(system + QStringLiteral("/kdeglobals"), "[KDE]\nAnimationDurationFactor=0\n");
    QVERIFY(DesktopReducedMotion::kdeReducesMotion());
    // The user's 1 overrides the system's 0; if the system file won, motion would still be reduced
    // here.
    write(user + QStringLiteral("/kdeglobals"), "[KDE]\nAnimationDurationFactor=1\n");
    QVERIFY(!DesktopReducedMotion::kdeReducesMotion());
    QFile::remove(user + QStringLiteral("/kdeglobals"));
    QFile::remove(system + QStringLiteral("/kdeglobals"));
}

void ReducedMotionTest::portalAnswerAndChanges()
{
    QProcess portal;
    // The fixture's words run opposite to isEnabled(): "false" switches reduced motion on, "true"
    // switches it off.
    portal.start(TestSupport::fixture(QStringLiteral("fake-portal")), {QStringLiteral("false")});
    QVERIFY(portal.waitForStarted());
    const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
    // The name must be on the bus before DesktopReducedMotion is built, so that its first question
    // finds a portal to answer it.
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(name), 5000);

    DesktopReducedMotion motion;
    QTRY_VERIFY_WITH_TIMEOUT(motion.isEnabled(), 5000);
    portal.write("true\n");
    QTRY_VERIFY_WITH_TIMEOUT(!motion.isEnabled(), 5000);
    portal.write("false\n");
    QTRY_VERIFY_WITH_TIMEOUT(motion.isEnabled(), 5000);
    // The end of its input is what makes the fixture exit.
    portal.closeWriteChannel();
    QVERIFY(portal.waitForFinished());
}

void ReducedMotionTest::scopedFakeReplacesDesktop()
{
    {
        ScopedReducedMotion fake(true);
        QVERIFY(ReducedMotion::enabled());
        fake.setEnabled(false);
        QVERIFY(!ReducedMotion::enabled());
    }
    // Without a portal or kdeglobals, the desktop asks for nothing.
    QVERIFY(!ReducedMotion::enabled());
}

QTEST_GUILESS_MAIN(ReducedMotionTest)
#include "tst_reduced_motion.moc"
