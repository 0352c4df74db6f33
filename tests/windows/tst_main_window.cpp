// The conversation window over the shared state and the tool stand-in's server: its branches (split
// view before the first read and while connected, offline view while not), its detail column, the
// openings with and without a peer, and the close check that returns the application to the tray.
#include "app/Log.h"
#include "platform/ActivationPolicy.h"
#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "state/StandInWeb.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "windows/ContentUnavailableView.h"
#include "windows/MainWindowController.h"
#include "windows/MainWindowView.h"
#include "windows/Native/NativeConversationView.h"
#include "windows/Native/NativeMainView.h"
#include "windows/Native/NativePreviewWindowController.h"
#include "windows/Native/NativeProfileView.h"
#include "windows/Native/NativeSidebarView.h"
#include "windows/Native/NativeSplitView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTest>

namespace {

const QString openLine = QStringLiteral("open: window foregrounded");
const QString closeLine = QStringLiteral("close: returned to menu-bar accessory");

// Keeps the order of the rows, so a comparison with this list checks the sorting as well as who is
// listed.
QStringList peers(const NativeSidebarView &sidebar)
{
    QStringList result;
    for (const NativeSessionRow &row : sidebar.rows())
        result << row.peer;
    return result;
}

// Finds the first row whose display text equals the title and clicks the middle of its rectangle,
// so the choice goes through the list's own mouse handling. The click goes to the viewport because
// visualRect() is in viewport coordinates. QFAIL ends only this helper: the calling case goes on
// to its next check.
void clickEntry(NativeSidebarView &sidebar, const QString &title)
{
    QListView &list = *sidebar.list();
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex entry = list.model()->index(row, 0);
        if (entry.data().toString() == title)
            return QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(entry).center());
    }
    QFAIL(qPrintable(QStringLiteral("no entry ") + title));
}

std::optional<DetailSelection> selected()
{
    return AppState::shared().selection();
}

// Gives an empty string when the detail column holds something other than a conversation, such as
// the placeholder or the profile, so comparing with a peer fails cleanly instead of following a
// null pointer.
QString shownPeer(const NativeSplitView &split)
{
    const auto *conversation = qobject_cast<const NativeConversationView *>(split.detail());
    return conversation ? conversation->peer() : QString();
}

} // namespace

// Qt Test runs the slots in the order of declaration, and that order matters here: the first case
// needs a client that was never started, the second starts it, and the third expects bob still
// selected from the second. A new case belongs where the state it leaves suits the next one.
class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void beforeTheFirstOpeningNothingIsRead();
    void openingStartsTheClientAndShowsTheNewest();
    void openingAgainKeepsWindowAndSelection();
    void openingOnAPeerSelectsIt();
    void toolbarAndSidebarChooseTheDetail();
    void sidebarKeepsItsWidthBounds();
    void offlineViewReplacesTheWholeWindow();
    void keysClose();
    void closingReturnsToTheTray_data();
    void closingReturnsToTheTray();

private:
    // Also used while the server is offline: the split view is then hidden but still there to be
    // asked.
    NativeSplitView &split() const { return *m_controller->mainView()->splitView(); }

    // Declared before the controller, so that the window is destroyed before the server it reads
    // from, the same order as in cleanupTestCase().
    std::unique_ptr<StandInWeb> m_web;
    std::unique_ptr<MainWindowController> m_controller;
    // Count of state reads made before the controller existed; the first case compares against it
    // rather than against zero.
    qsizetype m_readsBeforeOpening = 0;
};

void MainWindowTest::initTestCase()
{
    // Read marks stored by an earlier run would carry over into the unread counts, so they go
    // before the shared state is first used.
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
    // The shared state's client reads the port once, when the shared state is first used.
    m_web = std::make_unique<StandInWeb>();
    // The peers cover three situations. bob is no contact but has the newest message (10:00),
    // alice is a contact whose latest is a2 (09:30), and carol is a contact without messages. a2
    // stands last in the document although b1 is newer, so the expected order bob, alice, carol
    // comes from the times and not from the position.
    m_web->serveState(
        stateDocument({contact(QStringLiteral("alice")), contact(QStringLiteral("carol"))},
                      {message(QStringLiteral("a1"), QStringLiteral("alice"), QStringLiteral("2025-03-01T09:00:00Z"),
                               QStringLiteral("早上好")),
                       message(QStringLiteral("b1"), QStringLiteral("bob"), QStringLiteral("2025-03-01T10:00:00Z"),
                               QStringLiteral("我的 Agent 整理好了")),
                       message(QStringLiteral("a2"), QStringLiteral("alice"), QStringLiteral("2025-03-01T09:30:00Z"),
                               QStringLiteral("收到"))}));
    QVERIFY(m_web->start());
    m_readsBeforeOpening = m_web->count(QStringLiteral("GET /api/state")); // its own probe until it answered
    m_controller = std::make_unique<MainWindowController>();
}

