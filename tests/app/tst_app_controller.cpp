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

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(LogLevel)

namespace {

// An application controller on fakes but for the capsule's real panel and the desktop's owner authority,
// with the links it opens recorded.
struct Harness {
    QTemporaryDir dir;
    FakeNotificationService *banners = nullptr;
    FakeTrayIcon *tray = nullptr;
    QList<QUrl> opened;
    std::unique_ptr<AppController> controller;
    ScopedLogCapture log;

    explicit Harness(QStringList capabilities = {u"body"_qs, u"actions"_qs},
                     std::unique_ptr<ReducedMotion> reducedMotion = nullptr)
    {
        auto service = std::make_unique<FakeNotificationService>(std::move(capabilities));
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
        platform.socketPath = dir.filePath(u"notifier.sock"_qs);
        platform.openUrl = [this](const QUrl &url) { opened.append(url); };
        platform.executablePath = u"/opt/quillmote/quillmote-notifier"_qs;
        platform.reducedMotion = std::move(reducedMotion);
        controller = std::make_unique<AppController>(std::move(platform));
    }
    ~Harness()
    {
        if (controller)
            controller->applicationWillTerminate();
    }

    void launch() { controller->applicationDidFinishLaunching(); }

    NotchController &notch() const { return controller->notch(); }
    void act(const NotchAction &action) const { notch().model().onAction(action); }

    // A command-line process on the socket, once the server has taken it in.
    bool connectTool(TestSupport::UnixClient &tool) const
    {
        const QString path = controller->socket().path();
        return QTest::qWaitFor([&] { return tool.connectTo(path); }) &&
               QTest::qWaitFor([this] { return controller->socket().clientCount() == 1; });
    }

    static NotifyFrame frame(const QString &sender, std::optional<QString> title = {},
                             std::optional<QString> msgId = {}, std::optional<bool> focused = {})
    {
        NotifyFrame f;
        f.type = u"notify"_qs;
        f.sender = sender;
        f.title = std::move(title);
        f.body = u"body"_qs;
        f.msgId = std::move(msgId);
        f.focused = focused;
        return f;
    }
};

} // namespace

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
    UserDefaults::standard().reopen(QDir::temp().filePath(u"qm-app-%1.conf"_qs.arg(QCoreApplication::applicationPid())));
    for (const auto key : SettingsStore::allKeys)
        UserDefaults::standard().remove(SettingsStore::rawValue(key));
    for (const char *name : {"QUILLMOTE_OPEN_WINDOW", "QUILLMOTE_OPEN_PROFILE", "QUILLMOTE_PREVIEW"})
        qunsetenv(name);
    AppState::shared().setSelection(std::nullopt);
}

void AppControllerTest::titleRule()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(u"alice"_qs, QString(), u"m1"_qs));
    h.controller->onNotify(Harness::frame(u"bob"_qs));
    QCOMPARE(h.controller->menuBar().unread(), 2);
    QCOMPARE(h.controller->menuBar().recents().at(1).title, QString());
    QCOMPARE(h.controller->menuBar().recents().at(0).title, u"@bob"_qs);
    QVERIFY(h.log->contains(u"notify"_qs, LogLevel::Info, u"socket: onNotify m1 from "_qs));
    QVERIFY(h.log->contains(u"notify"_qs, LogLevel::Info, u"socket: onNotify <no-id> from @bob"_qs));
}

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
    SettingsStore::set(SettingsStore::Key::quietWhenFocused, quiet);
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(u"alice"_qs, {}, u"m1"_qs, focused));
    QTRY_VERIFY(!banner || h.banners->posted.size() == 1);
    QTest::qWait(20);
    QCOMPARE(h.banners->posted.size(), banner ? 1 : 0);
    // The capsule shows every message; a quiet one only pulses.
    QCOMPARE(h.notch().model().state(), NotchState::compact);
    QCOMPARE(h.notch().model().isPulse(), !banner);
    QCOMPARE(h.log->contains(u"notify"_qs, LogLevel::Info,
                             u"focus-quiet: terminal focused + quiet mode on → notch pulse only (no banner)"_qs),
             !banner);
}

void AppControllerTest::bannerReplyLogsPrivately()
{
    Harness h;
    h.launch();
    h.controller->onBannerReply(ReplyFrame{.sender = u"alice"_qs, .text = u"secret words"_qs, .msgId = QString()});
    QTRY_VERIFY(
        h.log->contains(u"reply"_qs, LogLevel::Info, u"reply → CLI: @alice \"<private>\" msgId= delivered=false"_qs));
    for (const QString &line : h.log->messages())
        QVERIFY(!line.contains(u"secret"_qs));
}

