/*
 * Brings the notifier up and then passes traffic between its parts. Launching builds the tray,
 * banner and capsule controllers at once or, when a window was asked for, leaves them until the
 * first paint, a one-second limit or an incoming frame, whichever comes first. From then on a
 * frame from the socket goes to the tray's messages, the capsule and, unless quiet mode applies, a
 * banner; replies and fills travel back through the socket's broadcast, which reports delivery.
 * Callbacks handed to those parts reach the controller through a QPointer, so one that fires late
 * finds null instead of a dangling pointer.
 */
#include "app/AppController.h"

#include "alerts/MenuBarController.h"
#include "alerts/NotchController.h"
#include "alerts/NotificationController.h"
#include "app/AppMenu.h"
#include "app/DeepLink.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "common/Scheduler.h"
#include "common/Text.h"
#include "intents/ActionHost.h"
#include "intents/ShortcutRunner.h"
#include "ipc/IPCContract.h"
#include "ipc/SocketServer.h"
#include "platform/ActivationPolicy.h"
#include "platform/LoginItem.h"
#include "platform/NotificationService.h"
#include "platform/TrayIcon.h"
#include "settings/PreferencesWindowController.h"
#include "state/AppState.h"
#include "windows/MainWindowController.h"
#include "windows/Native/NativePreviewWindowController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QEvent>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

// The reply lines are logged also when the controller is gone and nothing was sent.
void logReply(const QString &road, const ReplyFrame &frame, bool delivered)
{
    // The reply's text is not passed to the log: Log::privateValue() stands in its place, and only
    // sender, id and outcome identify the reply.
    Log::reply().info(road + QStringLiteral(" → CLI: @") + frame.sender + QStringLiteral(" \"") + Log::privateValue() +
                      QStringLiteral("\" msgId=") + frame.msgId.value_or(QStringLiteral("<none>")) +
                      QStringLiteral(" delivered=") + Text::boolText(delivered));
}

void logBannerReply(const ReplyFrame &frame, bool delivered)
{
    logReply(QStringLiteral("reply"), frame, delivered);
}

void logNotchReply(const ReplyFrame &frame, bool delivered)
{
    logReply(QStringLiteral("notch reply"), frame, delivered);
}

// The sender's link goes to the desktop also when the controller is gone.
void openSenderLink(const std::function<void(const QUrl &)> &openUrl, const QString &sender)
{
    // A sender that yields no valid link is dropped here without a log line.
    const QUrl link = senderLink(sender);
    if (link.isValid())
        openUrl(link);
}

void logFill(const FillFrame &frame, bool delivered)
{
    // Only the length of the text is logged, counted in graphemes. arg() runs on the literal
    // before the id is appended, so a "%1" inside an id is not taken for a place marker.
    Log::fill().info(
        QStringLiteral("fill → CLI (user-initiated): %1 chars msgId=").arg(Text::graphemeCount(frame.text)) +
        frame.msgId.value_or(QStringLiteral("<none>")) + QStringLiteral(" delivered=") + Text::boolText(delivered));
}

NotchController::Platform notchPlatform(AppController::Platform &platform)
{
    // Moves the four parts out of `platform`, which keeps only emptied members; a second call on
    // the same object would give a capsule without them.
    NotchController::Platform notch;
    notch.screens = std::move(platform.screens);
    notch.sound = std::move(platform.sound);
    notch.clipboard = std::move(platform.clipboard);
    notch.makePanel = std::move(platform.notchPanel);
    return notch;
}

// The launch switches fire on exactly "1".
bool launchSwitch(const char *name)
{
    return qEnvironmentVariableIsSet(name) && qEnvironmentVariable(name) == QLatin1String("1");
}

void logLaunched()
{
    Log::lifecycle().info(QStringLiteral("launched (menu-bar accessory)"));
}

// How long the controllers wait for the first painted window at most.
constexpr auto firstPaintWait = 1s;

// Runs `then` in the pass after the first widget paint of the application, once; an event filter of the
// application until then.
class FirstPaintWatch final : public QObject {
public:
    // The parent owns the watch and also receives the posted call, so if it is destroyed first,
    // both the filter and a call still waiting go with it.
    FirstPaintWatch(QObject *parent, std::function<void()> then)
        : QObject(parent)
        , m_then(std::move(then))
    {
    }

