#pragma once

#include "platform/TrayIcon.h"

#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;

// The tray icon on a Linux desktop: a StatusNotifierItem where a watcher runs, an XEmbed icon otherwise.
class TrayIconLinux final : public TrayIcon {
    Q_OBJECT
public:
    explicit TrayIconLinux(QObject *parent = nullptr);

    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &toolTip) override;
    void setMenu(QMenu *menu) override;
    void show() override;
    bool hostAvailable() const override;

private:
    void popUpMenu();

    QSystemTrayIcon m_icon;
    QPointer<QMenu> m_menu;
};
