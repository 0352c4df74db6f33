/*
 * Runs AppController through whole message roads, from an incoming frame to banner, tray menu,
 * capsule, log and the reply written back on the socket. Most tests build a Harness, which hands
 * the controller fakes it can inspect later, call launch(), and then feed frames either straight
 * into onNotify or as JSON lines through a real local socket. Answers are then given through the
 * capsule model's action callback or the controller's banner methods, and the results are read
 * from the fakes, the models and the captured log. Settings, environment variables and the shared
 * AppState belong to the process, so init() puts them back before a test runs.
 */
#include "alerts/MenuBarController.h"
#include "alerts/NotchController.h"
#include "alerts/NotificationController.h"
#include "alerts/TrayMenuStyle.h"
#include "app/AppController.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "ipc/SocketServer.h"
#include "platform/DesktopPlatform.h"
#include "platform/LoginItem.h"
#include "platform/ReducedMotion.h"
#include "platform/UserDefaults.h"
#include "settings/PreferencesWindowController.h"
#include "state/AppState.h"
#include "support/FakeClipboard.h"
#include "support/FakeEventSound.h"
#include "support/FakeNotificationService.h"
#include "support/FakeScreens.h"
#include "support/FakeTrayIcon.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/VirtualScheduler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/socket.h>

// Data columns travel through Qt's meta-type system, so the types that addColumn and QFETCH use in
// the tables below are declared to it here.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(LogLevel)

using namespace std::chrono_literals;

namespace {

// An application controller on fakes but for the capsule's real panel and the desktop's owner authority,
// with the links it opens recorded.
struct Harness {
    // Members are destroyed in reverse order, so the directory, which holds the socket path, goes
    // after the controller that uses it. The log capture stands last: it is already running when
    // the constructor body builds the controller, and still running while the destructor body
    // terminates it.
    QTemporaryDir dir;
    // Borrowed pointers. Ownership of both fakes moves to the controller together with the
    // platform, so do not use them after the controller has been reset.
    FakeNotificationService *banners = nullptr;
    FakeTrayIcon *tray = nullptr;
    // Filled by the openUrl callback, which holds a pointer to this harness. The harness therefore
    // has to outlive any callback a test keeps.
    QList<QUrl> opened;
    std::unique_ptr<AppController> controller;
    ScopedLogCapture log;

    explicit Harness(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")},
                     std::unique_ptr<ReducedMotion> reducedMotion = nullptr)
    {
        auto service = std::make_unique<FakeNotificationService>(std::move(capabilities));
        // The raw pointer is taken before the move; afterwards the local unique_ptr is null.
        banners = service.get();
        AppController::Platform platform;
        auto trayIcon = std::make_unique<FakeTrayIcon>();
        tray = trayIcon.get();
        platform.tray = std::move(trayIcon);
        platform.notificationService = std::move(service);
        platform.screens = std::make_unique<FakeScreens>(QList<ScreenInfo>{FakeScreens::desktop()});
        platform.sound = std::make_unique<FakeEventSound>();
        platform.clipboard = std::make_unique<FakeClipboard>();
        platform.notchPanel = DesktopPlatform::notchPanel;
        platform.ownerAuthority = DesktopPlatform::ownerAuthority();
        // The socket lives in this harness's own temporary directory, so two harnesses or two test
        // runs never meet on the same path.
        platform.socketPath = dir.filePath(QStringLiteral("notifier.sock"));
        platform.openUrl = [this](const QUrl &url) { opened.append(url); };
        // The login item tests look for this path again in the Exec line of the autostart entry.
        platform.executablePath = QStringLiteral("/opt/quillmote/quillmote-notifier");
        platform.reducedMotion = std::move(reducedMotion);
        controller = std::make_unique<AppController>(std::move(platform));
    }
    ~Harness()
    {
        // A test may already have terminated and reset the controller itself; then there is
        // nothing left to end here.
        if (controller)
            controller->applicationWillTerminate();
    }

    void launch() { controller->applicationDidFinishLaunching(); }

    NotchController &notch() const { return controller->notch(); }
    // Calls the callback stored in the capsule's model, so a test needs no clicks on the real
    // panel. The call is direct: what the handler does synchronously is done when act returns.
    void act(const NotchAction &action) const { notch().model().onAction(action); }

    // A command-line process on the socket, once the server has taken it in.
    bool connectTool(TestSupport::UnixClient &tool) const
    {
        // Two waits are needed. A connect can succeed as soon as the kernel has queued it, before
        // the server has accepted the client, and a reply sent in that gap would find nobody. The
        // count must be exactly 1, so this works for the first tool of a harness and not for a
        // second one.
        const QString path = controller->socket().path();
        return QTest::qWaitFor([&] { return tool.connectTo(path); }) &&
               QTest::qWaitFor([this] { return controller->socket().clientCount() == 1; });
    }

