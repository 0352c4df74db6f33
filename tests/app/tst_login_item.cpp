#include "platform/LoginItem.h"

#include <QFile>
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
    QTest::newRow("dollar and quote") << u"/x/$a\"b"_qs << u"\"/x/\\$a\\\"b\""_qs;
    QTest::newRow("percent") << u"/x/100%"_qs << u"/x/100%%"_qs;
}

void LoginItemTest::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(LoginItem::execValue(path), exec);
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

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_login_item.moc"