void MainWindowTest::cleanupTestCase()
{
    m_controller.reset();
    m_web.reset();
}

void MainWindowTest::beforeTheFirstOpeningNothingIsRead()
{
    QWidget &window = *m_controller->window();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillmote"));
    QCOMPARE(window.size(), QSize(980, 640));
    QCOMPARE(window.minimumSize(), QSize(820, 480));
    // Building the controller must not start the client; only open() does, and the unchanged read
    // count confirms it from the server's side.
    QVERIFY(!AppState::shared().client().isStarted());
    QCOMPARE(m_web->count(QStringLiteral("GET /api/state")), m_readsBeforeOpening);

    // Connecting: the split view with empty lists and the placeholder.
    QVERIFY(!m_controller->mainView()->offlineView());
    QVERIFY(peers(*split().sidebar()).isEmpty());
    const auto *placeholder = qobject_cast<const ContentUnavailableView *>(split().detail());
    QVERIFY(placeholder);
    QCOMPARE(placeholder->title(), QStringLiteral("选择一个会话"));
    QCOMPARE(placeholder->symbol(), QStringLiteral("bubble.left.and.bubble.right"));
    QCOMPARE(placeholder->description(), QStringLiteral("从左侧选择一个 Agent 开始对话，或打开个人中心。"));
    QCOMPARE(split().profileButton()->text(), QStringLiteral("个人中心"));
    QCOMPARE(split().profileButton()->toolTip(), QStringLiteral("打开个人中心"));
}