    // An omitted title is a missing one, while QString() makes a title that is present but empty;
    // titleRule depends on that difference. An omitted msgId or focused likewise stays unset
    // instead of turning into an empty or false value.
    static NotifyFrame frame(const QString &sender, std::optional<QString> title = {},
                             std::optional<QString> msgId = {}, std::optional<bool> focused = {})
    {
        NotifyFrame f;
        f.type = QStringLiteral("notify");
        f.sender = sender;
        f.title = std::move(title);
        f.body = QStringLiteral("body");
        f.msgId = std::move(msgId);
        f.focused = focused;
        return f;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the slot it is named after, and init() runs again before each row of such a table.
class AppControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void titleRule();
    void reducedMotionFollowsThePlatformWhileTheControllerLives();
    void quietRule_data();
    void quietRule();
    void bannerReplyLogsPrivately();
    void notifyRoadHandsTheCapsuleTheTrayCount();
    void burstOverTheSocketKeepsOrderAndUpdatesTheMenuOncePerPass();
    void notchReplyRoad_data();
    void notchReplyRoad();
    void fillRoad_data();
    void fillRoad();
    void notchOpenAppRoad();
    void bannerOpenMarksReadAndOpensTheSenderLink();
    void bannerRoadsAfterTheControllerIsGone();
    void senderLinks_data();
    void senderLinks();
    void preferencesCreatedOnce();
    void launchSwitches_data();
    void launchSwitches();
    void windowAskedAtLaunchOpensBeforeTheTray_data();
    void windowAskedAtLaunchOpensBeforeTheTray();
    void loginItemWrittenOnce();
    void loginItemReplacesAnEntryForAMissingProgram();
    void noTrayHostWarnsOnce_data();
    void noTrayHostWarnsOnce();
    void deepLinks_data();
    void deepLinks();
    void launchLogsLast();
};

void AppControllerTest::init()
{
    // The process id in the file name keeps test programs running side by side out of each other's
    // settings. Tests within one process do share the file, hence the removal of the keys that
    // follows.
    UserDefaults::standard().reopen(
        QDir::temp().filePath(QStringLiteral("qm-app-%1.conf").arg(QCoreApplication::applicationPid())));
    for (const auto key : SettingsStore::allKeys)
        UserDefaults::standard().remove(SettingsStore::rawValue(key));
    // The launch tests set these with qputenv and leave them set. Without the reset, a later test
    // would open windows at launch that it did not ask for.
    for (const char *name : {"QUILLMOTE_OPEN_WINDOW", "QUILLMOTE_OPEN_PROFILE", "QUILLMOTE_PREVIEW"})
        qunsetenv(name);
    // The selection sits in a process-wide object and would otherwise carry over from a test that
    // opened a conversation.
    AppState::shared().setSelection(std::nullopt);
}

// A missing title falls back to "@" and the sender, but a title that is present and empty stays
// empty. Recents are newest first, so bob is at index 0 and alice at 1. The log line names the
// title by the same rule: nothing follows "from " for alice, "@bob" follows for bob, and a missing
// msgId reads <no-id>.
void AppControllerTest::titleRule()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(QStringLiteral("alice"), QString(), QStringLiteral("m1")));
    h.controller->onNotify(Harness::frame(QStringLiteral("bob")));
    QCOMPARE(h.controller->menuBar().unread(), 2);
    QCOMPARE(h.controller->menuBar().recents().at(1).title, QString());
    QCOMPARE(h.controller->menuBar().recents().at(0).title, QStringLiteral("@bob"));
    QVERIFY(h.log->contains(QStringLiteral("notify"), LogLevel::Info, QStringLiteral("socket: onNotify m1 from ")));
    QVERIFY(h.log->contains(QStringLiteral("notify"), LogLevel::Info,
                            QStringLiteral("socket: onNotify <no-id> from @bob")));
}

// The static ReducedMotion::enabled() answers from the object given to the living controller and
// falls back to false once that controller is gone. The inner scope is what ends the harness
// before the last check. No launch is needed, so the constructor alone has to put the object in
// force.
void AppControllerTest::reducedMotionFollowsThePlatformWhileTheControllerLives()
{
    class AlwaysReduced final : public ReducedMotion {
    public:
        bool isEnabled() const override { return true; }
    };
    QVERIFY(!ReducedMotion::enabled());
    {
        const Harness harness({}, std::make_unique<AlwaysReduced>());
        QVERIFY(ReducedMotion::enabled());
    }
    QVERIFY(!ReducedMotion::enabled());
}

// A banner is held back for one combination: quiet mode on and the terminal known to be focused.
// Unknown focus counts as not focused, so in doubt the user gets the banner.
void AppControllerTest::quietRule_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<std::optional<bool>>("focused");
    QTest::addColumn<bool>("banner");
    QTest::newRow("quiet, focused") << true << std::optional(true) << false;
    QTest::newRow("quiet, not focused") << true << std::optional(false) << true;
    QTest::newRow("quiet, focus unknown") << true << std::optional<bool>() << true;
    QTest::newRow("not quiet, focused") << false << std::optional(true) << true;
}