void AppControllerTest::notifyRoadHandsTheCapsuleTheTrayCount()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(u"alice"_qs, {}, u"m1"_qs));
    QCOMPARE(h.notch().model().item()->sender, u"alice"_qs);
    QCOMPARE(h.notch().model().unread(), 1);
    h.controller->onNotify(Harness::frame(u"bob"_qs));
    QCOMPARE(h.notch().waitingCount(), 1);
    // The capsule's lines reach the notch channel through the keyword rule.
    QVERIFY(h.log->contains(u"notch"_qs, LogLevel::Info, u"notch: show m1 from @alice"_qs));
    QVERIFY(h.log->contains(u"notch"_qs, LogLevel::Info, u"notch: queued (1 waiting) <no-id> from @bob"_qs));
}

void AppControllerTest::burstOverTheSocketKeepsOrderAndUpdatesTheMenuOncePerPass()
{
    Harness h;
    h.launch();
    TestSupport::UnixClient tool;
    QVERIFY(h.connectTool(tool));
    const auto recentRows = [&h] {
        QList<QAction *> rows;
        for (QAction *action : h.controller->menuBar().menu()->actions()) {
            if (action->data().typeId() == QMetaType::QString)
                rows << action;
        }
        return rows;
    };
    QVERIFY(tool.send(R"({"type":"notify","sender":"first","body":"first"})" "\n"));
    QTRY_COMPARE(recentRows().size(), 1);
    const QPointer<QAction> header = h.controller->menuBar().menu()->actions().at(2);
    // The top row shows the newest message: every update of the menu gives it a new text. (Its other
    // properties change with an update too, each with a signal of its own: only the text counts.)
    const QPointer<QAction> topRow = recentRows().first();
    int menuUpdates = 0;
    QString topRowText = topRow->text();
    connect(topRow.data(), &QAction::changed, this, [&] {
        if (topRow->text() != std::exchange(topRowText, topRow->text()))
            ++menuUpdates;
    });
    // A queued call that queues itself again runs once in every pass of the event loop: what is posted
    // while a pass delivers its posted events waits for the next pass.
    int passes = 0;
    bool counting = true;
    QObject passCounter;
    std::function<void()> countPass = [&] {
        ++passes;
        if (counting)
            QMetaObject::invokeMethod(&passCounter, countPass, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&passCounter, countPass, Qt::QueuedConnection);

    constexpr int burst = 3000;
    QByteArray frames;
    for (int i = 0; i < burst; ++i)
        frames += u"{\"type\":\"notify\",\"sender\":\"agent-%1\",\"body\":\"%2\"}\n"_qs.arg(i % 7).arg(i).toUtf8();
    QVERIFY(tool.send(frames));
    QTRY_COMPARE_WITH_TIMEOUT(h.banners->posted.size(), burst + 1, 60000);
    QTRY_VERIFY(topRow && TrayMenuStyle::shownText(topRow->text()).endsWith(u"\n%1"_qs.arg(burst - 1)));
    counting = false;

    for (int i = 0; i < burst; ++i)
        QCOMPARE(h.banners->posted.at(i + 1).body, QString::number(i));
    QCOMPARE(h.controller->menuBar().unread(), burst + 1);
    // Updated in place: the same items, the twelve newest in the rows, the count in the header.
    QVERIFY(header);
    QCOMPARE(h.controller->menuBar().menu()->actions().at(2), header.data());
    QCOMPARE(header->text(), u"最近消息 · 99+ 未读"_qs);
    QStringList newest;
    for (QAction *row : recentRows())
        newest << TrayMenuStyle::shownText(row->text()).section(u'\n', 1);
    QStringList expected;
    for (int i = burst - 1; i >= burst - MenuBarController::maxRecents; --i)
        expected << QString::number(i);
    QCOMPARE(newest, expected);
    // Far fewer updates than messages: at most one in each pass of the loop.
    const QString counts = u"%1 updates in %2 passes"_qs.arg(menuUpdates).arg(passes);
    QVERIFY2(menuUpdates <= passes + 1, qPrintable(counts));
    QVERIFY2(menuUpdates < burst / 10, qPrintable(counts));
}

void AppControllerTest::notchReplyRoad_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("readSideShut");
    QTest::addColumn<std::optional<QString>>("msgId");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("feedback");
    QTest::newRow("delivered") << true << false << std::optional(u"m1"_qs)
                               << u"notch reply → CLI: @alice \"<private>\" msgId=m1 delivered=true"_qs
                               << u"已回复 ✓"_qs;
    QTest::newRow("delivered, no msgId") << true << false << std::optional<QString>()
                                         << u"notch reply → CLI: @alice \"<private>\" msgId=<none> delivered=true"_qs
                                         << u"已回复 ✓"_qs;
    QTest::newRow("no tool connected") << false << false << std::optional(u"m1"_qs)
                                       << u"notch reply → CLI: @alice \"<private>\" msgId=m1 delivered=false"_qs
                                       << u"终端未连接，未发送"_qs;
    // Connected, but every write fails: nothing reached the tool.
    QTest::newRow("the tool reads no more") << true << true << std::optional(u"m1"_qs)
                                            << u"notch reply → CLI: @alice \"<private>\" msgId=m1 delivered=false"_qs
                                            << u"终端未连接，未发送"_qs;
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
    if (readSideShut)
        QCOMPARE(::shutdown(tool.fd(), SHUT_RD), 0);
    h.controller->onNotify(Harness::frame(u"alice"_qs, {}, msgId));
    h.act(NotchAction::Kind::beginReply);
    h.act(NotchAction::submitReply(u"  secret words \n"_qs));

    // The reply is written off the main thread; the feedback follows the write.
    QTRY_VERIFY(h.notch().model().feedback().has_value());
    QTEST(h.notch().model().feedback().value_or(QString()), "feedback");
    QFETCH(QString, line);
    QVERIFY2(h.log->contains(u"reply"_qs, LogLevel::Info, line), qPrintable(h.log->messages().join(u'\n')));
    for (const QString &logged : h.log->messages())
        QVERIFY(!logged.contains(u"secret"_qs));
    if (!connected || readSideShut)
        return;
    const auto written = tool.readLine();
    QVERIFY(written);
    const QJsonObject reply = QJsonDocument::fromJson(*written).object();
    QCOMPARE(reply.value(u"type"_qs).toString(), u"reply"_qs);
    QCOMPARE(reply.value(u"sender"_qs).toString(), u"alice"_qs);
    QCOMPARE(reply.value(u"text"_qs).toString(), u"secret words"_qs);
    QCOMPARE(reply.contains(u"msgId"_qs), msgId.has_value());
}

