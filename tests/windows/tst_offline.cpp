// The offline view's explanation and its start button, which starts the tool stand-in's web server
// through the state client and the launcher, or reports that it could not.
#include "common/Scheduler.h"
#include "state/AppState.h"
#include "state/DaemonManager.h"
#include "state/StandInWeb.h"
#include "support/TestSupport.h"
#include "support/VirtualScheduler.h"
#include "ui/SelectableText.h"
#include "windows/MainWindowView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <csignal>

namespace {

const QString failureText = QStringLiteral("无法启动监督服务。\n请手动在终端运行 quillmote web。");

// Ends the web server the launcher started for a test; the application itself never stops it.
void endSpawnedServer()
{
    // The signal only asks the child to end. The wait below lasts until the launcher has noticed,
    // as otherwise the next case could still find this child running.
    if (const std::optional<pid_t> child = DaemonManager::shared().runningChild())
        ::kill(*child, SIGTERM);
    QTRY_VERIFY(!DaemonManager::shared().runningChild());
}

// Matches the whole text and gives null when no label carries it. A label found may still be
// hidden, so callers check its visibility separately.
const QLabel *errorLabel(const ServerOfflineView &view)
{
    for (const QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == failureText)
            return label;
    return nullptr;
}

// Goes through the button rather than the launch itself: click() does nothing on a disabled
// button, so its enabled state counts too.
void press(ServerOfflineView &view)
{
    view.startButton()->click();
}

} // namespace

class OfflineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void explanationNamesTheAddress_data();
    void explanationNamesTheAddress();
    // The tool's location, once found, is kept for the process: the test without one comes first.
    void withoutTheToolTheButtonReportsFailure();
    void silentServerKeepsTheSpinnerThroughTheProbes();
    void startedServerConnectsTheClient();
    void onlyTheCommandCanBeSelected();
};

void OfflineTest::init()
{
    // A value from the surrounding environment or an earlier case would otherwise decide which
    // tool is started and which address is shown.
    qunsetenv("QUILLMOTE_BIN");
    qunsetenv("QUILLMOTE_WEB_PORT");
}

void OfflineTest::cleanup()
{
    // Qt Test calls this after a failed case as well, so a failure does not leave a server behind.
    endSpawnedServer();
}

void OfflineTest::explanationNamesTheAddress_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("address");
    // "+4600" is read as 4600, whereas " 4600" with its leading space is not taken as a number and
    // falls back to the default 4599.
    QTest::newRow("default") << QString() << QStringLiteral("http://127.0.0.1:4599");
    QTest::newRow("from the environment") << QStringLiteral("4600") << QStringLiteral("http://127.0.0.1:4600");
    QTest::newRow("with a plus sign") << QStringLiteral("+4600") << QStringLiteral("http://127.0.0.1:4600");
    QTest::newRow("unreadable") << QStringLiteral(" 4600") << QStringLiteral("http://127.0.0.1:4599");
}

void OfflineTest::explanationNamesTheAddress()
{
    QFETCH(QString, port);
    QFETCH(QString, address);
    // A null port leaves the variable unset, which is what the default row is about.
    if (!port.isNull())
        qputenv("QUILLMOTE_WEB_PORT", port.toUtf8());
    AppState app;
    const ServerOfflineView view(app);
    QCOMPARE(view.explanation(), QStringLiteral("这个窗口读取本机 CLI 的 quillmote web 服务（") + address +
                                     QStringLiteral("）。\n请在终端运行它，或点下面的按钮替你启动。"));
    QVERIFY(!view.isLaunching());
    QVERIFY(!view.launchError());
    QVERIFY(view.startButton()->isEnabled());
}