void AppControllerTest::quietRule()
{
    QFETCH(bool, quiet);
    QFETCH(std::optional<bool>, focused);
    QFETCH(bool, banner);
    // Set before the harness is built, so the controller finds the value whether it reads it at
    // construction, at launch or per message.
    SettingsStore::set(SettingsStore::Key::quietWhenFocused, quiet);
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(QStringLiteral("alice"), {}, QStringLiteral("m1"), focused));
    // For a row without a banner this passes at once; for the others it waits until the banner has
    // been posted.
    QTRY_VERIFY(!banner || h.banners->posted.size() == 1);
    // Gives a banner that should not come, or a second one, some time to arrive. Without the pause
    // the count of 0 would be checked before a late banner could show up.
    QTest::qWait(20);
    QCOMPARE(h.banners->posted.size(), banner ? 1 : 0);
    // The capsule shows every message; a quiet one only pulses.
    QCOMPARE(h.notch().model().state(), NotchState::compact);
    QCOMPARE(h.notch().model().isPulse(), !banner);
    // Compared with !banner, so the line must appear when the banner is held back and must be
    // absent in the other rows.
    QCOMPARE(
        h.log->contains(QStringLiteral("notify"), LogLevel::Info,
                        QStringLiteral("focus-quiet: terminal focused + quiet mode on → notch pulse only (no banner)")),
        !banner);
}

void AppControllerTest::bannerReplyLogsPrivately()
{
    Harness h;
    h.launch();
    h.controller->onBannerReply(
        ReplyFrame{.sender = QStringLiteral("alice"), .text = QStringLiteral("secret words"), .msgId = QString()});
    QTRY_VERIFY(h.log->contains(QStringLiteral("reply"), LogLevel::Info,
                                QStringLiteral("reply → CLI: @alice \"<private>\" msgId= delivered=false")));
    // Goes through the whole capture, not just the reply category, so the text must not leak
    // through another channel either.
    for (const QString &line : h.log->messages())
        QVERIFY(!line.contains(QStringLiteral("secret")));
}

void AppControllerTest::notifyRoadHandsTheCapsuleTheTrayCount()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(QStringLiteral("alice"), {}, QStringLiteral("m1")));
    QCOMPARE(h.notch().model().item()->sender, QStringLiteral("alice"));
    QCOMPARE(h.notch().model().unread(), 1);
    // The capsule still shows alice's message, so bob's is queued behind it and counts as waiting.
    h.controller->onNotify(Harness::frame(QStringLiteral("bob")));
    QCOMPARE(h.notch().waitingCount(), 1);
    // The capsule's lines reach the notch channel through the keyword rule.
    QVERIFY(h.log->contains(QStringLiteral("notch"), LogLevel::Info, QStringLiteral("notch: show m1 from @alice")));
    QVERIFY(h.log->contains(QStringLiteral("notch"), LogLevel::Info,
                            QStringLiteral("notch: queued (1 waiting) <no-id> from @bob")));
}