    // The filter sees the event before the widget does, so running `then` here would hold up the
    // very paint it waits for; it is queued instead.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            // Removed before anything else: m_then is moved away below, and a second paint
            // reaching the filter would post an empty function.
            QCoreApplication::instance()->removeEventFilter(this);
            // Posted to the parent: the watch is deleted before the next pass.
            QMetaObject::invokeMethod(parent(), std::move(m_then), Qt::QueuedConnection);
            // Not a plain delete, because the object is still inside its own eventFilter.
            deleteLater();
        }
        // The event is passed on, so the widget still paints.
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

QUrl senderLink(const QString &sender)
{
    // URLQueryAllowedCharacterSet: the unreserved characters plus these sub-delimiters and separators.
    const QByteArray encoded = QUrl::toPercentEncoding(sender, QByteArrayLiteral("!$&'()*+,;=:@/?"));
    return QUrl::fromEncoded(QByteArrayLiteral("quillmote://open?sender=") + encoded, QUrl::StrictMode);
}

// Takes the platform apart member by member. Empty paths and an empty openUrl are replaced by the
// real ones, so a caller sets only what it wants to differ. Nothing is started here: the socket is
// made but does not listen for the controller until launch.
AppController::AppController(Platform platform)
    : m_reducedMotion(std::move(platform.reducedMotion))
    , m_socket(SocketServer::make(platform.socketPath.isEmpty() ? IPCPath::socketPath() : platform.socketPath))
    , m_ownerAuthority(std::move(platform.ownerAuthority))
    , m_openUrl(platform.openUrl ? std::move(platform.openUrl) : std::function<void(const QUrl &)>([](const QUrl &url) {
        QDesktopServices::openUrl(url);
    }))
    , m_executablePath(platform.executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                         : platform.executablePath)
    , m_installedExecutablePath(platform.installedExecutablePath.isEmpty() ? LoginItem::installedExecutable()
                                                                           : platform.installedExecutablePath)
{
    // Parked until startControllers() takes them, which may be well after this constructor when a
    // window opens first.
    m_controllerPlatform.tray = std::move(platform.tray);
    m_controllerPlatform.notificationService = std::move(platform.notificationService);
    m_controllerPlatform.screens = std::move(platform.screens);
    m_controllerPlatform.sound = std::move(platform.sound);
    m_controllerPlatform.clipboard = std::move(platform.clipboard);
    m_controllerPlatform.notchPanel = std::move(platform.notchPanel);
    // Registers a plain pointer while m_reducedMotion keeps ownership; without one from the
    // platform, the current setting source is left alone.
    if (m_reducedMotion)
        ReducedMotion::setCurrent(m_reducedMotion.get());
}

AppController::~AppController()
{
    // The destructor's body runs before the members are destroyed, so the shared pointer is
    // cleared while its object still exists, and views torn down afterwards do not reach a freed
    // one.
    if (m_reducedMotion)
        ReducedMotion::setCurrent(nullptr);
}