void AppControllerTest::fillRoad_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("line");
    QTest::newRow("delivered") << true << u"fill → CLI (user-initiated): 2 chars msgId=<none> delivered=true"_qs;
    QTest::newRow("no tool connected") << false
                                       << u"fill → CLI (user-initiated): 2 chars msgId=<none> delivered=false"_qs;
}

void AppControllerTest::fillRoad()
{
    QFETCH(bool, connected);
    Harness h;
    h.launch();
    TestSupport::UnixClient tool;
    if (connected)
        QVERIFY(h.connectTool(tool));
    NotifyFrame frame = Harness::frame(u"alice"_qs);
    frame.body = u"你好"_qs;
    h.controller->onNotify(frame);
    h.act(NotchAction::Kind::fill);
    QFETCH(QString, line);
    QTRY_VERIFY2(h.log->contains(u"fill"_qs, LogLevel::Info, line), qPrintable(h.log->messages().join(u'\n')));
    QVERIFY(h.log->contains(u"notch"_qs, LogLevel::Info,
                            u"notch: fill (user-initiated, 2 chars, delivered=%1) <no-id>"_qs.arg(
                                connected ? u"true"_qs : u"false"_qs)));
    if (!connected)
        return;
    const auto written = tool.readLine();
    QVERIFY(written);
    const QJsonObject fill = QJsonDocument::fromJson(*written).object();
    QCOMPARE(fill, (QJsonObject{{u"type"_qs, u"fill"_qs}, {u"text"_qs, u"你好"_qs}}));
}