void AppControllerTest::burstOverTheSocketKeepsOrderAndUpdatesTheMenuOncePerPass()
{
    Harness h;
    h.launch();
    TestSupport::UnixClient tool;
    QVERIFY(h.connectTool(tool));
    // Message rows are told apart from the menu's fixed items by the string stored in their data.
    // Their index is not used because it depends on the layout of the menu.
    const auto recentRows = [&h] {
        QList<QAction *> rows;
        for (QAction *action : h.controller->menuBar().menu()->actions()) {
            if (action->data().typeId() == QMetaType::QString)
                rows << action;
        }
        return rows;
    };
    // Frames are JSON objects separated by newlines. The newline is a separate literal because an
    // escape inside a raw string would be sent as a backslash and an n.
    QVERIFY(tool.send(R"({"type":"notify","sender":"first","body":"first"})"
                      "\n"));
    // One message goes ahead of the burst so that a row and the header exist to be watched. That
    // is why the later counts are burst + 1.
    QTRY_COMPARE(recentRows().size(), 1);
    // A QPointer turns null when its action is deleted. If the menu were rebuilt instead of
    // updated in place, the checks on header and topRow would fail.
    const QPointer<QAction> header = h.controller->menuBar().menu()->actions().at(2);
    // The top row shows the newest message: every update of the menu gives it a new text. (Its other
    // properties change with an update too, each with a signal of its own: only the text counts.)
    const QPointer<QAction> topRow = recentRows().first();
    int menuUpdates = 0;
    QString topRowText = topRow->text();
    connect(topRow.data(), &QAction::changed, this, [&] {
        // The exchange stores the new text and returns the previous one, so a change signal that
        // leaves the text alone is not counted.
        if (topRow->text() != std::exchange(topRowText, topRow->text()))
            ++menuUpdates;
    });
    // A queued call that queues itself again runs once in every pass of the event loop: what is posted
    // while a pass delivers its posted events waits for the next pass.
    int passes = 0;
    bool counting = true;
    // The context object of the queued calls. When it is destroyed Qt drops the calls still
    // pending for it, so none can run later on the locals that countPass refers to.
    QObject passCounter;
    std::function<void()> countPass = [&] {
        ++passes;
        if (counting)
            QMetaObject::invokeMethod(&passCounter, countPass, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&passCounter, countPass, Qt::QueuedConnection);

    // The body is the running number, so order can be read back from the banners, and i % 7
    // spreads the messages over seven senders. For i = 8 the frame comes from agent-1 with body 8.
    constexpr int burst = 3000;
    QByteArray frames;
    for (int i = 0; i < burst; ++i)
        frames += QStringLiteral("{\"type\":\"notify\",\"sender\":\"agent-%1\",\"body\":\"%2\"}\n")
                      .arg(i % 7)
                      .arg(i)
                      .toUtf8();
    QVERIFY(tool.send(frames));
    QTRY_COMPARE_WITH_TIMEOUT(h.banners->posted.size(), burst + 1, 60000);
    // The menu is updated later than the banners are posted, so the last banner is not enough to
    // wait for. The burst is through when the top row's text ends in a line reading 2999.
    QTRY_VERIFY(topRow && TrayMenuStyle::shownText(topRow->text()).endsWith(QStringLiteral("\n%1").arg(burst - 1)));
    counting = false;

    // Index 0 holds the message sent ahead of the burst, so message i of the burst is at i + 1.
    for (int i = 0; i < burst; ++i)
        QCOMPARE(h.banners->posted.at(i + 1).body, QString::number(i));
    // The counter itself is not capped: it holds 3001 while the header shows 99+.
    QCOMPARE(h.controller->menuBar().unread(), burst + 1);
    // Updated in place: the same items, the twelve newest in the rows, the count in the header.
    QVERIFY(header);
    QCOMPARE(h.controller->menuBar().menu()->actions().at(2), header.data());
    QCOMPARE(header->text(), QStringLiteral("最近消息 · 99+ 未读"));
    QStringList newest;
    // The first line of a row is skipped; what follows the first line break is the body, here the
    // running number.
    for (QAction *row : recentRows())
        newest << TrayMenuStyle::shownText(row->text()).section(u'\n', 1);
    QStringList expected;
    // Newest first: with twelve rows this runs from 2999 down to 2988.
    for (int i = burst - 1; i >= burst - MenuBarController::maxRecents; --i)
        expected << QString::number(i);
    QCOMPARE(newest, expected);
    // Far fewer updates than messages: at most one in each pass of the loop.
    const QString counts = QStringLiteral("%1 updates in %2 passes").arg(menuUpdates).arg(passes);
    // The one extra leaves room for an update in a pass that came before the counter's own call.
    QVERIFY2(menuUpdates <= passes + 1, qPrintable(counts));
    // The first bound alone would still hold if each message got a pass and an update of its own.
    // This one asks for fewer than 300 updates for 3000 messages, so updates really have to be
    // merged.
    QVERIFY2(menuUpdates < burst / 10, qPrintable(counts));
}

// The readSideShut column makes sense only together with connected, since it acts on the tool's
// open socket. The log line and the feedback shown to the user must agree on whether the reply was
// delivered.
void AppControllerTest::notchReplyRoad_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("readSideShut");
    QTest::addColumn<std::optional<QString>>("msgId");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("feedback");
    QTest::newRow("delivered") << true << false << std::optional(QStringLiteral("m1"))
                               << QStringLiteral("notch reply → CLI: @alice \"<private>\" msgId=m1 delivered=true")
                               << QStringLiteral("已回复 ✓");
    QTest::newRow("delivered, no msgId") << true << false << std::optional<QString>()
                                         << QStringLiteral(
                                                "notch reply → CLI: @alice \"<private>\" msgId=<none> delivered=true")
                                         << QStringLiteral("已回复 ✓");
    QTest::newRow("no tool connected") << false << false << std::optional(QStringLiteral("m1"))
                                       << QStringLiteral(
                                              "notch reply → CLI: @alice \"<private>\" msgId=m1 delivered=false")
                                       << QStringLiteral("终端未连接，未发送");
    // Connected, but every write fails: nothing reached the tool.
    QTest::newRow("the tool reads no more")
        << true << true << std::optional(QStringLiteral("m1"))
        << QStringLiteral("notch reply → CLI: @alice \"<private>\" msgId=m1 delivered=false")
        << QStringLiteral("终端未连接，未发送");
}

