#pragma once

#include "platform/TrayIcon.h"

#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>

class QMenu;

// The tray icon on a Linux desktop: a StatusNotifierItem where a watcher runs, an XEmbed icon otherwise.
class QtTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);

    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &toolTip) override;
    void setMenu(QMenu *menu) override;
    void show() override;
    bool hostAvailable() const override;

private:
    void popUpMenu();
    void applyPendingIcon();

    QSystemTrayIcon m_icon;
    // Every change re-exports the icon's pixmaps to the panel: a burst of changes in one event-loop
    // pass sends only the last.
    std::optional<QIcon> m_pendingIcon;
    QPointer<QMenu> m_menu;
};
