#include "platform/QtTrayIcon.h"

#include "platform/X11.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>

#include <utility>

using namespace std::chrono_literals;

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr Scheduler::Duration hostCheckInterval = 1s;

} // namespace

QtTrayIcon::QtTrayIcon(QObject *parent)
    : TrayIcon(parent)
    , m_watcher(watcherService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &QtTrayIcon::watcherAppeared);
}

QtTrayIcon::~QtTrayIcon()
{
    if (m_hostCheck)
        Scheduler::main().cancel(*m_hostCheck);
}

void QtTrayIcon::setIcon(const QIcon &icon)
{
    const bool applyScheduled = m_pendingIcon.has_value();
    m_pendingIcon = icon;
    if (!applyScheduled)
        QMetaObject::invokeMethod(this, &QtTrayIcon::applyPendingIcon, Qt::QueuedConnection);
}

void QtTrayIcon::applyPendingIcon()
{
    if (!m_pendingIcon)
        return;
    m_image = *std::exchange(m_pendingIcon, std::nullopt);
    if (m_icon)
        m_icon->setIcon(m_image);
}

void QtTrayIcon::setToolTip(const QString &toolTip)
{
    m_toolTip = toolTip;
    if (m_icon)
        m_icon->setToolTip(toolTip);
}

void QtTrayIcon::setMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

void QtTrayIcon::show()
{
    m_shown = true;
    dockWhenHostRuns();
}

bool QtTrayIcon::watcherRuns()
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(watcherService).value();
}

bool QtTrayIcon::hostAvailable() const
{
    // Not QSystemTrayIcon::isSystemTrayAvailable(): asked before a host runs, it fixes Qt's choice too.
    return m_icon || watcherRuns() || X11::systemTrayRuns();
}

void QtTrayIcon::watcherAppeared()
{
    // An item already registered tells a new watcher about itself; only an item not yet made waits for one.
    if (m_shown)
        dockWhenHostRuns();
}

void QtTrayIcon::dockWhenHostRuns()
{
    m_hostCheck.reset();
    if (m_icon)
        return;
    if (watcherRuns() || X11::systemTrayRuns()) {
        makeIcon();
        return;
    }
    // A new watcher is reported on the bus; a new XEmbed tray only shows in the X selection's owner.
    m_hostCheck = Scheduler::main().schedule(
        hostCheckInterval, [this] { dockWhenHostRuns(); }, this);
}

void QtTrayIcon::makeIcon()
{
    if (m_hostCheck)
        Scheduler::main().cancel(*std::exchange(m_hostCheck, std::nullopt));
    applyPendingIcon();
    m_icon = std::make_unique<QSystemTrayIcon>(m_image);
    m_icon->setToolTip(m_toolTip);
    m_icon->setContextMenu(m_menu);
    // The host shows the menu on a right click by itself; a left click only reports activation.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            popUpMenu();
    });
    m_icon->show();
}

void QtTrayIcon::popUpMenu()
{
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}