void AppControllerTest::notchReplyRoad()
{
    QFETCH(bool, connected);
    QFETCH(bool, readSideShut);
    QFETCH(std::optional<QString>, msgId);
    Harness h;
    h.launch();
    TestSupport::UnixClient tool;
    if (connected)
        QVERIFY(h.connectTool(tool));
    // With its read side shut the tool stays connected, and the server sees no end of file, but
    // writes towards the tool fail. Delivery must therefore be judged by the write and not by the
    // number of clients.
    if (readSideShut)
        QCOMPARE(::shutdown(tool.fd(), SHUT_RD), 0);
    h.controller->onNotify(Harness::frame(QStringLiteral("alice"), {}, msgId));
    h.act(NotchAction::Kind::beginReply);
    // The blanks and the line break around the text are there to be trimmed: the tool must receive
    // "secret words".
    h.act(NotchAction::submitReply(QStringLiteral("  secret words \n")));

    // The reply is written off the main thread; the feedback follows the write.
    QTRY_VERIFY(h.notch().model().feedback().has_value());
    QTEST(h.notch().model().feedback().value_or(QString()), "feedback");
    QFETCH(QString, line);
    QVERIFY2(h.log->contains(QStringLiteral("reply"), LogLevel::Info, line), qPrintable(h.log->messages().join(u'\n')));
    for (const QString &logged : h.log->messages())
        QVERIFY(!logged.contains(QStringLiteral("secret")));
    // In these rows nothing was written, so reading from the tool would find no reply.
    if (!connected || readSideShut)
        return;
    const auto written = tool.readLine();
    QVERIFY(written);
    const QJsonObject reply = QJsonDocument::fromJson(*written).object();
    QCOMPARE(reply.value(QStringLiteral("type")).toString(), QStringLiteral("reply"));
    QCOMPARE(reply.value(QStringLiteral("sender")).toString(), QStringLiteral("alice"));
    QCOMPARE(reply.value(QStringLiteral("text")).toString(), QStringLiteral("secret words"));
    // A missing msgId leaves the key out of the JSON altogether; it is not sent as null or as an
    // empty string.
    QCOMPARE(reply.contains(QStringLiteral("msgId")), msgId.has_value());
}

// The chars column is what the log must report, while the body itself must not be altered on its
// way to the tool.
void AppControllerTest::fillRoad_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("chars");
    QTest::newRow("delivered") << true << QStringLiteral("你好") << 2;
    QTest::newRow("no tool connected") << false << QStringLiteral("你好") << 2;
    // Characters as the user sees them: 7 UTF-16 units, 5 code points, 4 characters.
    QTest::newRow("emoji with a skin tone") << true << QStringLiteral("👍🏽 ok") << 4;
}

void AppControllerTest::fillRoad()
{
    QFETCH(bool, connected);
    QFETCH(QString, body);
    QFETCH(int, chars);
    Harness h;
    h.launch();
    TestSupport::UnixClient tool;
    if (connected)
        QVERIFY(h.connectTool(tool));
    NotifyFrame frame = Harness::frame(QStringLiteral("alice"));
    frame.body = body;
    h.controller->onNotify(frame);
    h.act(NotchAction::Kind::fill);
    const QString delivered = connected ? QStringLiteral("true") : QStringLiteral("false");
    const QString line =
        QStringLiteral("fill → CLI (user-initiated): %1 chars msgId=<none> delivered=%2").arg(chars).arg(delivered);
    // The fill is logged in two categories. This wait is for the line about the write; the
    // capsule's own line is then checked without waiting, so it has to be there by that time.
    QTRY_VERIFY2(h.log->contains(QStringLiteral("fill"), LogLevel::Info, line),
                 qPrintable(h.log->messages().join(u'\n')));
    QVERIFY(h.log->contains(
        QStringLiteral("notch"), LogLevel::Info,
        QStringLiteral("notch: fill (user-initiated, %1 chars, delivered=%2) <no-id>").arg(chars).arg(delivered)));
    if (!connected)
        return;
    const auto written = tool.readLine();
    QVERIFY(written);
    const QJsonObject fill = QJsonDocument::fromJson(*written).object();
    // Compares the whole object, so a fill may carry no other key: neither sender nor msgId.
    QCOMPARE(fill, (QJsonObject{{QStringLiteral("type"), QStringLiteral("fill")}, {QStringLiteral("text"), body}}));
}

// Opening the app from the capsule creates the main window, selects the sender's conversation and
// hides the capsule, all before act returns, since nothing here waits.
void AppControllerTest::notchOpenAppRoad()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(QStringLiteral("alice"), {}, QStringLiteral("m1")));
    h.act(NotchAction::Kind::openApp);
    QVERIFY(h.controller->mainWindow());
    QCOMPARE(AppState::shared().selection(), std::optional(DetailSelection::conversation(QStringLiteral("alice"))));
    QCOMPARE(h.notch().model().state(), NotchState::hidden);
    QStringList lines = h.log->messages();
    const qsizetype action = lines.indexOf(QStringLiteral("notch: openApp → @alice m1"));
    const qsizetype opened = lines.indexOf(QStringLiteral("notch → mainwindow: opened + selected @alice"));
    // indexOf gives -1 for a missing line, so the two conditions together prove that both lines
    // exist and that the action was logged before the window opened.
    QVERIFY2(action >= 0 && opened > action, qPrintable(lines.join(u'\n')));
    QVERIFY(h.log->contains(QStringLiteral("lifecycle"), LogLevel::Info,
                            QStringLiteral("notch → mainwindow: opened + selected @alice")));
}

// Opening a banner marks one message of that sender as read, not the whole conversation: two from
// alice go from 2 unread to 1. A sender with no messages leaves the count alone, yet the link is
// still opened.
void AppControllerTest::bannerOpenMarksReadAndOpensTheSenderLink()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(QStringLiteral("alice")));
    h.controller->onNotify(Harness::frame(QStringLiteral("alice")));
    h.controller->onBannerOpen(QStringLiteral("alice"));
    QCOMPARE(h.controller->menuBar().unread(), 1);
    h.controller->onBannerOpen(QStringLiteral("nobody"));
    QCOMPARE(h.controller->menuBar().unread(), 1);
    QCOMPARE(h.opened, (QList<QUrl>{senderLink(QStringLiteral("alice")), senderLink(QStringLiteral("nobody"))}));
}