void AppController::applicationDidFinishLaunching(const QStringList &launchUrls, std::function<void()> launchAction)
{
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);
    m_appMenu = std::make_unique<AppMenu>(AppMenu::Commands{[this] { openMainWindow(); }, [this] { openPreferences(); },
                                                            [] { QCoreApplication::quit(); }});
    registerLoginItem();

    // The call must stay on the left of ||: it also queues the windows the switches ask for, and
    // with launchAction first a given action would skip them.
    const bool windowFirst = scheduleLaunchSwitches() || launchAction;
    m_launchCompleted = !windowFirst;
    if (!windowFirst)
        startControllers();

    // The socket is held by a shared_ptr and may outlive the controller, so its callback checks
    // for that.
    const QPointer<AppController> self(this);
    m_socket->onLog = [](const QString &line) { Log::emit(Log::socket(), line); };
    // A frame that comes before the first painted window builds the deferred controllers itself.
    m_socket->onNotify = [self](const NotifyFrame &frame) {
        if (!self)
            return;
        // Does nothing once the controllers exist. It has to come before onNotify(), which uses
        // them without a null check.
        self->startControllers();
        self->onNotify(frame);
    };
    // Started only after both callbacks are set, so that no frame or log line arrives without a
    // receiver.
    m_socket->start();
    // Qt's session-bus connection holds incoming calls until the event loop runs: registered here, the
    // objects answer also the call that started the notifier through D-Bus activation.
    IntentEnvironment environment;
    environment.gate = BiometricGate(m_ownerAuthority);
    m_actionHost = std::make_unique<ActionHost>(std::move(environment));
    // A failed registration is logged and launching goes on; messages and windows do not depend on
    // it.
    if (!m_actionHost->registerOn(QDBusConnection::sessionBus()))
        Log::intents().error(QStringLiteral("actions: cannot serve the actions on the session bus"));
    // Holds a reference to the action host, so it is made after it and, being declared after it in
    // the class, destroyed before it.
    m_shortcutRunner = std::make_unique<ShortcutRunner>(*m_actionHost);
    if (!m_shortcutRunner->registerOn(QDBusConnection::sessionBus()))
        Log::intents().error(QStringLiteral("shortcuts: cannot serve the runner on the session bus"));
    if (!windowFirst)
        logLaunched();

    // Links given on this instance's own command line arrive like links from the bus, after launch.
    for (const QString &url : launchUrls) {
        // The url is captured by value because launchUrls may be gone when the call runs. Calls
        // queued to one receiver run in posting order: first the windows of the launch switches,
        // then the links, then launchAction.
        QMetaObject::invokeMethod(
            this, [this, url] { handleURLEvent(url); }, Qt::QueuedConnection);
    }
    if (launchAction)
        QMetaObject::invokeMethod(this, std::move(launchAction), Qt::QueuedConnection);
    // The windows are only queued so far, so the paint watch is in place before they open.
    if (windowFirst)
        completeLaunchAfterFirstPaint();
}

void AppController::completeLaunchAfterFirstPaint()
{
    const QPointer<AppController> self(this);
    const auto complete = [self] {
        // The paint and the timer both lead here, and the flag lets only the first through. If a
        // frame builds the controllers at 0.3 s and a window paints at 0.5 s, the paint finds them
        // built and just logs the launch; the timer at 1 s then returns at once.
        if (!self || self->m_launchCompleted)
            return;
        self->m_launchCompleted = true;
        self->startControllers();
        logLaunched();
    };
    // If the timer wins, the watch stays installed until a widget paints and its call then ends at
    // the flag.
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatch(this, complete));
    // A window that the desktop never exposes must not keep the tray and the banners away.
    Scheduler::main().schedule(firstPaintWait, complete, this);
}

void AppController::startControllers()
{
    // The tray controller is the first one made and so marks the whole set as built. A second run
    // would replace controllers in use with ones made from an emptied platform.
    if (m_menuBar)
        return;
    m_menuBar = std::make_unique<MenuBarController>(std::move(m_controllerPlatform.tray));
    m_notifications = std::make_unique<NotificationController>(std::move(m_controllerPlatform.notificationService));
    m_notch = std::make_unique<NotchController>(notchPlatform(m_controllerPlatform));

    const QPointer<AppController> self(this);
    m_menuBar->onOpenPreferences = [self] {
        if (self)
            self->openPreferences();
    };
    m_menuBar->onOpenApp = [self] {
        if (self)
            self->openMainWindow();
    };
    // At login the panel may start a few seconds after the notifier: only a tray still missing then is one.
    Scheduler::main().schedule(
        5s,
        [self] {
            if (self && !self->m_menuBar->trayHostAvailable())
                Log::menubar().warning(QStringLiteral(
                    "menubar: no status notifier host or system tray runs, so the tray menu cannot be shown; the "
                    "window and the settings open from the launcher's actions (打开 Quillmote, 偏好设置) or with "
                    "quillmote-notifier --open-window and --preferences"));
        },
        this);

    m_notifications->onLog = [](const QString &line) { Log::emit(Log::notify(), line); };
    m_notch->onLog = [](const QString &line) { Log::emit(Log::notch(), line); };
    m_notifications->onReply = [self](const ReplyFrame &frame) {
        if (self)
            self->onBannerReply(frame);
        else
            logBannerReply(frame, false);
    };
    // With the controller gone, `done` is still answered with false, so that whoever waits for the
    // outcome is not left without one.
    m_notch->onReply = [self](const ReplyFrame &frame, DeliveryHandler done) {
        if (self) {
            self->onNotchReply(frame, std::move(done));
            return;
        }
        logNotchReply(frame, false);
        if (done)
            done(false);
    };
    m_notch->onFill = [self](const FillFrame &frame, DeliveryHandler done) {
        if (self) {
            self->onNotchFill(frame, std::move(done));
            return;
        }
        logFill(frame, false);
        if (done)
            done(false);
    };
    m_notch->onOpenApp = [self](const QString &sender) {
        if (self)
            self->onNotchOpenApp(sender);
    };
    // m_openUrl is copied into the callback because the member is gone in the very case that needs
    // it.
    m_notifications->onOpen = [self, openUrl = m_openUrl](const QString &sender) {
        if (self)
            self->onBannerOpen(sender);
        else
            openSenderLink(openUrl, sender);
    };
    m_menuBar->onOpenSender = [self](const QString &sender) {
        if (self)
            self->openSender(sender);
    };
    // Comes last, when the handlers for logs, replies and opening are set and can take whatever it
    // triggers.
    m_notifications->bootstrap();
}