void AppControllerTest::notchOpenAppRoad()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(u"alice"_qs, {}, u"m1"_qs));
    h.act(NotchAction::Kind::openApp);
    QVERIFY(h.controller->mainWindow());
    QCOMPARE(AppState::shared().selection(), std::optional(DetailSelection::conversation(u"alice"_qs)));
    QCOMPARE(h.notch().model().state(), NotchState::hidden);
    QStringList lines = h.log->messages();
    const qsizetype action = lines.indexOf(u"notch: openApp → @alice m1"_qs);
    const qsizetype opened = lines.indexOf(u"notch → mainwindow: opened + selected @alice"_qs);
    QVERIFY2(action >= 0 && opened > action, qPrintable(lines.join(u'\n')));
    QVERIFY(h.log->contains(u"lifecycle"_qs, LogLevel::Info, u"notch → mainwindow: opened + selected @alice"_qs));
}

void AppControllerTest::bannerOpenMarksReadAndOpensTheSenderLink()
{
    Harness h;
    h.launch();
    h.controller->onNotify(Harness::frame(u"alice"_qs));
    h.controller->onNotify(Harness::frame(u"alice"_qs));
    h.controller->onBannerOpen(u"alice"_qs);
    QCOMPARE(h.controller->menuBar().unread(), 1);
    h.controller->onBannerOpen(u"nobody"_qs);
    QCOMPARE(h.controller->menuBar().unread(), 1);
    QCOMPARE(h.opened, (QList<QUrl>{senderLink(u"alice"_qs), senderLink(u"nobody"_qs)}));
}

void AppControllerTest::bannerRoadsAfterTheControllerIsGone()
{
    Harness h;
    h.launch();
    // A banner answered as the application goes: its controller outlives the application's.
    const auto onReply = h.controller->notifications().onReply;
    const auto onOpen = h.controller->notifications().onOpen;
    h.controller->applicationWillTerminate();
    h.controller.reset();

    ReplyFrame reply;
    reply.sender = u"alice"_qs;
    reply.text = u"secret words"_qs;
    reply.msgId = u"m1"_qs;
    onReply(reply);
    QVERIFY2(h.log->contains(u"reply"_qs, LogLevel::Info, u"reply → CLI: @alice \"<private>\" msgId=m1 delivered=false"_qs),
             qPrintable(h.log->messages().join(u'\n')));
    onOpen(u"alice"_qs);
    QCOMPARE(h.opened, QList<QUrl>{senderLink(u"alice"_qs)});
}

void AppControllerTest::senderLinks_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("link");
    QTest::newRow("plain") << u"alice"_qs << QByteArray("quillmote://open?sender=alice");
    QTest::newRow("space") << u"a b"_qs << QByteArray("quillmote://open?sender=a%20b");
    QTest::newRow("ampersand kept") << u"a&b"_qs << QByteArray("quillmote://open?sender=a&b");
    QTest::newRow("at and slash kept") << u"@a/b"_qs << QByteArray("quillmote://open?sender=@a/b");
    QTest::newRow("chinese") << u"小"_qs << QByteArray("quillmote://open?sender=%E5%B0%8F");
    QTest::newRow("hash") << u"a#b"_qs << QByteArray("quillmote://open?sender=a%23b");
}

void AppControllerTest::senderLinks()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, link);
    QCOMPARE(senderLink(sender).toEncoded(), link);
}

void AppControllerTest::preferencesCreatedOnce()
{
    Harness h;
    h.launch();
    h.controller->openPreferences();
    PreferencesWindowController *first = h.controller->preferences();
    h.controller->openPreferences();
    QCOMPARE(h.controller->preferences(), first);
    QCOMPARE(h.log->messages(u"lifecycle"_qs).count(u"prefs: window created"_qs), 1);
}

void AppControllerTest::launchSwitches_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("profile");
    QTest::newRow("true is not 1") << u"true"_qs << QString() << QStringList() << u"true"_qs;
    QTest::newRow("both") << u"1"_qs << u"1"_qs
                          << QStringList{u"mainwindow: controller created"_qs, u"native-preview: controller created"_qs}
                          << QString();
    QTest::newRow("preview only") << QString() << u"1"_qs << QStringList{u"native-preview: controller created"_qs}
                                  << QString();
    QTest::newRow("profile") << QString() << QString() << QStringList{u"mainwindow: controller created"_qs} << u"1"_qs;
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
    QCoreApplication::processEvents();
    QStringList seen = h.log->messages(u"lifecycle"_qs);
    seen.removeIf([](const QString &line) { return !line.endsWith(u"controller created"_qs); });
    QCOMPARE(seen, created);
    const std::optional<DetailSelection> selected =
        profile == u"1"_qs ? std::optional(DetailSelection::profile()) : std::nullopt;
    QCOMPARE(AppState::shared().selection(), selected);
}