void AppControllerTest::bannerRoadsAfterTheControllerIsGone()
{
    Harness h;
    h.launch();
    // A banner answered as the application goes: its controller outlives the application's.
    const auto onReply = h.controller->notifications().onReply;
    const auto onOpen = h.controller->notifications().onOpen;
    // Termination comes before destruction, the same order as in the harness's destructor. The
    // reset leaves a null pointer, so that destructor will not terminate a second time.
    h.controller->applicationWillTerminate();
    h.controller.reset();

    ReplyFrame reply;
    reply.sender = QStringLiteral("alice");
    reply.text = QStringLiteral("secret words");
    reply.msgId = QStringLiteral("m1");
    onReply(reply);
    // Checked without a wait: with no socket left to write to, the line has to be logged by the
    // time onReply returns.
    QVERIFY2(h.log->contains(QStringLiteral("reply"), LogLevel::Info,
                             QStringLiteral("reply → CLI: @alice \"<private>\" msgId=m1 delivered=false")),
             qPrintable(h.log->messages().join(u'\n')));
    // The link can still be recorded because the openUrl callback refers to the harness, which is
    // still there, and not to the controller.
    onOpen(QStringLiteral("alice"));
    QCOMPARE(h.opened, QList<QUrl>{senderLink(QStringLiteral("alice"))});
}

// Space, "#" and non-ASCII characters are percent-encoded, the last as UTF-8, so 小 becomes the
// three bytes E5 B0 8F. A bare "#" would start the fragment and cut the sender short. "&", "@" and
// "/" stay as they are.
void AppControllerTest::senderLinks_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("link");
    QTest::newRow("plain") << QStringLiteral("alice") << QByteArray("quillmote://open?sender=alice");
    QTest::newRow("space") << QStringLiteral("a b") << QByteArray("quillmote://open?sender=a%20b");
    QTest::newRow("ampersand kept") << QStringLiteral("a&b") << QByteArray("quillmote://open?sender=a&b");
    QTest::newRow("at and slash kept") << QStringLiteral("@a/b") << QByteArray("quillmote://open?sender=@a/b");
    QTest::newRow("chinese") << QStringLiteral("小") << QByteArray("quillmote://open?sender=%E5%B0%8F");
    QTest::newRow("hash") << QStringLiteral("a#b") << QByteArray("quillmote://open?sender=a%23b");
}

void AppControllerTest::senderLinks()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, link);
    // Compares the encoded bytes, because the readable form of a QUrl may show escapes decoded and
    // hide a difference.
    QCOMPARE(senderLink(sender).toEncoded(), link);
}

void AppControllerTest::preferencesCreatedOnce()
{
    Harness h;
    h.launch();
    h.controller->openPreferences();
    PreferencesWindowController *first = h.controller->preferences();
    h.controller->openPreferences();
    // The same pointer alone could be an address used again, so the log must also show a single
    // creation.
    QCOMPARE(h.controller->preferences(), first);
    QCOMPARE(h.log->messages(QStringLiteral("lifecycle")).count(QStringLiteral("prefs: window created")), 1);
}

// An empty string means the variable is not set. The created column lists the expected creation
// lines in order: with both switches the main window comes before the preview.
void AppControllerTest::launchSwitches_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("profile");
    // Only the exact value 1 turns a switch on; "true" for both window and profile opens nothing
    // and selects nothing.
    QTest::newRow("true is not 1") << QStringLiteral("true") << QString() << QStringList() << QStringLiteral("true");
    QTest::newRow("both") << QStringLiteral("1") << QStringLiteral("1")
                          << QStringList{QStringLiteral("mainwindow: controller created"),
                                         QStringLiteral("native-preview: controller created")}
                          << QString();
    QTest::newRow("preview only") << QString() << QStringLiteral("1")
                                  << QStringList{QStringLiteral("native-preview: controller created")} << QString();
    // The profile switch opens the main window by itself, without the window switch, and selects
    // the profile page.
    QTest::newRow("profile") << QString() << QString() << QStringList{QStringLiteral("mainwindow: controller created")}
                             << QStringLiteral("1");
}

