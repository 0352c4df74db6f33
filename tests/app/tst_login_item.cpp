/*
 * Checks how the notifier's autostart entry is written, read back and decided upon. init() points
 * XDG_CONFIG_HOME at an empty temporary folder before each run, so the user's own entry stays
 * untouched and no row sees the one before. The quoting tests go both ways: registerApp() writes a
 * path and readAutostartEntry() has to return it. plan() is handed an entry and two paths, and is
 * tested with real files because its answer depends on what is found on disk.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class LoginItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void registersOnceWithTheExecutable();
    void execQuoting_data();
    void execQuoting();
    void unwritableDirectoryFails();
    void modesIgnoreTheUmask();
    void readsTheEntry_data();
    void readsTheEntry();
    void plan_data();
    void plan();

private:
    // Owns the folder of the current run. Assigning a new one in init() deletes the previous
    // folder with all that was written into it.
    std::unique_ptr<QTemporaryDir> m_config;
};

// Qt Test calls this slot by its name before each test function and again before each data row.
void LoginItemTest::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void LoginItemTest::registersOnceWithTheExecutable()
{
    QCOMPARE(LoginItem::autostartFile(),
             m_config->path() + QStringLiteral("/autostart/com.quillmote.Notifier.desktop"));
    QCOMPARE(LoginItem::status(), LoginItem::Status::notRegistered);
    QVERIFY(LoginItem::registerApp(QStringLiteral("/opt/quillmote/bin/quillmote-notifier")).ok);
    QCOMPARE(LoginItem::status(), LoginItem::Status::registered);
    // Read with QSettings and not with readAutostartEntry(), so that a mistake shared by
    // LoginItem's writer and reader would still show.
    QSettings entry(LoginItem::autostartFile(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("/opt/quillmote/bin/quillmote-notifier"));
    QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
}

void LoginItemTest::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/usr/bin/q") << QStringLiteral("/usr/bin/q");
    QTest::newRow("space") << QStringLiteral("/home/a b/q") << QStringLiteral("\"/home/a b/q\"");
    // Each quoting backslash doubled again for the value's own escapes.
    QTest::newRow("dollar and quote") << QStringLiteral("/x/$a\"b") << QStringLiteral("\"/x/\\\\$a\\\\\"b\"");
    // One backslash becomes four: quoting turns a\b into a\\b, and the value's own escaping
    // doubles both again. The literal here shows eight because C++ escapes each once more.
    QTest::newRow("backslash") << QStringLiteral("/x/a\\b") << QStringLiteral("\"/x/a\\\\\\\\b\"");
    // In Exec a percent sign starts a field code such as %u, so a literal one is doubled. It does
    // not call for quotes.
    QTest::newRow("percent") << QStringLiteral("/x/100%") << QStringLiteral("/x/100%%");
}

void LoginItemTest::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    // Pins the exact text; the round trip below would also pass if writing and reading were wrong
    // in the same way.
    QCOMPARE(LoginItem::execValue(path), exec);
    // What is written reads back as the same program.
    QVERIFY(LoginItem::registerApp(path).ok);
    QCOMPARE(LoginItem::readAutostartEntry()->program, path);
}

void LoginItemTest::unwritableDirectoryFails()
{
    // A plain file takes the folder's name, so the folder cannot be made. This fails for root too,
    // whom missing write permission would not stop.
    QFile blocker(m_config->path() + QStringLiteral("/autostart"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const LoginItem::RegisterResult result = LoginItem::registerApp(QStringLiteral("/usr/bin/q"));
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
}

// Nobody but the user may change what runs at the user's login: the folders made on the way and the entry
// get fixed modes, however open the umask is.
void LoginItemTest::modesIgnoreTheUmask()
{
    // Two levels that do not exist yet, so that registerApp() has to make them and their modes can
    // be checked.
    const QString config = m_config->path() + QStringLiteral("/made/config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // With a umask of 0 no permission bits are taken away, so a folder made with the usual 0777
    // would show up as open to all. The umask holds for the whole process and is restored right
    // after the call, before a check can leave the slot.
    const mode_t previous = ::umask(0);
    const LoginItem::RegisterResult result = LoginItem::registerApp(QStringLiteral("/usr/bin/q"));
    ::umask(previous);
    QVERIFY2(result.ok, qPrintable(result.error));
    const auto mode = [](const QString &path) {
        struct stat info {};
        // The mask drops the file type and keeps the permissions with the setuid, setgid and
        // sticky bits. If stat fails the result is 07777, which equals neither expected mode, so a
        // missing path fails the comparison.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
    };
    for (const QString &folder :
         {m_config->path() + QStringLiteral("/made"), config, config + QStringLiteral("/autostart")})
        QCOMPARE(mode(folder), 0700u);
    QCOMPARE(mode(LoginItem::autostartFile()), 0644u);
}

void LoginItemTest::readsTheEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("switchedOff");
    // Field codes and arguments after the program are not part of it: "/usr/bin/q %u" yields
    // /usr/bin/q.
    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nExec=/usr/bin/q %u\n") << QStringLiteral("/usr/bin/q")
                           << false;
    // The file holds \\$ here: the value's escapes reduce it to \$, and the quoting then to $.
    // What follows the closing quote is an argument and is dropped.
    QTest::newRow("quoted with escapes") << QByteArray("[Desktop Entry]\nExec=\"/home/a b/\\\\$q\" --x\n")
                                         << QStringLiteral("/home/a b/$q") << false;
    QTest::newRow("doubled percent") << QByteArray("[Desktop Entry]\nExec=/x/100%%\n") << QStringLiteral("/x/100%")
                                     << false;
    // Shows the order of decoding: \s becomes a space first and the line is split afterwards, so
    // "y" is an argument. In the next row the quotes keep the same space inside the path.
    QTest::newRow("space escape splits") << QByteArray("[Desktop Entry]\nExec=/x\\sy\n") << QStringLiteral("/x")
                                         << false;
    QTest::newRow("space escape quoted") << QByteArray("[Desktop Entry]\nExec=\"/x\\sy\"\n") << QStringLiteral("/x y")
                                         << false;
    QTest::newRow("escaped quote") << QByteArray("[Desktop Entry]\nExec=\"/x/\\\\\"q\"\n") << QStringLiteral("/x/\"q")
                                   << false;
    // An entry without a program is still an entry: the result holds an empty path and is not
    // nullopt.
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << QString() << false;
    // Being switched off does not hide the program, which is still read. Either this key or the
    // GNOME one is enough.
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=/q\nHidden=true\n") << QStringLiteral("/q") << true;
    QTest::newRow("gnome switch off") << QByteArray("[Desktop Entry]\nExec=/q\nX-GNOME-Autostart-enabled=false\n")
                                      << QStringLiteral("/q") << true;
    QTest::newRow("gnome switch on") << QByteArray("[Desktop Entry]\nExec=/q\nX-GNOME-Autostart-enabled=true\n")
                                     << QStringLiteral("/q") << false;
    // Keys count in the [Desktop Entry] group alone; otherwise this row would yield /other and
    // switched off.
    QTest::newRow("other groups ignored")
        << QByteArray("[Desktop Action x]\nExec=/other\nHidden=true\n[Desktop Entry]\nExec=/q\n")
        << QStringLiteral("/q") << false;
}

void LoginItemTest::readsTheEntry()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, program);
    QFETCH(bool, switchedOff);
    // No file means nullopt, which callers can tell apart from an entry without Exec.
    QCOMPARE(LoginItem::readAutostartEntry(), std::nullopt);
    QVERIFY(QDir().mkpath(QFileInfo(LoginItem::autostartFile()).path()));
    QFile entry(LoginItem::autostartFile());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(file);
    // Closing flushes QFile's buffer; before that the reader could find an empty file.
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
    QTest::newRow("no entry, build tree") << QString() << false << QStringLiteral("tree") << Plan::write;
    QTest::newRow("no entry, installed") << QString() << false << QStringLiteral("installed") << Plan::write;
    QTest::newRow("own entry") << QStringLiteral("tree") << false << QStringLiteral("tree") << Plan::keep;
    // An entry whose program is gone starts nothing, so even a build tree may replace it.
    QTest::newRow("missing program, build tree")
        << QStringLiteral("missing") << false << QStringLiteral("tree") << Plan::write;
    QTest::newRow("missing program, installed")
        << QStringLiteral("missing") << false << QStringLiteral("installed") << Plan::write;
    // "none" stands for an entry with an empty path, unlike the empty string above, which means
    // that there is no entry at all.
    QTest::newRow("no program") << QStringLiteral("none") << false << QStringLiteral("installed") << Plan::write;
    // The reverse of the next row: the installed program takes the entry over from a build tree,
    // but never loses it to one.
    QTest::newRow("installed kept by a build tree")
        << QStringLiteral("installed") << false << QStringLiteral("tree") << Plan::keep;
    QTest::newRow("build tree replaced by the installed")
        << QStringLiteral("tree") << false << QStringLiteral("installed") << Plan::write;
    QTest::newRow("build tree kept by another build tree")
        << QStringLiteral("other tree") << false << QStringLiteral("tree") << Plan::keep;
    // What tells this from the build tree rows is that no CMakeCache.txt lies beside the program,
    // so the installed one has no claim to the entry.
    QTest::newRow("another install kept")
        << QStringLiteral("elsewhere") << false << QStringLiteral("installed") << Plan::keep;
    // The switch is looked at before the program: with the same missing program and the switch on,
    // the plan was to write. Rewriting here would undo the user's choice.
    QTest::newRow("switched off, missing program")
        << QStringLiteral("missing") << true << QStringLiteral("installed") << Plan::keepSwitchedOff;
    QTest::newRow("switched off, build tree")
        << QStringLiteral("tree") << true << QStringLiteral("installed") << Plan::keepSwitchedOff;
}

void LoginItemTest::plan()
{
    QFETCH(QString, entryProgram);
    QFETCH(bool, switchedOff);
    QFETCH(QString, running);
    QFETCH(LoginItem::Plan, plan);
    QTemporaryDir programs;
    // Makes an empty file in the program's place, which is enough because nothing here starts it.
    const auto program = [&](const QString &folder, bool buildTree) {
        QVERIFY(QDir().mkpath(programs.filePath(folder)));
        QFile file(programs.filePath(folder + QStringLiteral("/quillmote-notifier")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file made by QFile has no execute permission, so it is added for the file to pass as a
        // program.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        if (buildTree) {
            QFile cache(programs.filePath(folder + QStringLiteral("/CMakeCache.txt")));
            QVERIFY(cache.open(QIODevice::WriteOnly));
        }
    };
    program(QStringLiteral("prefix/bin"), false);
    program(QStringLiteral("elsewhere/bin"), false);
    program(QStringLiteral("build"), true);
    program(QStringLiteral("other-build"), true);
    // Turns the role names of the table into paths inside this run's folder. "gone" is never
    // created, which is what makes that program missing.
    const QHash<QString, QString> paths = {
        {QStringLiteral("installed"), programs.filePath(QStringLiteral("prefix/bin/quillmote-notifier"))},
        {QStringLiteral("elsewhere"), programs.filePath(QStringLiteral("elsewhere/bin/quillmote-notifier"))},
        {QStringLiteral("tree"), programs.filePath(QStringLiteral("build/quillmote-notifier"))},
        {QStringLiteral("other tree"), programs.filePath(QStringLiteral("other-build/quillmote-notifier"))},
        {QStringLiteral("missing"), programs.filePath(QStringLiteral("gone/quillmote-notifier"))},
        {QStringLiteral("none"), QString()},
    };
    // Stays nullopt for an empty role name; "none" does create an entry, with an empty path in it.
    std::optional<LoginItem::AutostartEntry> entry;
    if (!entryProgram.isEmpty())
        entry = LoginItem::AutostartEntry{paths.value(entryProgram), switchedOff};
    QCOMPARE(LoginItem::plan(entry, paths.value(running), paths.value(QStringLiteral("installed"))), plan);
}

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_login_item.moc"