void OfflineTest::withoutTheToolTheButtonReportsFailure()
{
    StandInWeb web; // a free port where nothing listens
    qputenv("QUILLMOTE_BIN", QByteArray(web.dir().toUtf8() + "/no-such-tool"));
    AppState app;
    ServerOfflineView view(app);
    view.resize(980, 640);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAbstractButton *button = view.startButton();
    QCOMPARE(button->text(), QStringLiteral("启动监督服务"));

    press(view);
    // The launching state must be set before the click returns, so that a second press cannot
    // start another attempt. The visible text changes meanwhile, but the accessible name stays the
    // same.
    QVERIFY(view.isLaunching());
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("启动中…"));
    QCOMPARE(button->accessibleName(), QStringLiteral("启动监督服务"));
    QTRY_VERIFY(!view.isLaunching());
    QCOMPARE(view.launchError(), std::optional(failureText));
    QVERIFY(errorLabel(view) && errorLabel(view)->isVisible());
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("启动监督服务"));
    QVERIFY(web.invocations().isEmpty());
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + QStringLiteral("/offline-failed.png")));

    // Pressing again clears the previous failure at once.
    press(view);
    QVERIFY(view.isLaunching());
    QVERIFY(!view.launchError());
    // Accepts either way of clearing the message: the label is gone or has another text, or it is
    // kept but hidden.
    QVERIFY(!errorLabel(view) || !errorLabel(view)->isVisible());
    QTRY_VERIFY(!view.isLaunching());
    QCOMPARE(view.launchError(), std::optional(failureText));
}

void OfflineTest::silentServerKeepsTheSpinnerThroughTheProbes()
{
    StandInWeb web;
    web.answerWeb({{QStringLiteral("sleep"), 3600}}); // started, but never answers
    qputenv("QUILLMOTE_BIN", TestSupport::fixture(QStringLiteral("quillmote")).toUtf8());
    // Set up before the AppState, so the pauses between probes run on virtual time and the case
    // does not take ten real seconds.
    ScopedVirtualTime time;
    AppState app;
    ServerOfflineView view(app);
    press(view);
    // The child is a real process and starts in real time, so it must be there before the virtual
    // clock moves.
    QTRY_VERIFY(DaemonManager::shared().runningChild().has_value());

    // Half a second before each of the twenty probes: still starting after nineteen of them.
    for (int pause = 1; pause <= StateClient::spawnProbes; ++pause) {
        // A probe runs in real time and only then schedules the next pause. Advancing before that
        // pause is pending would move the clock with nothing to fire, and the count of probes
        // would be off. In the first round the message says 0 probes, in the last 19.
        QTRY_VERIFY((*time).pendingCount() > 0);
        QVERIFY2(view.isLaunching(), qPrintable(QStringLiteral("after %1 probes").arg(pause - 1)));
        (*time).advance(StateClient::spawnProbePause);
    }
    QTRY_VERIFY(!view.isLaunching());
    QCOMPARE(view.launchError(), std::optional(failureText));
    QTRY_COMPARE(web.invocations().size(), 1); // the child records its start on its own time
}

void OfflineTest::startedServerConnectsTheClient()
{
    StandInWeb web;
    web.serveState(stateDocument({contact(QStringLiteral("bob"))}, {}));
    qputenv("QUILLMOTE_BIN", TestSupport::fixture(QStringLiteral("quillmote")).toUtf8());
    AppState app;
    ServerOfflineView view(app);
    press(view);
    // Here both the process and the probes run in real time, hence the long limit.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLaunching(), 15000);
    QVERIFY(!view.launchError());
    QCOMPARE(app.client().connection(), StateClient::Connection::connected);
    QCOMPARE(web.invocations(), (QStringList{QStringLiteral("[\"web\",\"--port\",\"%1\"]").arg(web.port())}));
}

void OfflineTest::onlyTheCommandCanBeSelected()
{
    AppState app;
    ServerOfflineView view(app);
    const QList<SelectableText *> texts = view.findChildren<SelectableText *>();
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first()->text(), QStringLiteral("quillmote web"));
    QVERIFY(texts.first()->isSelectable());
    // The first nine characters are the tool's name without its argument, so a part of the command
    // can be selected too.
    texts.first()->select(0, 9);
    QCOMPARE(texts.first()->selectedText(), QStringLiteral("quillmote"));
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        QVERIFY2(!(label->textInteractionFlags() & Qt::TextSelectableByMouse), qPrintable(label->text()));
        // Plain text keeps a label from interpreting markup in what it shows.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

QTEST_MAIN(OfflineTest)
#include "tst_offline.moc"
