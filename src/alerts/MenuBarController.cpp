/*
 * Keeps the unread count and the recent messages, and shows them as a tray icon and its menu.
 * Changes mark the icon or the menu stale and schedule one shared publish, which rebuilds what is
 * stale, so a burst of messages costs few updates. The bounce and blink animations run as separate
 * scheduler jobs and redraw the icon directly. Opening the menu publishes at once, and clicks come
 * back through actions that carry a sender or a settings key as their data.
 */
#include "alerts/MenuBarController.h"

#include "alerts/TrayMenuStyle.h"
#include "alerts/TrayTile.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "common/RelativeAge.h"
#include "common/Text.h"
#include "platform/TraySymbolIcon.h"

#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;
using SettingsStore::Key;

namespace {

// A body of 80 graphemes stays whole; one of 81 becomes its first 79 plus the ellipsis, 80 in all.
constexpr qsizetype bodyLimit = 80;
constexpr qsizetype bodyCut = 79;
// The bounce grows the tile to its peak and shrinks it back, each way linearly in this time.
constexpr auto bounceHalf = 160ms;
constexpr auto bounceFrame = 20ms;
constexpr auto blinkInterval = 600ms;

QString bodyLine(const QString &body)
{
    if (Text::graphemeCount(body) > bodyLimit)
        return Text::graphemePrefix(body, bodyCut) + QStringLiteral("…");
    return body;
}

} // namespace

MenuBarController::MenuBarController(std::unique_ptr<TrayIcon> tray, QObject *parent)
    : QObject(parent)
    , m_tray(std::move(tray))
    , m_menuStyle(std::make_unique<TrayMenuStyle>())
    , m_menu(std::make_unique<QMenu>())
{
    // QWidget::setStyle() takes no ownership, so m_menuStyle must stay alive for as long as the
    // menu uses it.
    m_menu->setStyle(m_menuStyle.get());
    m_tray->setToolTip(QStringLiteral("Quillmote"));
    showIcon();
    buildMenu();
    // The switches show what the settings hold now, also when another window changed them.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBarController::menuAboutToShow);
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] { m_menuOpen = false; });
    // m_switchMenu is created by buildMenu(), so this connection has to come after that call.
    connect(m_switchMenu, &QMenu::aboutToShow, this, [this] {
        showSymbols(m_switchMenu);
        updateSwitches();
    });
    m_tray->setMenu(m_menu.get());
    updateMenu();
    m_tray->show();
}

// Pending attention jobs name this controller as their context, so they end with it.
MenuBarController::~MenuBarController() = default;

void MenuBarController::addMessage(const QString &sender, const QString &title, const QString &body)
{
    m_unread += 1;
    m_recents.prepend(RecentItem::make(sender, title, body));
    // Trimming drops the oldest entries but leaves m_unread alone, so the count can be higher than
    // the number of unread rows in the menu.
    while (m_recents.size() > maxRecents)
        m_recents.removeLast();
    m_lastSender = sender;
    markIconStale();
    // Resets the scale to rest before the scheduled publish draws the new count.
    startIconAttention();
    markMenuStale();
    Log::menubar().debug(QStringLiteral("menubar: add @%1 unread=%2").arg(sender).arg(m_unread));
}

void MenuBarController::markRead(const QString &sender)
{
    // New messages are prepended, so this finds the sender's newest unread one. One call marks one
    // message: with two unread from the same sender, the older stays unread and the count drops by
    // one.
    const auto item = std::find_if(m_recents.begin(), m_recents.end(), [&sender](const RecentItem &candidate) {
        return candidate.sender == sender && !candidate.read;
    });
    if (item == m_recents.end())
        return;
    item->read = true;
    if (m_unread >= 1) {
        m_unread -= 1;
        if (m_unread == 0)
            stopIconAttention();
    }
    markIconStale();
    markMenuStale();
    Log::menubar().debug(QStringLiteral("menubar: markRead @%1 unread=%2").arg(sender).arg(m_unread));
}

void MenuBarController::clearAll()
{
    // A bounce still under way is not cancelled here; with the count at zero its remaining frames
    // draw the generic symbol.
    m_unread = 0;
    m_recents.clear();
    m_lastSender.reset();
    stopIconAttention();
    markIconStale();
    markMenuStale();
    Log::menubar().info(QStringLiteral("menubar: clear (unread reset)"));
}

void MenuBarController::openApp()
{
    if (onOpenApp)
        onOpenApp();
}

void MenuBarController::openPreferences()
{
    if (onOpenPreferences)
        onOpenPreferences();
}