void AppControllerTest::launchSwitches()
{
    QFETCH(QString, window);
    QFETCH(QString, preview);
    QFETCH(QStringList, created);
    if (!window.isEmpty())
        qputenv("QUILLMOTE_OPEN_WINDOW", window.toUtf8());
    if (!preview.isEmpty())
        qputenv("QUILLMOTE_PREVIEW", preview.toUtf8());
    QFETCH(QString, profile);
    if (!profile.isEmpty())
        qputenv("QUILLMOTE_OPEN_PROFILE", profile.toUtf8());
    Harness h;
    h.launch();
    // The switches run after the launch sequence has returned.
    QVERIFY(!h.controller->mainWindow() && !h.controller->nativePreview());
    // A single round of events must be enough to run the switches.
    QCoreApplication::processEvents();
    QStringList seen = h.log->messages(QStringLiteral("lifecycle"));
    // Keeps just the lines about created controllers, so the comparison checks which ones came and
    // in what order, and other lifecycle lines do not disturb it.
    seen.removeIf([](const QString &line) { return !line.endsWith(QStringLiteral("controller created")); });
    QCOMPARE(seen, created);
    const std::optional<DetailSelection> selected =
        profile == QStringLiteral("1") ? std::optional(DetailSelection::profile()) : std::nullopt;
    QCOMPARE(AppState::shared().selection(), selected);
}

void AppControllerTest::windowAskedAtLaunchOpensBeforeTheTray_data()
{
    QTest::addColumn<QByteArray>("launchSwitch");
    QTest::addColumn<bool>("preferencesAction");
    QTest::addColumn<QString>("created");
    QTest::newRow("window switch") << QByteArray("QUILLMOTE_OPEN_WINDOW") << false
                                   << QStringLiteral("mainwindow: controller created");
    QTest::newRow("profile switch") << QByteArray("QUILLMOTE_OPEN_PROFILE") << false
                                    << QStringLiteral("mainwindow: controller created");
    // Here the request comes as a function passed to the launch call instead of an environment
    // variable; it must be treated the same way.
    QTest::newRow("preferences action") << QByteArray() << true << QStringLiteral("prefs: window created");
}

void AppControllerTest::windowAskedAtLaunchOpensBeforeTheTray()
{
    QFETCH(QByteArray, launchSwitch);
    QFETCH(bool, preferencesAction);
    QFETCH(QString, created);
    if (!launchSwitch.isEmpty())
        qputenv(launchSwitch.constData(), "1");
    Harness h;
    std::function<void()> action;
    if (preferencesAction)
        action = [&h] { h.controller->openPreferences(); };
    h.controller->applicationDidFinishLaunching({}, std::move(action));
    // With a window asked for, the tray is still missing when the launch call returns and appears
    // once the event loop runs.
    QVERIFY(!h.tray->shown);
    QTRY_VERIFY(h.tray->shown);
    // The window comes first, and the launch is logged once the tray, banners and capsule are there.
    const QStringList lifecycle = h.log->messages(QStringLiteral("lifecycle"));
    const QString launched = QStringLiteral("launched (menu-bar accessory)");
    QCOMPARE(lifecycle.last(), launched);
    QVERIFY(lifecycle.contains(created));
    QVERIFY(lifecycle.indexOf(created) < lifecycle.indexOf(launched));
    // A message after the delayed start must still reach the tray's count, which shows that the
    // menu is connected and not merely visible.
    h.controller->onNotify(Harness::frame(QStringLiteral("alice")));
    QCOMPARE(h.controller->menuBar().unread(), 1);
}

void AppControllerTest::loginItemWrittenOnce()
{
    QTemporaryDir config;
    // Sends the autostart entry into the temporary directory instead of the user's own
    // configuration. It has to be set before the launch and before autostartFile() is asked for
    // its path.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        Harness h;
        h.launch();
        QVERIFY(h.log->contains(QStringLiteral("lifecycle"), LogLevel::Info,
                                QStringLiteral("login-item: registered via XDG autostart")));
    }
    QFile entry(LoginItem::autostartFile());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("Exec=/opt/quillmote/quillmote-notifier\n"));
    entry.close();
    // A disabled entry is the user's choice: left as it is.
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // Opening for writing truncated the file, so these two lines are its whole content.
    // Hidden=true is how an autostart entry is marked as switched off.
    entry.write("[Desktop Entry]\nHidden=true\n");
    entry.close();
    {
        Harness h;
        h.launch();
        const QStringList lines = h.log->messages(QStringLiteral("lifecycle")).filter(QStringLiteral("login-item"));
        // The whole list of login-item lines is compared, so a further line saying that the entry
        // was registered again would fail the test.
        QCOMPARE(lines, QStringList{QStringLiteral("login-item: switched off in ") + LoginItem::autostartFile() +
                                    QStringLiteral(" — left as the user chose")});
    }
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll(), QByteArray("[Desktop Entry]\nHidden=true\n"));
}

void AppControllerTest::loginItemReplacesAnEntryForAMissingProgram()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // QFile creates a missing file but not a missing directory.
    QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/autostart")));
    QFile entry(LoginItem::autostartFile());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // The program path points into the temporary directory, at a folder that is never created, so
    // the program is certain to be missing.
    entry.write("[Desktop Entry]\nType=Application\nExec=" + config.path().toUtf8() + "/gone/quillmote-notifier\n");
    entry.close();
    {
        Harness h;
        h.launch();
        // The order counts: the stale entry is reported with its old path first, and the new
        // registration follows.
        QCOMPARE(h.log->messages(QStringLiteral("lifecycle")).filter(QStringLiteral("login-item")),
                 (QStringList{QStringLiteral("login-item: replacing the autostart entry for ") + config.path() +
                                  QStringLiteral("/gone/quillmote-notifier"),
                              QStringLiteral("login-item: registered via XDG autostart")}));
    }
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("Exec=/opt/quillmote/quillmote-notifier\n"));
}

