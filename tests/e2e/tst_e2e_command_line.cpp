// The built executable's command line, with a stand-in for a running instance on the session bus: help,
// version and wrong options answer by themselves; links and launcher actions reach the instance.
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
    // One entry for each call received, in order of arrival: the method's name and, after a space,
    // its links or action.
    QStringList calls;

    // The object is registered before the name, so a caller that sees the name also finds the
    // object. If the object cannot be registered, && leaves the name unclaimed and the result is
    // false.
    bool claim()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QLatin1String(ApplicationService::objectPath), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QLatin1String(ApplicationService::serviceName));
    }

public Q_SLOTS:
    // QtDBus derives the D-Bus signature from the slot's parameter types, so a map that goes
    // unused still has to be declared; without it the call would find no matching method.
    void Activate(const QVariantMap &) { calls += QStringLiteral("Activate"); }
    // Links of one call share one entry. Two links sent in two calls would give two entries and
    // fail the comparison.
    void Open(const QStringList &uris, const QVariantMap &) { calls += QStringLiteral("Open ") + uris.join(u' '); }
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
    // Qt Test calls init before each row, so calls from an earlier row cannot count for the next
    // one.
    void init() { m_instance.calls.clear(); }
    void answersByItself_data();
    void answersByItself();
    void forwards_data();
    void forwards();

private:
    RunningInstance m_instance;
};

// The name is claimed once and kept for all rows; a failure here, for instance because the name is
// taken, ends the run before any test.
void E2eCommandLineTest::initTestCase()
{
    QVERIFY(m_instance.claim());
}

void E2eCommandLineTest::answersByItself_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a text the standard output begins with; empty: nothing printed
    QTest::addColumn<QString>("err"); // the whole standard error
    // The placeholder takes the first option that is not known. The text includes its line feed,
    // as standard error is compared whole.
    const QString unknown = QStringLiteral("quillmote-notifier：未知的选项 %1（用法见 quillmote-notifier --help）\n");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("用法：quillmote-notifier [选项]") << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("用法：quillmote-notifier [选项]")
                        << QString();
    // Help wins although the link comes first, and the link is not passed on: the test also
    // requires that the instance got no call.
    QTest::newRow("help with a link") << QStringList{QStringLiteral("quillmote://conversation/a"),
                                                     QStringLiteral("--help")}
                                      << 0 << QStringLiteral("用法：") << QString();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("quillmote-notifier " QUILLMOTE_VERSION "\n") << QString();
    QTest::newRow("unknown") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                             << unknown.arg(QStringLiteral("--bogus"));
    // An unknown option stops the start even after a valid link, with exit code 2 and nothing
    // sent.
    QTest::newRow("unknown after a link")
        << QStringList{QStringLiteral("quillmote://conversation/a"), QStringLiteral("-x")} << 2 << QString()
        << unknown.arg(QStringLiteral("-x"));
    // Behind "action" the same option prints the usage of that subcommand, and behind "action run"
    // that of the narrower one.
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
    // The empty case needs its own branch, because startsWith with an empty string is true for any
    // output.
    QVERIFY2(out.isEmpty() ? outcome.standardOutput.isEmpty() : outcome.standardOutput.startsWith(out),
             qPrintable(outcome.standardOutput));
    QCOMPARE(outcome.standardError, err);
    QCOMPARE(m_instance.calls, QStringList());
}

void E2eCommandLineTest::forwards_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("nothing") << QStringList{} << QStringList{QStringLiteral("Activate")};
    // Both links arrive in a single Open call, in the order of the command line.
    QTest::newRow("links") << QStringList{QStringLiteral("quillmote://conversation/a"),
                                          QStringLiteral("quillmote://open?sender=b")}
                           << QStringList{QStringLiteral("Open quillmote://conversation/a quillmote://open?sender=b")};
    // "-platform" takes the next argument as its value, so "offscreen" must vanish with it and not
    // be sent as a link. "-reverse" stands alone. Neither may be refused as an unknown option.
    QTest::newRow("Qt's options are not links")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"),
                       QStringLiteral("quillmote://conversation/a")}
        << QStringList{QStringLiteral("Open quillmote://conversation/a")};
    QTest::newRow("settings") << QStringList{QStringLiteral("--preferences")}
                              << QStringList{QStringLiteral("ActivateAction preferences")};
    QTest::newRow("window") << QStringList{QStringLiteral("--open-window")}
                            << QStringList{QStringLiteral("ActivateAction open-window")};
}

void E2eCommandLineTest::forwards()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, calls);
    const NotifierExit outcome = NotifierProcess().run(arguments, 20000);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.standardOutput, QString());
    // Nothing handles events between run and this line, so the call must have been delivered while
    // run was waiting for the child.
    QCOMPARE(m_instance.calls, calls);
}

QTEST_GUILESS_MAIN(E2eCommandLineTest)
#include "tst_e2e_command_line.moc"
