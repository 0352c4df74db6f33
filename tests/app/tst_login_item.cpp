#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class LoginItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void registersOnceWithTheExecutable();
    void execQuoting_data();
    void execQuoting();
    void unwritableDirectoryFails();
    void readsTheEntry_data();
    void readsTheEntry();
    void plan_data();
    void plan();

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

void LoginItemTest::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void LoginItemTest::registersOnceWithTheExecutable()
{
    QCOMPARE(LoginItem::autostartFile(), m_config->path() + u"/autostart/com.quillmote.Notifier.desktop"_qs);
    QCOMPARE(LoginItem::status(), LoginItem::Status::notRegistered);
    QVERIFY(LoginItem::registerApp(u"/opt/quillmote/bin/quillmote-notifier"_qs).ok);
    QCOMPARE(LoginItem::status(), LoginItem::Status::registered);
    QSettings entry(LoginItem::autostartFile(), QSettings::IniFormat);
    entry.beginGroup(u"Desktop Entry"_qs);
    QCOMPARE(entry.value(u"Exec"_qs).toString(), u"/opt/quillmote/bin/quillmote-notifier"_qs);
    QCOMPARE(entry.value(u"Type"_qs).toString(), u"Application"_qs);
}

void LoginItemTest::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << u"/usr/bin/q"_qs << u"/usr/bin/q"_qs;
    QTest::newRow("space") << u"/home/a b/q"_qs << u"\"/home/a b/q\""_qs;
    // Each quoting backslash doubled again for the value's own escapes.
    QTest::newRow("dollar and quote") << u"/x/$a\"b"_qs << u"\"/x/\\\\$a\\\\\"b\""_qs;
    QTest::newRow("backslash") << u"/x/a\\b"_qs << u"\"/x/a\\\\\\\\b\""_qs;
    QTest::newRow("percent") << u"/x/100%"_qs << u"/x/100%%"_qs;
}

void LoginItemTest::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(LoginItem::execValue(path), exec);
    // What is written reads back as the same program.
    QVERIFY(LoginItem::registerApp(path).ok);
    QCOMPARE(LoginItem::readAutostartEntry()->program, path);
}

void LoginItemTest::unwritableDirectoryFails()
{
    QFile blocker(m_config->path() + u"/autostart"_qs);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const LoginItem::RegisterResult result = LoginItem::registerApp(u"/usr/bin/q"_qs);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
}

void LoginItemTest::readsTheEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("switchedOff");
    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nExec=/usr/bin/q %u\n") << u"/usr/bin/q"_qs << false;
    QTest::newRow("quoted with escapes")
        << QByteArray("[Desktop Entry]\nExec=\"/home/a b/\\\\$q\" --x\n") << u"/home/a b/$q"_qs << false;
    QTest::newRow("doubled percent") << QByteArray("[Desktop Entry]\nExec=/x/100%%\n") << u"/x/100%"_qs << false;
    QTest::newRow("space escape splits") << QByteArray("[Desktop Entry]\nExec=/x\\sy\n") << u"/x"_qs << false;
    QTest::newRow("space escape quoted") << QByteArray("[Desktop Entry]\nExec=\"/x\\sy\"\n") << u"/x y"_qs << false;
    QTest::newRow("escaped quote") << QByteArray("[Desktop Entry]\nExec=\"/x/\\\\\"q\"\n") << u"/x/\"q"_qs << false;
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << QString() << false;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=/q\nHidden=true\n") << u"/q"_qs << true;
    QTest::newRow("gnome switch off")
        << QByteArray("[Desktop Entry]\nExec=/q\nX-GNOME-Autostart-enabled=false\n") << u"/q"_qs << true;
    QTest::newRow("gnome switch on")
        << QByteArray("[Desktop Entry]\nExec=/q\nX-GNOME-Autostart-enabled=true\n") << u"/q"_qs << false;
    QTest::newRow("other groups ignored")
        << QByteArray("[Desktop Action x]\nExec=/other\nHidden=true\n[Desktop Entry]\nExec=/q\n") << u"/q"_qs << false;
}