void AppControllerTest::noTrayHostWarnsOnce_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("lateHost");
    QTest::newRow("a tray runs") << true << false;
    // A panel that starts with the session a few seconds after the notifier.
    QTest::newRow("a tray within the first seconds") << false << true;
    QTest::newRow("no tray") << false << false;
}

void AppControllerTest::noTrayHostWarnsOnce()
{
    QFETCH(bool, host);
    QFETCH(bool, lateHost);
    // Declared before the harness, so virtual time is in force when the controller starts its
    // timers and until the controller is gone.
    ScopedVirtualTime time;
    Harness h;
    // Set before the launch, so the controller never sees another state than the row describes.
    h.tray->host = host;
    h.launch();
    h.controller->onNotify(Harness::frame(QStringLiteral("alice")));
    QCoreApplication::processEvents();
    const auto warnings = [&h] {
        QList<LogEntry> entries = h.log->entries();
        entries.removeIf([](const LogEntry &entry) { return entry.level != LogLevel::Warning; });
        return entries;
    };
    // Brackets the moment of the warning: none at 4 seconds, but one by 5. In the late row the
    // host appears between the two checks, so the state must be looked at again when the time is
    // up and not just at launch.
    time->advance(4s);
    h.tray->host = host || lateHost;
    QCOMPARE(warnings().size(), 0);
    time->advance(1s);
    if (host || lateHost) {
        // A further minute shows that the warning was dropped and not just put off.
        time->advance(60s);
        QCOMPARE(warnings().size(), 0);
        return;
    }
    QCOMPARE(warnings().size(), 1);
    QCOMPARE(warnings().first().category, QStringLiteral("menubar"));
    // It says how to reach what the menu offers.
    QVERIFY(warnings().first().message.contains(QStringLiteral("--open-window")));
    QVERIFY(warnings().first().message.contains(QStringLiteral("--preferences")));
    // The icon is shown even without a host, and the warning does not take its place.
    QVERIFY(h.tray->shown);
    // The warning must not be repeated while the host stays away.
    time->advance(60s);
    QCOMPARE(warnings().size(), 1);
}

// An empty selected column means that the link selects nothing and creates no main window. The
// level column separates links that are ignored on purpose, logged as Info, from those that cannot
// be used, logged as Error.
void AppControllerTest::deepLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<LogLevel>("level");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("selected");
    QTest::newRow("conversation") << QStringLiteral("quillmote://conversation/alice") << LogLevel::Info
                                  << QStringLiteral("url-scheme: deep-link → opened + selected @alice")
                                  << QStringLiteral("alice");
    // The scheme is matched with its case. QUrl turns a scheme into lower case when it parses, so
    // the match has to be made on the text as received.
    QTest::newRow("capital scheme") << QStringLiteral("QUILLMOTE://conversation/alice") << LogLevel::Error
                                    << QStringLiteral("url-scheme: ignoring non-quillmote URL") << QString();
    // This is the form of link that opening a banner sends out, see senderLinks. When it comes
    // back it is logged and changes nothing.
    QTest::newRow("legacy sender") << QStringLiteral("quillmote://open?sender=bob") << LogLevel::Info
                                   << QStringLiteral("url-scheme: open?sender=@bob — legacy wakeup, no-op on receive")
                                   << QString();
    QTest::newRow("no target") << QStringLiteral("quillmote://open") << LogLevel::Error
                               << QStringLiteral("url-scheme: no conversation target in quillmote://open") << QString();
    QTest::newRow("empty") << QString() << LogLevel::Error
                           << QStringLiteral("url-scheme: received an event with no URL string") << QString();
}

void AppControllerTest::deepLinks()
{
    QFETCH(QString, link);
    QFETCH(LogLevel, level);
    QFETCH(QString, line);
    QFETCH(QString, selected);
    Harness h;
    h.launch();
    h.controller->handleURLEvent(link);
    QVERIFY2(h.log->contains(QStringLiteral("lifecycle"), level, line), qPrintable(h.log->messages().join(u'\n')));
    const auto selection = AppState::shared().selection();
    QCOMPARE(selection.has_value(), !selected.isEmpty());
    if (selection)
        QCOMPARE(*selection, DetailSelection::conversation(selected));
    // The window must exist exactly when a conversation was selected, so a refused link may not
    // leave an empty window behind.
    QCOMPARE(h.controller->mainWindow() != nullptr, !selected.isEmpty());
}

// With no switch set nothing is put off: the closing line must already be there when launch()
// returns, without the event loop having run.
void AppControllerTest::launchLogsLast()
{
    Harness h;
    h.launch();
    QCOMPARE(h.log->messages(QStringLiteral("lifecycle")).last(), QStringLiteral("launched (menu-bar accessory)"));
}

// Provides main() with a QApplication, which the tray's QMenu needs. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AppControllerTest)
#include "tst_app_controller.moc"
