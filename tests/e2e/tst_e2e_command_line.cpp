// The built executable's command line, with a stand-in for a running instance on the session bus: help,
// version and wrong options answer by themselves; links and launcher actions reach the instance.
#include "platform/ApplicationService.h"
#include "support/NotifierProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Owns the application's name and records what the later starts ask of it.
class RunningInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    QStringList calls;

    bool claim()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QLatin1String(ApplicationService::objectPath), this, QDBusConnection::ExportAllSlots)
               && bus.registerService(QLatin1String(ApplicationService::serviceName));
    }

public Q_SLOTS:
    void Activate(const QVariantMap &) { calls += u"Activate"_s; }
    void Open(const QStringList &uris, const QVariantMap &) { calls += u"Open "_s + uris.join(u' '); }
    void ActivateAction(const QString &name, const QVariantList &, const QVariantMap &)
    {
        calls += u"ActivateAction "_s + name;
    }
};

} // namespace

class E2eCommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_instance.calls.clear(); }
    void answersByItself_data();
    void answersByItself();
    void forwards_data();
    void forwards();

private:
    RunningInstance m_instance;
};

void E2eCommandLineTest::initTestCase() { QVERIFY(m_instance.claim()); }

void E2eCommandLineTest::answersByItself_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a text the standard output begins with; empty: nothing printed
    QTest::addColumn<QString>("err"); // the whole standard error
    const QString unknown = u"quillmote-notifier：未知的选项 %1（用法见 quillmote-notifier --help）\n"_s;
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"用法：quillmote-notifier [选项]"_s << QString();
    QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << u"用法：quillmote-notifier [选项]"_s << QString();
    QTest::newRow("help with a link") << QStringList{u"quillmote://conversation/a"_s, u"--help"_s} << 0
                                      << u"用法："_s << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"quillmote-notifier " QUILLMOTE_VERSION "\n"_s
                             << QString();
    QTest::newRow("unknown") << QStringList{u"--bogus"_s} << 2 << QString() << unknown.arg(u"--bogus"_s);
    QTest::newRow("unknown after a link") << QStringList{u"quillmote://conversation/a"_s, u"-x"_s} << 2 << QString()
                                          << unknown.arg(u"-x"_s);
    QTest::newRow("action help") << QStringList{u"action"_s, u"--help"_s} << 0
                                 << u"用法：quillmote-notifier action list\n"_s << QString();
    QTest::newRow("action run help") << QStringList{u"action"_s, u"run"_s, u"--help"_s} << 0
                                     << u"用法：quillmote-notifier action run <type>"_s << QString();
}

void E2eCommandLineTest::answersByItself()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const NotifierExit outcome = NotifierProcess().run(arguments, 20000);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(out.isEmpty() ? outcome.standardOutput.isEmpty() : outcome.standardOutput.startsWith(out),
             qPrintable(outcome.standardOutput));
    QCOMPARE(outcome.standardError, err);
    QCOMPARE(m_instance.calls, QStringList());
}

void E2eCommandLineTest::forwards_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("nothing") << QStringList{} << QStringList{u"Activate"_s};
    QTest::newRow("links") << QStringList{u"quillmote://conversation/a"_s, u"quillmote://open?sender=b"_s}
                           << QStringList{u"Open quillmote://conversation/a quillmote://open?sender=b"_s};
    QTest::newRow("Qt's options are not links")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"quillmote://conversation/a"_s}
        << QStringList{u"Open quillmote://conversation/a"_s};
    QTest::newRow("settings") << QStringList{u"--preferences"_s} << QStringList{u"ActivateAction preferences"_s};
    QTest::newRow("window") << QStringList{u"--open-window"_s} << QStringList{u"ActivateAction open-window"_s};
}

void E2eCommandLineTest::forwards()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, calls);
    const NotifierExit outcome = NotifierProcess().run(arguments, 20000);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.standardOutput, QString());
    QCOMPARE(m_instance.calls, calls);
}

QTEST_GUILESS_MAIN(E2eCommandLineTest)
#include "tst_e2e_command_line.moc"