void AppController::applicationWillTerminate()
{
    m_socket->stop();
}

void AppController::registerLoginItem()
{
    const std::optional<LoginItem::AutostartEntry> entry = LoginItem::readAutostartEntry();
    // Only `write` leaves the switch and goes on to register. There is no default, so a new plan
    // value without its own case would also end in writing the entry.
    switch (LoginItem::plan(entry, m_executablePath, m_installedExecutablePath)) {
    case LoginItem::Plan::keep:
        return;
    case LoginItem::Plan::keepSwitchedOff:
        Log::lifecycle().info(QStringLiteral("login-item: switched off in ") + LoginItem::autostartFile() +
                              QStringLiteral(" — left as the user chose"));
        return;
    case LoginItem::Plan::write:
        break;
    }
    // A first registration has no earlier entry and skips this line.
    if (entry)
        Log::lifecycle().info(QStringLiteral("login-item: replacing the autostart entry for ") +
                              (entry->program.isEmpty() ? QStringLiteral("<none>") : entry->program));
    const LoginItem::RegisterResult result = LoginItem::registerApp(m_executablePath);
    if (result.ok)
        Log::lifecycle().info(QStringLiteral("login-item: registered via XDG autostart"));
    else
        Log::lifecycle().error(QStringLiteral("login-item: register failed: ") + result.error);
}

bool AppController::scheduleLaunchSwitches()
{
    bool opensWindow = false;
    // Takes opensWindow by reference, which is sound because `later` runs only within this
    // function; the queued block itself does not hold it.
    const auto later = [this, &opensWindow](std::function<void()> block) {
        QMetaObject::invokeMethod(this, std::move(block), Qt::QueuedConnection);
        opensWindow = true;
    };
    if (launchSwitch("QUILLMOTE_OPEN_WINDOW"))
        later([this] { openMainWindow(); });
    // The switches are independent. With this one and QUILLMOTE_OPEN_WINDOW both set, the same
    // window controller is opened twice and the profile is selected last.
    if (launchSwitch("QUILLMOTE_OPEN_PROFILE")) {
        later([this] {
            openMainWindow();
            AppState::shared().setSelection(DetailSelection::profile());
        });
    }
    if (launchSwitch("QUILLMOTE_PREVIEW"))
        later([this] { openNativePreviewWindow(); });
    return opensWindow;
}

// Expects the controllers to be built. The message is recorded in the tray first, whether or not a
// banner follows.
void AppController::onNotify(const NotifyFrame &frame)
{
    const QString title = frame.displayTitle();
    m_menuBar->addMessage(frame.sender, title, frame.body);
    Log::notify().info(QStringLiteral("socket: onNotify ") + frame.msgId.value_or(QStringLiteral("<no-id>")) +
                       QStringLiteral(" from ") + title);
    // Quiet needs both the setting, off by default, and a frame that says its terminal is focused.
    // A frame without `focused` counts as not focused and gets its banner.
    const bool quiet =
        SettingsStore::flag(SettingsStore::Key::quietWhenFocused, false) && frame.focused.value_or(false);
    // The capsule's badge includes this message: the count is read after it was added.
    const int unread = static_cast<int>(m_menuBar->unread());
    if (quiet) {
        m_notch->present(frame, unread, true);
        Log::notify().info(
            QStringLiteral("focus-quiet: terminal focused + quiet mode on → notch pulse only (no banner)"));
        return;
    }
    m_notch->present(frame, unread, false);
    m_notifications->present(frame);
}

