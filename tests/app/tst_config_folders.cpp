/*
 * Checks how the user's configuration folder and the full search list follow from HOME,
 * XDG_CONFIG_HOME and XDG_CONFIG_DIRS. Each row sets or unsets these in the test's own process
 * before asking for the folders, so no row depends on the one before it.
 */
#include "platform/ConfigFolders.h"

#include <QTest>

namespace {

// A null value unsets the variable.
void setVariable(const char *name, const QByteArray &value)
{
    // Null and empty differ here: QByteArray() removes the variable, while QByteArray("") sets it
    // to an empty string.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

class ConfigFoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folders_data();
    void folders();
};

void ConfigFoldersTest::folders_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("configDirs");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("all");

    const QString home = QStringLiteral("/home/u/.config");
    const QString system = QStringLiteral("/etc/xdg");
    QTest::newRow("unset") << QByteArray() << QByteArray() << home << QStringList{home, system};
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << home << QStringList{home, system};
    QTest::newRow("relative home ignored") << QByteArray("config") << QByteArray() << home << QStringList{home, system};
    // The user's folder comes first, then the system ones in order; the empty entry in "/a::/b" is
    // skipped, leaving /a and /b.
    QTest::newRow("a sandbox's folders") << QByteArray("/tmp/sandbox/config") << QByteArray("/a::/b")
                                         << QStringLiteral("/tmp/sandbox/config")
                                         << QStringList{QStringLiteral("/tmp/sandbox/config"), QStringLiteral("/a"),
                                                        QStringLiteral("/b")};
}

void ConfigFoldersTest::folders()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, configDirs);
    QFETCH(QString, user);
    QFETCH(QStringList, all);
    // Fixes the base of the fallback, so the expected /home/u/.config holds on any machine.
    qputenv("HOME", "/home/u");
    setVariable("XDG_CONFIG_HOME", configHome);
    setVariable("XDG_CONFIG_DIRS", configDirs);
    QCOMPARE(ConfigFolders::user(), user);
    QCOMPARE(ConfigFolders::all(), all);
}

QTEST_GUILESS_MAIN(ConfigFoldersTest)
#include "tst_config_folders.moc"