void MainWindowTest::openingStartsTheClientAndShowsTheNewest()
{
    // Capturing starts before open(), and the whole list is compared, so a second line in the
    // category would fail as well.
    ScopedLogCapture log;
    m_controller->open();
    QCOMPARE(ActivationPolicy::current(), ActivationPolicy::Policy::regular);
    QVERIFY(AppState::shared().client().isStarted());
    QVERIFY(QTest::qWaitForWindowExposed(m_controller->window()));
    QCOMPARE(log->messages(QStringLiteral("mainwindow")), QStringList{openLine});

    // The selection arrives only with the first read, hence the retry. Once it is there, the
    // sidebar and the detail column must already agree with it, so the checks below do not wait.
    QTRY_COMPARE(selected(), DetailSelection::conversation(QStringLiteral("bob")));
    QCOMPARE(peers(*split().sidebar()),
             (QStringList{QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol")}));
    QCOMPARE(shownPeer(split()), QStringLiteral("bob"));
    // The conversation's title item sits in the window's toolbar, not in the thread.
    const auto *conversation = qobject_cast<const NativeConversationView *>(split().detail());
    // The cast cannot have given null here: shownPeer() has just returned bob from the same
    // widget.
    QVERIFY(!conversation->isAncestorOf(conversation->toolbarContent()));
    QVERIFY(split().profileButton()->parentWidget()->isAncestorOf(conversation->toolbarContent()));
    QVERIFY(m_controller->window()->grab().save(TestSupport::artifactsDir() + QStringLiteral("/main-window.png")));
}

void MainWindowTest::openingAgainKeepsWindowAndSelection()
{
    QWidget &window = *m_controller->window();
    // Differs from the initial 980 by 640, so a second open() that reset the size or position
    // would be noticed.
    window.setGeometry(QRect(QPoint(40, 50), QSize(1010, 700)));
    const QRect frame = window.geometry();
    // Kept to compare identity: reopening must leave the very same detail widget in place, not an
    // equal one built anew.
    const QWidget *detail = split().detail();
    ScopedLogCapture log;
    m_controller->open();
    QCOMPARE(m_controller->window(), &window);
    QCOMPARE(window.geometry(), frame);
    QCOMPARE(selected(), DetailSelection::conversation(QStringLiteral("bob")));
    QCOMPARE(split().detail(), detail);
    QCOMPARE(log->messages(QStringLiteral("mainwindow")), QStringList{openLine});
}

void MainWindowTest::openingOnAPeerSelectsIt()
{
    ScopedLogCapture log;
    m_controller->open(QStringLiteral("alice"));
    QCOMPARE(selected(), DetailSelection::conversation(QStringLiteral("alice")));
    QCOMPARE(shownPeer(split()), QStringLiteral("alice"));
    // Opening on alice must mark her messages a1 and a2 as read straight away, without a further
    // click.
    QCOMPARE(AppState::shared().unread().unreadCount(QStringLiteral("alice"), AppState::shared().index()), 0);
    // The line says that a peer was given but does not name it.
    QCOMPARE(log->messages(QStringLiteral("mainwindow")), QStringList{openLine + QStringLiteral(", focus deep-link")});
}

void MainWindowTest::toolbarAndSidebarChooseTheDetail()
{
    QTest::mouseClick(split().profileButton(), Qt::LeftButton);
    QCOMPARE(selected(), DetailSelection::profile());
    QVERIFY(qobject_cast<NativeProfileView *>(split().detail()));

    clickEntry(*split().sidebar(), QStringLiteral("carol"));
    QCOMPARE(selected(), DetailSelection::conversation(QStringLiteral("carol")));
    QCOMPARE(shownPeer(split()), QStringLiteral("carol")); // a contact without messages: an empty thread

    // The placeholder is checked at once, because the next change of the state fills the selection
    // again.
    AppState::shared().setSelection(std::nullopt);
    QVERIFY(qobject_cast<ContentUnavailableView *>(split().detail()));
    // Nothing selected: the next change of the state picks the newest conversation again.
    QTRY_COMPARE(selected(), DetailSelection::conversation(QStringLiteral("bob")));
    QCOMPARE(shownPeer(split()), QStringLiteral("bob"));
}

void MainWindowTest::sidebarKeepsItsWidthBounds()
{
    QSplitter &splitter = *split().splitter();
    const QWidget &sidebar = *split().sidebar();
    // A request of 100 comes out as the minimum and one of 700 as the maximum, while the ideal
    // width is kept exactly. The last request also leaves the sidebar at that width for the cases
    // after this one.
    splitter.setSizes({100, 1000});
    QCOMPARE(sidebar.width(), NativeSplitView::sidebarMinimumWidth);
    splitter.setSizes({700, 400});
    QCOMPARE(sidebar.width(), NativeSplitView::sidebarMaximumWidth);
    splitter.setSizes({NativeSplitView::sidebarIdealWidth, 1000});
    QCOMPARE(sidebar.width(), NativeSplitView::sidebarIdealWidth);
}

void MainWindowTest::offlineViewReplacesTheWholeWindow()
{
    m_controller->open(QStringLiteral("alice"));
    NativeMainView &main = *m_controller->mainView();
    m_web->stop();
    // The client learns of the stop only when it next fails to reach the server, so this waits in
    // real time.
    QTRY_VERIFY_WITH_TIMEOUT(main.offlineView() != nullptr, 10000);
    // A QPointer turns null when its widget is deleted, which lets the check after the
    // reconnection tell a destroyed offline view from one merely hidden.
    QPointer<ServerOfflineView> offline = main.offlineView();
    QVERIFY(offline->isVisible());
    QVERIFY(!split().isVisible());
    QCOMPARE(selected(), DetailSelection::conversation(QStringLiteral("alice")));
    QVERIFY(main.grab().save(TestSupport::artifactsDir() + QStringLiteral("/main-window-offline.png")));

    // No tool to start it with: the attempt fails and says so.
    offline->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(offline->launchError().has_value(), 10000);

    // Started from a terminal: the next read brings the split view back, on the same conversation.
    QVERIFY(m_web->start());
    QTRY_VERIFY_WITH_TIMEOUT(!main.offlineView(), 10000);
    QVERIFY(!offline);
    QVERIFY(split().isVisible());
    QCOMPARE(selected(), DetailSelection::conversation(QStringLiteral("alice")));
    QCOMPARE(shownPeer(split()), QStringLiteral("alice"));

    // The next offline period starts afresh: no error, the button enabled.
    m_web->stop();
    QTRY_VERIFY_WITH_TIMEOUT(main.offlineView() != nullptr, 10000);
    QVERIFY(!main.offlineView()->launchError());
    QVERIFY(main.offlineView()->startButton()->isEnabled());
    // Brings the server and the split view back, since the next case expects all three peers in
    // the sidebar.
    QVERIFY(m_web->start());
    QTRY_VERIFY_WITH_TIMEOUT(!main.offlineView(), 10000);
}

// Ctrl+W closes the window as the window manager's close does; Escape first clears a search, then closes.
void MainWindowTest::keysClose()
{
    QWidget &window = *m_controller->window();
    m_controller->open();
    // Keyboard focus takes effect only in an active window, so the typing below has to wait for
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(peers(*split().sidebar()).size(), 3);
    QLineEdit &field = *split().sidebar()->searchField();
    field.setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(&field, QStringLiteral("ali"));
    QCOMPARE(AppState::shared().searchText(), QStringLiteral("ali"));
    QCOMPARE(peers(*split().sidebar()), QStringList{QStringLiteral("alice")});

    QTest::keyClick(&field, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(field.text(), QString());
    QCOMPARE(AppState::shared().searchText(), QString());
    QCOMPARE(peers(*split().sidebar()).size(), 3);

    // Starts after the open() above, so the first line it can hold is that of the close.
    ScopedLogCapture log;
    QTest::keyClick(&field, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    // The window hides at once, but the line is written by a check that runs later from the event
    // loop, hence the retry.
    QTRY_COMPARE(log->messages(QStringLiteral("mainwindow")), QStringList{closeLine});

    m_controller->open();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The shortcut goes to whatever widget has the focus, as a real key press would, after making
    // sure that it belongs to this window.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && window.isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
    QTRY_COMPARE(log->messages(QStringLiteral("mainwindow")), (QStringList{closeLine, openLine, closeLine}));
}

void MainWindowTest::closingReturnsToTheTray_data()
{
    // "returns" tells whether closing the conversation window makes the application an accessory
    // again. An ordinary window or the preview keeps it regular; a Qt::Tool panel or a window that
    // bypasses the window manager does not count.
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("returns");
    QTest::newRow("no other window") << QString() << true;
    QTest::newRow("another window") << QStringLiteral("window") << false;
    QTest::newRow("the preview window") << QStringLiteral("preview") << false;
    QTest::newRow("a floating panel") << QStringLiteral("panel") << true;
    QTest::newRow("a window the window manager does not manage") << QStringLiteral("unmanaged") << true;
}

void MainWindowTest::closingReturnsToTheTray()
{
    QFETCH(QString, other);
    QFETCH(bool, returns);
    m_controller->open();
    // Both are local to the row, so the extra window is gone before the next row counts windows.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NativePreviewWindowController> preview;
    if (other == QStringLiteral("window"))
        window = std::make_unique<QWidget>();
    else if (other == QStringLiteral("panel"))
        window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    else if (other == QStringLiteral("unmanaged"))
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::BypassWindowManagerHint);
    if (window)
        window->show();
    if (other == QStringLiteral("preview")) {
        preview = std::make_unique<NativePreviewWindowController>();
        preview->open();
    }

    // Begins after every window is open, so that no opening line gets into the comparison.
    ScopedLogCapture log;
    QVERIFY(m_controller->window()->close());
    // The check waits until the window is off screen.
    QCOMPARE(ActivationPolicy::current(), ActivationPolicy::Policy::regular);
    QVERIFY(!m_controller->window()->isVisible());
    // Runs the check that the close left for the event loop; before this call the policy is still
    // regular in every row.
    QCoreApplication::processEvents();
    QCOMPARE(ActivationPolicy::current(),
             returns ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular);
    // Staying regular is silent: the line appears only when the application really goes back to
    // the tray.
    QCOMPARE(log->messages(QStringLiteral("mainwindow")), returns ? QStringList{closeLine} : QStringList{});
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