void AppController::onBannerReply(const ReplyFrame &frame)
{
    // The frame is copied into the handler, and `this` is not, so the outcome can be logged even
    // if it arrives after the caller's frame or the controller is gone.
    m_socket->broadcast(frame, [frame](bool delivered) { logBannerReply(frame, delivered); });
}

void AppController::onNotchReply(const ReplyFrame &frame, DeliveryHandler done)
{
    // The outcome is logged before `done` hears of it; an empty `done` is allowed.
    m_socket->broadcast(frame, [frame, done = std::move(done)](bool delivered) {
        logNotchReply(frame, delivered);
        if (done)
            done(delivered);
    });
}

void AppController::onNotchFill(const FillFrame &frame, DeliveryHandler done)
{
    m_socket->broadcast(frame, [frame, done = std::move(done)](bool delivered) {
        logFill(frame, delivered);
        if (done)
            done(delivered);
    });
}

void AppController::onNotchOpenApp(const QString &sender)
{
    // Opens the window in this process, unlike openSender(), which hands a link to the desktop.
    openMainWindow();
    AppState::shared().setSelection(DetailSelection::conversation(sender));
    Log::lifecycle().info(QStringLiteral("notch → mainwindow: opened + selected @") + sender);
}

void AppController::onBannerOpen(const QString &sender)
{
    // Marked as read before the link goes out, whatever becomes of the link. Senders opened from
    // the tray go straight to openSender() without this step.
    m_menuBar->markRead(sender);
    openSender(sender);
}

void AppController::openSender(const QString &sender)
{
    openSenderLink(m_openUrl, sender);
}

void AppController::openPreferences()
{
    // Built on first use and then kept, so later calls show the same window and preferences()
    // answers null until the first.
    if (!m_prefsWC) {
        m_prefsWC = std::make_unique<PreferencesWindowController>();
        Log::lifecycle().info(QStringLiteral("prefs: window created"));
    }
    m_prefsWC->showWindow();
}

void AppController::openMainWindow()
{
    if (!m_mainWC) {
        m_mainWC = std::make_unique<MainWindowController>();
        Log::lifecycle().info(QStringLiteral("mainwindow: controller created"));
    }
    m_mainWC->open(std::nullopt);
}

void AppController::openNativePreviewWindow()
{
    if (!m_nativePreviewWC) {
        m_nativePreviewWC = std::make_unique<NativePreviewWindowController>();
        Log::lifecycle().info(QStringLiteral("native-preview: controller created"));
    }
    m_nativePreviewWC->open();
}

void AppController::handleURLEvent(const QString &urlText)
{
    // Sorts out texts that are no URL, since handleDeepLink() has no branch for them and would
    // pass over them silently.
    if (std::holds_alternative<DeepLink::NoURL>(DeepLink::resolve(urlText))) {
        Log::lifecycle().error(QStringLiteral("url-scheme: received an event with no URL string"));
        return;
    }
    handleDeepLink(urlText);
}

void AppController::handleDeepLink(const QString &urlText)
{
    const DeepLink::Target target = DeepLink::resolve(urlText);
    if (std::holds_alternative<DeepLink::ForeignScheme>(target)) {
        // The refused link itself is left out of the log line.
        Log::lifecycle().error(QStringLiteral("url-scheme: ignoring non-quillmote URL"));
    } else if (const auto *open = std::get_if<DeepLink::OpenConversation>(&target)) {
        openMainWindow();
        AppState::shared().setSelection(DetailSelection::conversation(open->handle));
        Log::lifecycle().info(QStringLiteral("url-scheme: deep-link → opened + selected @") + open->handle);
    } else if (const auto *legacy = std::get_if<DeepLink::LegacySender>(&target)) {
        // The links senderLink() builds have this form, so one that the desktop hands back to this
        // application ends here, without a window and without being sent on again.
        Log::lifecycle().info(QStringLiteral("url-scheme: open?sender=@") + legacy->handle +
                              QStringLiteral(" — legacy wakeup, no-op on receive"));
    } else if (const auto *none = std::get_if<DeepLink::NoTarget>(&target)) {
        Log::lifecycle().error(QStringLiteral("url-scheme: no conversation target in ") + none->absoluteString);
    }
}