void AppControllerTest::loginItemWrittenOnce()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        Harness h;
        h.launch();
        QVERIFY(h.log->contains(u"lifecycle"_qs, LogLevel::Info, u"login-item: registered via XDG autostart"_qs));
    }
    QFile entry(LoginItem::autostartFile());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("Exec=/opt/quillmote/quillmote-notifier\n"));
    entry.close();
    // A disabled entry is the user's choice: left as it is.
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nHidden=true\n");
    entry.close();
    {
        Harness h;
        h.launch();
        const QStringList lines = h.log->messages(u"lifecycle"_qs).filter(u"login-item"_qs);
        QCOMPARE(lines, QStringList{u"login-item: switched off in "_qs + LoginItem::autostartFile()
                                    + u" — left as the user chose"_qs});
    }
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll(), QByteArray("[Desktop Entry]\nHidden=true\n"));
}

void AppControllerTest::loginItemReplacesAnEntryForAMissingProgram()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QVERIFY(QDir().mkpath(config.path() + u"/autostart"_qs));
    QFile entry(LoginItem::autostartFile());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=" + config.path().toUtf8() + "/gone/quillmote-notifier\n");
    entry.close();
    {
        Harness h;
        h.launch();
        QCOMPARE(h.log->messages(u"lifecycle"_qs).filter(u"login-item"_qs),
                 (QStringList{u"login-item: replacing the autostart entry for "_qs + config.path()
                                  + u"/gone/quillmote-notifier"_qs,
                              u"login-item: registered via XDG autostart"_qs}));
    }
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("Exec=/opt/quillmote/quillmote-notifier\n"));
}

void AppControllerTest::noTrayHostWarnsOnce_data()
{
    QTest::addColumn<bool>("host");
    QTest::newRow("a tray runs") << true;
    QTest::newRow("no tray") << false;
}

void AppControllerTest::noTrayHostWarnsOnce()
{
    QFETCH(bool, host);
    Harness h;
    h.tray->host = host;
    h.launch();
    h.controller->onNotify(Harness::frame(u"alice"_qs));
    QCoreApplication::processEvents();
    QList<LogEntry> warnings = h.log->entries();
    warnings.removeIf([](const LogEntry &entry) { return entry.level != LogLevel::Warning; });
    if (host) {
        QCOMPARE(warnings.size(), 0);
        return;
    }
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().category, u"menubar"_qs);
    // It says how to reach what the menu offers.
    QVERIFY(warnings.first().message.contains(u"--open-window"_qs));
    QVERIFY(warnings.first().message.contains(u"--preferences"_qs));
    QVERIFY(h.tray->shown);
}

void AppControllerTest::deepLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<LogLevel>("level");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("selected");
    QTest::newRow("conversation") << u"quillmote://conversation/alice"_qs << LogLevel::Info
                                  << u"url-scheme: deep-link → opened + selected @alice"_qs << u"alice"_qs;
    QTest::newRow("capital scheme") << u"QUILLMOTE://conversation/alice"_qs << LogLevel::Error
                                    << u"url-scheme: ignoring non-quillmote URL"_qs << QString();
    QTest::newRow("legacy sender") << u"quillmote://open?sender=bob"_qs << LogLevel::Info
                                   << u"url-scheme: open?sender=@bob — legacy wakeup, no-op on receive"_qs << QString();
    QTest::newRow("no target") << u"quillmote://open"_qs << LogLevel::Error
                               << u"url-scheme: no conversation target in quillmote://open"_qs << QString();
    QTest::newRow("empty") << QString() << LogLevel::Error << u"url-scheme: received an event with no URL string"_qs
                           << QString();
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
    QVERIFY2(h.log->contains(u"lifecycle"_qs, level, line), qPrintable(h.log->messages().join(u'\n')));
    const auto selection = AppState::shared().selection();
    QCOMPARE(selection.has_value(), !selected.isEmpty());
    if (selection)
        QCOMPARE(*selection, DetailSelection::conversation(selected));
    QCOMPARE(h.controller->mainWindow() != nullptr, !selected.isEmpty());
}

void AppControllerTest::launchLogsLast()
{
    Harness h;
    h.launch();
    QCOMPARE(h.log->messages(u"lifecycle"_qs).last(), u"launched (menu-bar accessory)"_qs);
}

QTEST_MAIN(AppControllerTest)
#include "tst_app_controller.moc"