void MenuBarController::openRecent(const QAction *item)
{
    if (!item || item->data().typeId() != QMetaType::QString)
        return;
    const QString sender = item->data().toString();
    // The count is already lowered when the handler runs. The sender was copied out of the action
    // first, so later changes to the row do not affect it.
    markRead(sender);
    if (onOpenSender)
        onOpenSender(sender);
}

void MenuBarController::toggleQuietWhenFocused()
{
    SettingsStore::set(Key::quietWhenFocused, !SettingsStore::flag(Key::quietWhenFocused, false));
    markMenuStale();
}

void MenuBarController::toggleSetting(const QAction *item)
{
    if (!item || item->data().typeId() != QMetaType::QString)
        return;
    const std::optional<Key> key = SettingsStore::keyFromRawValue(item->data().toString());
    if (!key)
        return;
    SettingsStore::toggle(*key, SettingsStore::defaultValue(*key));
    markMenuStale();
}

void MenuBarController::quit()
{
    QCoreApplication::quit();
}

QMenu *MenuBarController::menu()
{
    // Gives the caller current rows without waiting for the scheduled publish, which then finds
    // the menu fresh and redraws just the icon if that is stale.
    updateMenuIfStale();
    return m_menu.get();
}

void MenuBarController::buildMenu()
{
    QAction *open = addAction(m_menu.get(), QStringLiteral("打开 Quillmote"), QStringLiteral("tray-window"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(open, &QAction::triggered, this, &MenuBarController::openApp);
    m_menu->addSeparator();

    m_header = addHeader(m_menu.get(), sectionHeader());
    m_emptyItem = addAction(m_menu.get(), QStringLiteral("暂无新消息"));
    m_emptyItem->setEnabled(false);
    // Message rows are inserted before this separator, which keeps them between the header and the
    // commands below.
    m_listEnd = m_menu->addSeparator();

    m_clear = addAction(m_menu.get(), QStringLiteral("清除全部"), QStringLiteral("tray-trash"));
    connect(m_clear, &QAction::triggered, this, &MenuBarController::clearAll);

    addSettingsSubmenu();

    QAction *preferences = addAction(m_menu.get(), QStringLiteral("偏好设置…"), QStringLiteral("tray-sliders"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(preferences, &QAction::triggered, this, &MenuBarController::openPreferences);
    m_menu->addSeparator();

    QAction *quitAction = addAction(m_menu.get(), QStringLiteral("退出 Quillmote"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &MenuBarController::quit);
}

void MenuBarController::markMenuStale()
{
    m_menuStale = true;
    schedulePublish();
}

void MenuBarController::markIconStale()
{
    m_iconStale = true;
    schedulePublish();
}

void MenuBarController::schedulePublish()
{
    // A pending job will pick up this change too, as publish() reads the state when it runs.
    if (m_publishJob)
        return;
    Scheduler &scheduler = Scheduler::main();
    Scheduler::Duration delay{0};
    // Publishes are spaced by publishInterval: if the last was 30 ms ago, this one waits the
    // interval less 30 ms, and not at all once the interval has passed. An open menu, or the first
    // publish, gets no delay.
    if (!m_menuOpen && m_lastPublish)
        delay = std::max(Scheduler::Duration{0}, *m_lastPublish + publishInterval - scheduler.now());
    m_publishJob = scheduler.schedule(
        delay,
        [this] {
            // Cleared before publish() so that it does not try to cancel the job that is running,
            // and so that changes made from here on can schedule a new one.
            m_publishJob.reset();
            publish();
        },
        this);
}

void MenuBarController::publish()
{
    // When the menu opens, this runs ahead of the pending job; cancelling it avoids a second
    // publish for the same changes.
    if (m_publishJob)
        Scheduler::main().cancel(*std::exchange(m_publishJob, std::nullopt));
    m_lastPublish = Scheduler::main().now();
    updateMenuIfStale();
    if (m_iconStale)
        showIcon();
}

void MenuBarController::menuAboutToShow()
{
    m_menuOpen = true;
    showSymbols(m_menu.get());
    // The ages and the switches are read again even when nothing else changed.
    m_menuStale = true;
    publish();
}

void MenuBarController::updateMenuIfStale()
{
    if (m_menuStale)
        updateMenu();
}

void MenuBarController::updateMenu()
{
    m_menuStale = false;
    m_header->setText(sectionHeader());
    updateRecentRows();
    m_clear->setEnabled(!m_recents.isEmpty() || m_unread > 0);
    updateSwitches();
}

void MenuBarController::updateRecentRows()
{
    // Rows that are no longer needed leave the menu but are kept for the next messages.
    const qsizetype wanted = m_recents.size();
    // The placeholder takes its position from the first row, so it must go in while that row is
    // still in the menu, before the loop below removes it.
    if (wanted == 0 && m_rowsShown > 0)
        m_menu->insertAction(m_rows.first(), m_emptyItem);
    else if (wanted > 0 && m_rowsShown == 0)
        m_menu->removeAction(m_emptyItem);
    // The first m_rowsShown entries of m_rows are the ones in the menu, in order. Going from 5
    // rows to 3 removes indexes 4 and 3, and both actions stay in m_rows for reuse.
    for (; m_rowsShown > wanted; --m_rowsShown)
        m_menu->removeAction(m_rows.at(m_rowsShown - 1));
    for (; m_rowsShown < wanted; ++m_rowsShown) {
        if (m_rows.size() == m_rowsShown)
            m_rows.append(makeRow());
        m_menu->insertAction(m_listEnd, m_rows.at(m_rowsShown));
    }

    // One "now" for all rows.
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < wanted; ++i) {
        const RecentItem &item = m_recents.at(i);
        const QString age = RelativeAge::format(item.at, now, QLocale());
        const QString title =
            (item.read ? QString() : QStringLiteral("● ")) + item.title + QStringLiteral("  ·  ") + age;
        QAction *row = m_rows.at(i);
        row->setText(TrayMenuStyle::rowText(title, bodyLine(item.body)));
        // openRecent() reads the sender from here. Rows are reused for different messages, so it
        // is set again on each update.
        row->setData(item.sender);
        row->setProperty(TrayMenuStyle::readProperty, item.read);
    }
}

void MenuBarController::updateSwitches()
{
    // setChecked() does not emit triggered(), so syncing the check marks cannot toggle the
    // settings.
    for (const Switch &entry : std::as_const(m_switches))
        entry.item->setChecked(SettingsStore::flag(entry.key, SettingsStore::defaultValue(entry.key)));
}

QAction *MenuBarController::addAction(QMenu *menu, const QString &text, const QString &symbol)
{
    QAction *action = menu->addAction(text);
    action->setShortcutVisibleInContextMenu(true);
    // The icon is made when the given menu is first about to show, not while the menu is built.
    if (!symbol.isEmpty())
        m_unshownSymbols.append(UnshownSymbol{menu, action, symbol});
    return action;
}

void MenuBarController::showSymbols(const QMenu *menu)
{
    // Setting the icon also removes the entry, so later openings of the same menu do not load it
    // again.
    m_unshownSymbols.removeIf([menu](const UnshownSymbol &symbol) {
        if (symbol.menu != menu)
            return false;
        symbol.item->setIcon(TraySymbolIcon::make(symbol.name));
        return true;
    });
}

QAction *MenuBarController::addHeader(QMenu *menu, const QString &text)
{
    // A plain disabled item: section titles are lost over dbusmenu and in most styles.
    QAction *header = addAction(menu, text);
    header->setEnabled(false);
    return header;
}

QAction *MenuBarController::makeRow()
{
    auto *row = new QAction(m_menu.get());
    row->setShortcutVisibleInContextMenu(true);
    connect(row, &QAction::triggered, this, [this, row] { openRecent(row); });
    return row;
}

void MenuBarController::addSettingsSubmenu()
{
    m_switchMenu = new QMenu(QStringLiteral("快捷开关"), m_menu.get());
    m_menu->addMenu(m_switchMenu);
    // Registered under the main menu, because the submenu's own entry is visible there before the
    // submenu is opened.
    m_unshownSymbols.append(UnshownSymbol{m_menu.get(), m_switchMenu->menuAction(), QStringLiteral("tray-gear")});

    addHeader(m_switchMenu, QStringLiteral("通知"));
    addSwitch(QStringLiteral("聚焦终端时安静"), QStringLiteral("tray-speaker-slash"), Key::quietWhenFocused, false);
    addSwitch(QStringLiteral("好友身份通知 + 头像"), QStringLiteral("tray-person-circle"), Key::commNotifications,
              true);
    addSwitch(QStringLiteral("紧迫度自适应"), QStringLiteral("tray-bolt"), Key::urgencyMapping, true);
    addHeader(m_switchMenu, QStringLiteral("权限与高级（默认关）"));
    addSwitch(QStringLiteral("按好友配专注打断"), QStringLiteral("tray-moon"), Key::focusFilter, true);
    addSwitch(QStringLiteral("敏感操作需 Touch ID"), QStringLiteral("tray-fingerprint"), Key::biometricGate, true);
}

void MenuBarController::addSwitch(const QString &text, const QString &symbol, Key key, bool storesItsKey)
{
    QAction *item = addAction(m_switchMenu, text, symbol);
    item->setCheckable(true);
    m_switches.append(Switch{item, key});
    // toggleSetting() finds its setting through the key stored as the action's data; the quiet
    // switch has a handler of its own and needs no data.
    if (storesItsKey) {
        item->setData(SettingsStore::rawValue(key));
        connect(item, &QAction::triggered, this, [this, item] { toggleSetting(item); });
    } else {
        connect(item, &QAction::triggered, this, &MenuBarController::toggleQuietWhenFocused);
    }
}

QString MenuBarController::sectionHeader() const
{
    if (m_unread < 1)
        return QStringLiteral("最近消息");
    // 99 is shown as "99" and 100 as "99+".
    const QString count = m_unread > 99 ? QStringLiteral("99+") : QString::number(m_unread);
    return QStringLiteral("最近消息 · ") + count + QStringLiteral(" 未读");
}

void MenuBarController::showIcon()
{
    m_iconStale = false;
    // The tile needs both an unread message and a sender for its letter; otherwise the generic
    // symbol is shown.
    if (m_unread >= 1 && m_lastSender) {
        const TrayTile tile{Text::firstGrapheme(*m_lastSender).toUpper(), m_unread, m_iconScale, m_iconOpacity};
        m_tray->setIcon(tile.icon());
        return;
    }
    // The generic symbol by its theme name where it is installed, so that panels can recolour it; its own
    // pixels in the text colour for trays that show them.
    m_tray->setIcon(TraySymbolIcon::themed(QStringLiteral("com.quillmote.Notifier-symbolic"),
                                           QStringLiteral("tray-bubbles-symbolic")));
}

void MenuBarController::startIconAttention()
{
    bounceIconOnce();
    // A blink already running keeps its beat when another message arrives, while the bounce starts
    // over.
    if (!m_blinkJob)
        m_blinkJob = Scheduler::main().schedule(
            0ms, [this] { blinkStep(); }, this);
}

void MenuBarController::stopIconAttention()
{
    if (m_blinkJob) {
        Scheduler::main().cancel(*m_blinkJob);
        m_blinkJob.reset();
    }
    // A blink may stop at its dim step, so full opacity is restored for the next tile. Nothing is
    // drawn here; callers mark the icon stale afterwards.
    m_iconOpacity = 1.0;
}

void MenuBarController::bounceIconOnce()
{
    // The bounce starts at rest, as the message's own change draws the icon; its later frames follow on
    // their beat. A message in every frame keeps the icon at rest, and the tray is sent only the changes.
    Scheduler &scheduler = Scheduler::main();
    if (m_bounceJob)
        scheduler.cancel(*m_bounceJob);
    m_bounceStart = scheduler.now();
    m_iconScale = 1.0;
    m_bounceJob = scheduler.schedule(
        bounceFrame, [this] { bounceStep(); }, this);
}

void MenuBarController::bounceStep()
{
    Scheduler &scheduler = Scheduler::main();
    // Progress comes from the clock and not from a count of frames, so late frames do not lengthen
    // the bounce.
    const auto elapsed = scheduler.now() - m_bounceStart;
    const auto left = 2 * bounceHalf - elapsed;
    if (left <= 0ms) {
        m_bounceJob.reset();
        m_iconScale = 1.0;
        showIcon();
        return;
    }
    // The nearer end sets the size: 80 ms in, and again at 240 ms, the tile is halfway to its
    // peak, which it reaches at 160 ms.
    const auto fromRest = std::min(elapsed, left);
    m_iconScale = 1.0 + (TrayTile::peakScale - 1.0) * qreal(fromRest.count()) / qreal(bounceHalf.count());
    showIcon();
    // The last wait is cut to the time left, so the tile returns to rest on time.
    m_bounceJob = scheduler.schedule(
        std::min(bounceFrame, left), [this] { bounceStep(); }, this);
}

void MenuBarController::blinkStep()
{
    // Alternates between 1.0 and 0.4, with 0.6 as a threshold between them. The first step, run at
    // once from full opacity, dims the icon.
    m_iconOpacity = m_iconOpacity > 0.6 ? 0.4 : 1.0;
    showIcon();
    m_blinkJob = Scheduler::main().schedule(
        blinkInterval, [this] { blinkStep(); }, this);
}
