#include "platform/QtTrayIcon.h"

#include <QCursor>
#include <QMenu>

#include <utility>

QtTrayIcon::QtTrayIcon(QObject *parent)
    : TrayIcon(parent)
{
    // The host shows the menu on a right click by itself; a left click only reports activation.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            popUpMenu();
    });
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
    if (m_pendingIcon)
        m_icon.setIcon(*std::exchange(m_pendingIcon, std::nullopt));
}

void QtTrayIcon::setToolTip(const QString &toolTip)
{
    m_icon.setToolTip(toolTip);
}

void QtTrayIcon::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_icon.setContextMenu(menu);
}

void QtTrayIcon::show()
{
    // The item needs its icon before it can show.
    applyPendingIcon();
    m_icon.show();
}

bool QtTrayIcon::hostAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::popUpMenu()
{
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}
