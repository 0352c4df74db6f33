#include "platform/TrayIconLinux.h"

#include <QCursor>
#include <QMenu>

TrayIconLinux::TrayIconLinux(QObject *parent) : TrayIcon(parent)
{
    // The host shows the menu on a right click by itself; a left click only reports activation.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            popUpMenu();
    });
}

void TrayIconLinux::setIcon(const QIcon &icon) { m_icon.setIcon(icon); }

void TrayIconLinux::setToolTip(const QString &toolTip) { m_icon.setToolTip(toolTip); }

void TrayIconLinux::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_icon.setContextMenu(menu);
}

void TrayIconLinux::show() { m_icon.show(); }

bool TrayIconLinux::hostAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIconLinux::popUpMenu()
{
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}
