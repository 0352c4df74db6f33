#pragma once

#include "app/SettingsStore.h"
#include "common/Scheduler.h"
#include "ipc/IPCContract.h"
#include "platform/TrayIcon.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class TrayMenuStyle;

// The tray item: the twelve most recent messages with the in-memory unread count, an icon that shows the
// last sender's tile with a badge and bounces and blinks while messages are unread, and the tray menu
// with its quick switches. The menu's items are made once. A change marks the menu and the icon stale;
// both are published together, at the next event-loop pass while the menu is open and at most every
// publishInterval while it is closed, so that steady traffic costs the desktop's tray a few updates a
// second, with the newest state always the last one sent. The menu is also brought up to date before it
// opens and when it is asked for; the bounce and the blink draw their frames on their own beat.
class MenuBarController final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRecents = 12;
    // The longest a closed menu and the icon lag behind the state.
    static constexpr Scheduler::Duration publishInterval{250};

    explicit MenuBarController(std::unique_ptr<TrayIcon> tray, QObject *parent = nullptr);
    // Whether the desktop shows the tray icon, and with it the menu.
    bool trayHostAvailable() const { return m_tray->hostAvailable(); }
    ~MenuBarController() override;

    std::function<void()> onOpenPreferences;
    std::function<void()> onOpenApp;
    std::function<void(const QString &sender)> onOpenSender;

    // `title` is the frame's title, or "@" + sender when it has none.
    void addMessage(const QString &sender, const QString &title, const QString &body);
    // Marks the newest unread item of `sender` read; nothing when it has none.
    void markRead(const QString &sender);
    void clearAll();

    // The menu's commands.
    void openApp();
    void openPreferences();
    // Marks read and opens the sender an item of the recent list stands for.
    void openRecent(const QAction *item);
    void toggleQuietWhenFocused();
    // Flips the setting whose storage key is the item's data; any other item does nothing.
    void toggleSetting(const QAction *item);
    void quit();

    qint64 unread() const { return m_unread; }
    // Newest first.
    const QList<RecentItem> &recents() const { return m_recents; }
    const std::optional<QString> &lastSender() const { return m_lastSender; }
    // The menu as the current state shows it.
    QMenu *menu();
    // The attention state the icon is drawn with.
    qreal iconOpacity() const { return m_iconOpacity; }
    qreal iconScale() const { return m_iconScale; }
    bool isBlinking() const { return m_blinkJob.has_value(); }

private:
    struct Switch {
        QAction *item;
        SettingsStore::Key key;
    };
    // An item's symbol, drawn (and, for a tray host, encoded) only once its menu first shows.
    struct UnshownSymbol {
        const QMenu *menu;
        QAction *item;
        QString name;
    };

    void buildMenu();
    void markMenuStale();
    void markIconStale();
    void schedulePublish();
    void publish();
    void menuAboutToShow();
    void showSymbols(const QMenu *menu);
    void updateMenuIfStale();
    void updateMenu();
    void updateRecentRows();
    void updateSwitches();
    QAction *addAction(QMenu *menu, const QString &text, const QString &symbol = {});
    QAction *addHeader(QMenu *menu, const QString &text);
    QAction *makeRow();
    void addSettingsSubmenu();
    void addSwitch(const QString &text, const QString &symbol, SettingsStore::Key key, bool storesItsKey);
    QString sectionHeader() const;
    void showIcon();
    void startIconAttention();
    void stopIconAttention();
    void bounceIconOnce();
    void bounceStep();
    void blinkStep();

    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<TrayMenuStyle> m_menuStyle;
    std::unique_ptr<QMenu> m_menu;
    // The items the menu keeps; recent rows and the empty-list item come and go before the
    // separator that ends the list.
    QAction *m_header = nullptr;
    QAction *m_emptyItem = nullptr;
    QAction *m_listEnd = nullptr;
    QAction *m_clear = nullptr;
    QMenu *m_switchMenu = nullptr;
    QList<Switch> m_switches;
    QList<UnshownSymbol> m_unshownSymbols;
    QList<QAction *> m_rows;
    qsizetype m_rowsShown = 0;
    bool m_menuStale = false;
    bool m_iconStale = false;
    bool m_menuOpen = false;
    std::optional<Scheduler::JobId> m_publishJob;
    std::optional<Scheduler::Duration> m_lastPublish;
    QList<RecentItem> m_recents;
    qint64 m_unread = 0;
    std::optional<Scheduler::JobId> m_blinkJob;
    std::optional<QString> m_lastSender;
    std::optional<Scheduler::JobId> m_bounceJob;
    Scheduler::Duration m_bounceStart{0};
    qreal m_iconOpacity = 1.0;
    qreal m_iconScale = 1.0;
};