void LoginItemTest::readsTheEntry()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, program);
    QFETCH(bool, switchedOff);
    QCOMPARE(LoginItem::readAutostartEntry(), std::nullopt);
    QVERIFY(QDir().mkpath(QFileInfo(LoginItem::autostartFile()).path()));
    QFile entry(LoginItem::autostartFile());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(file);
    entry.close();
    const std::optional<LoginItem::AutostartEntry> read = LoginItem::readAutostartEntry();
    QVERIFY(read);
    QCOMPARE(read->program, program);
    QCOMPARE(read->switchedOff, switchedOff);
}

void LoginItemTest::plan_data()
{
    // Programs by role: "installed" is the configured install path, "tree" and "other tree" programs
    // sit beside a CMakeCache.txt, "elsewhere" is installed into another place, "missing" is not there.
    QTest::addColumn<QString>("entryProgram"); // empty: no entry
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<QString>("running");
    QTest::addColumn<LoginItem::Plan>("plan");
    using LoginItem::Plan;
    QTest::newRow("no entry, build tree") << QString() << false << u"tree"_qs << Plan::write;
    QTest::newRow("no entry, installed") << QString() << false << u"installed"_qs << Plan::write;
    QTest::newRow("own entry") << u"tree"_qs << false << u"tree"_qs << Plan::keep;
    QTest::newRow("missing program, build tree") << u"missing"_qs << false << u"tree"_qs << Plan::write;
    QTest::newRow("missing program, installed") << u"missing"_qs << false << u"installed"_qs << Plan::write;
    QTest::newRow("no program") << u"none"_qs << false << u"installed"_qs << Plan::write;
    QTest::newRow("installed kept by a build tree") << u"installed"_qs << false << u"tree"_qs << Plan::keep;
    QTest::newRow("build tree replaced by the installed") << u"tree"_qs << false << u"installed"_qs << Plan::write;
    QTest::newRow("build tree kept by another build tree") << u"other tree"_qs << false << u"tree"_qs << Plan::keep;
    QTest::newRow("another install kept") << u"elsewhere"_qs << false << u"installed"_qs << Plan::keep;
    QTest::newRow("switched off, missing program") << u"missing"_qs << true << u"installed"_qs << Plan::keepSwitchedOff;
    QTest::newRow("switched off, build tree") << u"tree"_qs << true << u"installed"_qs << Plan::keepSwitchedOff;
}

void LoginItemTest::plan()
{
    QFETCH(QString, entryProgram);
    QFETCH(bool, switchedOff);
    QFETCH(QString, running);
    QFETCH(LoginItem::Plan, plan);
    QTemporaryDir programs;
    const auto program = [&](const QString &folder, bool buildTree) {
        QVERIFY(QDir().mkpath(programs.filePath(folder)));
        QFile file(programs.filePath(folder + u"/quillmote-notifier"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        if (buildTree) {
            QFile cache(programs.filePath(folder + u"/CMakeCache.txt"_qs));
            QVERIFY(cache.open(QIODevice::WriteOnly));
        }
    };
    program(u"prefix/bin"_qs, false);
    program(u"elsewhere/bin"_qs, false);
    program(u"build"_qs, true);
    program(u"other-build"_qs, true);
    const QHash<QString, QString> paths = {
        {u"installed"_qs, programs.filePath(u"prefix/bin/quillmote-notifier"_qs)},
        {u"elsewhere"_qs, programs.filePath(u"elsewhere/bin/quillmote-notifier"_qs)},
        {u"tree"_qs, programs.filePath(u"build/quillmote-notifier"_qs)},
        {u"other tree"_qs, programs.filePath(u"other-build/quillmote-notifier"_qs)},
        {u"missing"_qs, programs.filePath(u"gone/quillmote-notifier"_qs)},
        {u"none"_qs, QString()},
    };
    std::optional<LoginItem::AutostartEntry> entry;
    if (!entryProgram.isEmpty())
        entry = LoginItem::AutostartEntry{paths.value(entryProgram), switchedOff};
    QCOMPARE(LoginItem::plan(entry, paths.value(running), paths.value(u"installed"_qs)), plan);
}

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_login_item.moc"
