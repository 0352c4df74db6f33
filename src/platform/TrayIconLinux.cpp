#include "platform/TrayIconLinux.h"

#include <QCursor>
#include <QMenu>

#include <utility>

TrayIconLinux::TrayIconLinux(QObject *parent) : TrayIcon(parent)
{
    // The host shows the menu on a right click by itself; a left click only reports activation.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            popUpMenu();
    });
}

void TrayIconLinux::setIcon(const QIcon &icon)
{
    const bool applyScheduled = m_pendingIcon.has_value();
    m_pendingIcon = icon;
    if (!applyScheduled)
        QMetaObject::invokeMethod(this, &TrayIconLinux::applyPendingIcon, Qt::QueuedConnection);
}

void TrayIconLinux::applyPendingIcon()
{
    if (m_pendingIcon)
        m_icon.setIcon(*std::exchange(m_pendingIcon, std::nullopt));
}

void TrayIconLinux::setToolTip(const QString &toolTip) { m_icon.setToolTip(toolTip); }

void TrayIconLinux::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_icon.setContextMenu(menu);
}

void TrayIconLinux::show()
{
    // The item needs its icon before it can show.
    applyPendingIcon();
    m_icon.show();
}

bool TrayIconLinux::hostAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIconLinux::popUpMenu()
{
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}
