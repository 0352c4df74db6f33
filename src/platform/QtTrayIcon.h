#pragma once

#include "common/Scheduler.h"
#include "platform/TrayIcon.h"

#include <QDBusServiceWatcher>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QMenu;

// The tray icon on a Linux desktop: a StatusNotifierItem where a watcher runs, an XEmbed icon otherwise.
// Qt chooses the protocol for good when the process makes its first icon, so none is made before a host
// runs: at login the panel often starts after the notifier. The icon is made once the status-notifier
// watcher appears (or an XEmbed tray, looked for every second); a status-notifier item registers again by
// itself with a watcher that restarts.
class QtTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);
    ~QtTrayIcon() override;

    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &toolTip) override;
    void setMenu(QMenu *menu) override;
    void show() override;
    bool hostAvailable() const override;

private:
    static bool watcherRuns();
    void watcherAppeared();
    // Makes the icon now where a host runs, else asks again in a second.
    void dockWhenHostRuns();
    void makeIcon();
    void popUpMenu();
    void applyPendingIcon();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QIcon m_image;
    QString m_toolTip;
    // Every change re-exports the icon's pixmaps to the panel: a burst of changes in one event-loop
    // pass sends only the last.
    std::optional<QIcon> m_pendingIcon;
    QPointer<QMenu> m_menu;
    bool m_shown = false;
    QDBusServiceWatcher m_watcher;
    std::optional<Scheduler::JobId> m_hostCheck;
};
