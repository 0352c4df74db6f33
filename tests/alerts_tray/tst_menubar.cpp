/*
 * Drives a MenuBarController through a FakeTrayIcon and checks what comes out: the menu's entries,
 * the icons sent to the tray, the log lines and the settings that the quick switches write.
 * makeController gives the fake to the controller and keeps a raw pointer to it, so a test can set
 * the controller's state beside what the tray has received. Asking the controller for menu()
 * brings a waiting menu update forward, while m_tray->menu shows the menu as last published, so
 * the tests of the update rate read the latter. Tests of icon timing create a ScopedVirtualTime
 * before the controller and move the clock by hand. init starts each test from an empty settings
 * store, so the defaults hold until a test writes something.
 */
#include "support/FakeTrayIcon.h"

#include "alerts/MenuBarController.h"
#include "alerts/TrayMenuStyle.h"
#include "alerts/TrayTile.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "platform/TraySymbolIcon.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/VirtualScheduler.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using SettingsStore::Key;

namespace {

// The menu's own entries from top to bottom, with each separator as "---", so that one comparison
// checks wording, order and grouping together. Entries of a submenu are not included.
QStringList texts(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return result;
}

// The message rows, newest first as the menu lists them. A row is told from the fixed entries by
// its data, which holds the sender as a string; a fixed entry of the main menu given string data
// would be counted here as a message.
QList<QAction *> rows(const QMenu *menu)
{
    QList<QAction *> result;
    for (QAction *action : menu->actions()) {
        if (action->data().typeId() == QMetaType::QString)
            result << action;
    }
    return result;
}

// The first entry with exactly this text, or null. The submenu is not searched, and a label with
// an unread count needs its full text to match.
QAction *find(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The quick-switch submenu, or null when the entry is missing or has no submenu.
QMenu *quickSwitches(const QMenu *menu)
{
    QAction *item = find(menu, QStringLiteral("快捷开关"));
    return item ? item->menu() : nullptr;
}

// The icon's centre shows the tile's dark green; the generic symbol leaves it clear or grey.
bool showsTile(const QIcon &icon)
{
    // The sample lies 6 px from the left at mid-height. A resting tile in a 40 px icon is 40 /
    // 1.18, about 34 px wide, so it starts about 3 px in and covers this point. The pixel must be
    // fully opaque, so a tile dimmed by the blink does not count: call settleIcon first when a
    // tile is expected.
    const QImage image = icon.pixmap(QSize(40, 40), 1.0).toImage();
    const QColor corner = image.pixelColor(6, 20);
    return corner.alpha() == 255 && corner.green() > corner.red() + 15 && corner.green() > corner.blue() + 8;
}

// Lets the tray's pending update go out and the attention come to rest: the bounce has ended and the
// blink is at full opacity, so the last icon the tray got shows the tile at rest.
void settleIcon(VirtualScheduler &time, const MenuBarController &controller)
{
    // This step has to come first. Right after addMessage the scale and opacity both still read
    // 1.0, because the bounce and blink begin with the scheduler's next run; the loop alone would
    // end at once with nothing sent.
    time.advance(MenuBarController::publishInterval);
    // Both values must be at rest at the same moment. After a single message the bounce ends at
    // 320 ms but the blink stays at 0.4 until 600 ms, so the loop stops at 600 ms. The clock is
    // virtual, so the wait costs no real time.
    while (controller.iconOpacity() != 1.0 || controller.iconScale() != 1.0)
        time.advance(10ms);
}

// Uses bounds and not one exact colour, since pixels at the edge of a shape are blended with what
// lies behind them.
bool isRed(const QColor &colour)
{
    return colour.red() > 200 && colour.green() < 110 && colour.blue() < 110;
}

} // namespace

// Qt Test uses one object for the whole run and calls the slots in the order declared here, with
// init and cleanup around each test function and each of its data rows. State left in a member
// would therefore carry over to the next test.
class MenuBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startsWithGenericIconAndEmptyMenu();
    void menuHoldsEveryEntryInOrder();
    void thirteenthMessageDropsOldest();
    void aboveNinetyNineShowsNinetyNinePlus();
    void markReadMarksNewestUnreadOfSender();
    void markReadWithoutUnreadChangesNothing();
    void clickingOlderItemMarksNewerUnread();
    void clearAllEmptiesAndDisablesClear();
    void rowShowsMarkTitleAgeAndBody();
    void bodyIsCutAtEightyOneCharacters_data();
    void bodyIsCutAtEightyOneCharacters();
    void emptyLastSenderGivesTileWithoutLetter();
    void quickSwitchWritesItsKey_data();
    void quickSwitchWritesItsKey();
    void foreignItemWritesNothing();
    void symbolsAreDrawnWhenTheirMenuFirstShows();
    void menuIsRebuiltBeforeShowing();
    void switchesAreReadAgainBeforeTheirMenuShows();
    void burstUpdatesTheMenuOncePerPass();
    void closedMenuAndIconGoOutOncePerQuarterSecond();
    void openMenuFollowsEveryPass();
    void steadyTrafficKeepsTheAttentionBeat();
    void symbolIsDrawnOncePerSize();
    void bounceGoesUpAndBack_data();
    void bounceGoesUpAndBack();
    void bounceAndBlinkFollowUnread();
    void screenshotOfOpenMenu();

private:
    std::unique_ptr<MenuBarController> makeController();
    // Not owned. It points at the tray inside the controller made last and is valid while that
    // controller lives.
    FakeTrayIcon *m_tray = nullptr;
};

void MenuBarTest::init()
{
    // The age in a message row is worded by locale, and the row test matches Chinese text, so the
    // language of the machine must not matter.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The file goes first and the store is reopened after it. In the other order the store would
    // read the previous test's values back in, and checks of defaults and of unwritten keys would
    // depend on the order of the tests.
    QFile::remove(UserDefaults::standard().fileName());
    UserDefaults::standard().reopen();
}

// The controller is a local of the test, so by now it and the tray it owned are gone and the
// pointer would dangle.
void MenuBarTest::cleanup()
{
    m_tray = nullptr;
}

std::unique_ptr<MenuBarController> MenuBarTest::makeController()
{
    auto tray = std::make_unique<FakeTrayIcon>();
    // The pointer has to be taken before the move, which leaves the unique_ptr null. From then on
    // the controller decides how long the tray lives. A second call in the same test would point
    // m_tray at the newer tray.
    m_tray = tray.get();
    return std::make_unique<MenuBarController>(std::move(tray));
}

void MenuBarTest::startsWithGenericIconAndEmptyMenu()
{
    const auto controller = makeController();
    QVERIFY(m_tray->shown);
    QCOMPARE(m_tray->menu.data(), controller->menu());
    QCOMPARE(m_tray->toolTip, QStringLiteral("Quillmote"));
    QVERIFY(!m_tray->icons.isEmpty());
    QVERIFY(!m_tray->icons.last().isNull());
    QVERIFY(!showsTile(m_tray->icons.last()));
    QCOMPARE(controller->unread(), 0);

    // A tray that shows the pixels (XEmbed) gets the symbol in the text colour, as a status-notifier host
    // tints it, not the theme file's pale grey.
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    const QImage symbol = m_tray->icons.last().pixmap(QSize(22, 22), 1.0).toImage();
    // Pixels at the symbol's edge are partly transparent and carry rounded colours, so the most
    // opaque pixel stands for the drawing colour. The search starts from alpha 0, so an empty
    // pixmap leaves it transparent and fails the alpha check below.
    QColor strongest(Qt::transparent);
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            if (symbol.pixelColor(x, y).alpha() > strongest.alpha())
                strongest = symbol.pixelColor(x, y);
        }
    }
    QVERIFY(strongest.alpha() > 200);
    // rgb() leaves the alpha out, so a symbol pixel that is slightly transparent still compares
    // equal.
    QCOMPARE(strongest.rgb(), text.rgb());
}

void MenuBarTest::menuHoldsEveryEntryInOrder()
{
    const auto controller = makeController();
    QMenu *menu = controller->menu();
    QCOMPARE(texts(menu),
             (QStringList{QStringLiteral("打开 Quillmote"), QStringLiteral("---"), QStringLiteral("最近消息"),
                          QStringLiteral("暂无新消息"), QStringLiteral("---"), QStringLiteral("清除全部"),
                          QStringLiteral("快捷开关"), QStringLiteral("偏好设置…"), QStringLiteral("---"),
                          QStringLiteral("退出 Quillmote")}));
    // The indexes follow the list just compared: 0 open, 2 heading, 3 placeholder, 5 clear, 6
    // quick switches, 7 preferences and 9 quit, with separators at 1, 4 and 8. A new entry shifts
    // the numbers below it.
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(actions[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(actions[9]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(actions[5]->shortcut().isEmpty());
    // The symbols are set when the menu is about to show. Emitting the signal by hand does that
    // without putting a window on the screen.
    Q_EMIT menu->aboutToShow();
    for (const int index : {0, 5, 6, 7})
        QVERIFY2(!actions[index]->icon().isNull(), qPrintable(actions[index]->text()));
    for (const int index : {2, 3, 9})
        QVERIFY2(actions[index]->icon().isNull(), qPrintable(actions[index]->text()));
    QVERIFY(actions[0]->isEnabled());
    QVERIFY(!actions[2]->isEnabled());
    QVERIFY(!actions[3]->isEnabled());
    QVERIFY(!actions[5]->isEnabled());

    QMenu *switches = quickSwitches(menu);
    QVERIFY(switches);
    QCOMPARE(texts(switches), (QStringList{QStringLiteral("通知"), QStringLiteral("聚焦终端时安静"),
                                           QStringLiteral("好友身份通知 + 头像"), QStringLiteral("紧迫度自适应"),
                                           QStringLiteral("权限与高级（默认关）"), QStringLiteral("按好友配专注打断"),
                                           QStringLiteral("敏感操作需 Touch ID")}));
    Q_EMIT switches->aboutToShow();
    const QList<QAction *> items = switches->actions();
    // These two are section headings among the switches: they can be neither chosen nor checked.
    for (const int index : {0, 4}) {
        QVERIFY(!items[index]->isEnabled());
        QVERIFY(!items[index]->isCheckable());
    }
    for (const int index : {1, 2, 3, 5, 6}) {
        QVERIFY(items[index]->isEnabled());
        QVERIFY(items[index]->isCheckable());
        QVERIFY(!items[index]->icon().isNull());
    }

    int opened = 0;
    int preferences = 0;
    controller->onOpenApp = [&opened] { ++opened; };
    controller->onOpenPreferences = [&preferences] { ++preferences; };
    find(menu, QStringLiteral("打开 Quillmote"))->trigger();
    find(menu, QStringLiteral("偏好设置…"))->trigger();
    QCOMPARE(opened, 1);
    QCOMPARE(preferences, 1);
}

// The list keeps the twelve newest messages, newest first, while the unread count is kept apart
// from it. After s0 to s12 the list runs from s12 to s1, and s0, though dropped, still counts
// towards the 13.
void MenuBarTest::thirteenthMessageDropsOldest()
{
    const auto controller = makeController();
    for (int i = 0; i < 13; ++i)
        controller->addMessage(QStringLiteral("s%1").arg(i), QStringLiteral("@s%1").arg(i), QStringLiteral("b"));
    QCOMPARE(controller->unread(), 13);
    QCOMPARE(controller->recents().size(), 12);
    QCOMPARE(controller->recents().first().sender, QStringLiteral("s12"));
    QCOMPARE(controller->recents().last().sender, QStringLiteral("s1"));
    QCOMPARE(controller->menu()->actions().at(2)->text(), QStringLiteral("最近消息 · 13 未读"));
    QCOMPARE(rows(controller->menu()).size(), 12);
    QVERIFY(find(controller->menu(), QStringLiteral("清除全部"))->isEnabled());
}

// Checks both sides of the limit: the 99th message still shows as "99", the 100th turns the label
// into "99+".
void MenuBarTest::aboveNinetyNineShowsNinetyNinePlus()
{
    ScopedVirtualTime time;
    const auto controller = makeController();
    for (int i = 0; i < 99; ++i)
        controller->addMessage(QStringLiteral("zoe"), QStringLiteral("@zoe"), QStringLiteral("b"));
    QCOMPARE(controller->menu()->actions().at(2)->text(), QStringLiteral("最近消息 · 99 未读"));
    controller->addMessage(QStringLiteral("zoe"), QStringLiteral("@zoe"), QStringLiteral("b"));
    QCOMPARE(controller->menu()->actions().at(2)->text(), QStringLiteral("最近消息 · 99+ 未读"));

    // The badge drawn in the tray is the widest one, 62 % of the tile, which rests with room for its bounce.
    settleIcon(*time, *controller);
    const QImage image = m_tray->icons.last().pixmap(QSize(100, 100), 1.0).toImage();
    // The tile rests at 100 / 1.18, about 84.7 px, which leaves a margin of about 7.6 px. The
    // scanned row lies 21 % down the tile, 7.6 + 17.8, which rounds to row 25.
    const qreal tile = 100 / TrayTile::peakScale;
    const int row = qRound((100 - tile) / 2 + 0.21 * tile);
    // Two scans from the outside inwards find the first and last red pixel. The expected width is
    // 0.62 × 84.7, about 52.5 px, so 51 to 54 pass. With no red pixel, left ends at 100 and right
    // stays at 99, which gives a width of 0 and fails.
    int left = 0;
    while (left < 100 && !isRed(image.pixelColor(left, row)))
        ++left;
    int right = 99;
    while (right > left && !isRed(image.pixelColor(right, row)))
        --right;
    QVERIFY2(qAbs((right + 1 - left) - 0.62 * tile) <= 2, qPrintable(QString::number(right + 1 - left)));
}

// One call marks one message, the newest unread one of that sender, and not the sender's whole
// backlog. The list is newest first: "second" at 0, bob's at 1, "first" at 2. Marking alice
// therefore reads index 0 alone and takes the count from 3 to 2.
void MenuBarTest::markReadMarksNewestUnreadOfSender()
{
    ScopedLogCapture capture;
    ScopedVirtualTime time;
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("first"));
    controller->addMessage(QStringLiteral("bob"), QStringLiteral("@bob"), QStringLiteral("hi"));
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("second"));
    QVERIFY(
        capture->contains(QStringLiteral("menubar"), LogLevel::Debug, QStringLiteral("menubar: add @alice unread=3")));

    controller->markRead(QStringLiteral("alice"));
    QCOMPARE(controller->unread(), 2);
    QVERIFY(controller->recents()[0].read);
    QVERIFY(!controller->recents()[1].read);
    QVERIFY(!controller->recents()[2].read);
    QVERIFY(capture->contains(QStringLiteral("menubar"), LogLevel::Debug,
                              QStringLiteral("menubar: markRead @alice unread=2")));
    // The list shows it at once, without waiting for the menu to open.
    QVERIFY(!TrayMenuStyle::shownText(rows(controller->menu())[0]->text()).startsWith(QStringLiteral("● ")));
    QVERIFY(TrayMenuStyle::shownText(rows(controller->menu())[2]->text()).startsWith(QStringLiteral("● ")));
    settleIcon(*time, *controller);
    // Two messages are still unread, so the tile and the blink both stay.
    QVERIFY(showsTile(m_tray->icons.last()));
    QVERIFY(controller->isBlinking());
}

void MenuBarTest::markReadWithoutUnreadChangesNothing()
{
    ScopedLogCapture capture;
    const auto controller = makeController();
    controller->markRead(QStringLiteral("alice"));
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("x"));
    controller->markRead(QStringLiteral("alice"));
    // The calls above did change something and may have logged it. Clearing the capture and noting
    // the icon count here means that only the two calls below are measured: one for a sender with
    // everything read, one for a sender who never wrote.
    capture->clear();
    const qsizetype iconUpdates = m_tray->icons.size();

    controller->markRead(QStringLiteral("alice"));
    controller->markRead(QStringLiteral("nobody"));
    QCOMPARE(controller->unread(), 0);
    QVERIFY(capture->messages(QStringLiteral("menubar")).isEmpty());
    QCOMPARE(m_tray->icons.size(), iconUpdates);
}

// A click stands for the sender, not for the clicked message: it opens the sender and marks that
// sender's newest unread message, whichever row was hit. Clicking "old" at index 2 therefore reads
// "new" at index 0.
void MenuBarTest::clickingOlderItemMarksNewerUnread()
{
    const auto controller = makeController();
    QStringList opened;
    controller->onOpenSender = [&opened](const QString &sender) { opened << sender; };
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("old"));
    controller->addMessage(QStringLiteral("bob"), QStringLiteral("@bob"), QStringLiteral("b"));
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("new"));

    rows(controller->menu())[2]->trigger();
    QCOMPARE(opened, QStringList{QStringLiteral("alice")});
    QVERIFY(controller->recents()[0].read);
    QVERIFY(!controller->recents()[2].read);
    QCOMPARE(controller->unread(), 2);

    // The second click on the older row finds "new" already read and marks "old", so the count
    // goes from 2 to 1. The third click finds nothing of alice's unread but still opens her, which
    // makes three opens, with bob's message left unread.
    rows(controller->menu())[2]->trigger();
    rows(controller->menu())[0]->trigger();
    QCOMPARE(opened.size(), 3);
    QCOMPARE(controller->unread(), 1);
    QVERIFY(controller->recents()[2].read);
}

void MenuBarTest::clearAllEmptiesAndDisablesClear()
{
    ScopedLogCapture capture;
    ScopedVirtualTime time;
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("x"));
    // The tile has to be in the tray first; otherwise the check for its absence after clearing
    // would prove nothing.
    settleIcon(*time, *controller);
    QVERIFY(showsTile(m_tray->icons.last()));

    find(controller->menu(), QStringLiteral("清除全部"))->trigger();
    QCOMPARE(controller->unread(), 0);
    QVERIFY(controller->recents().isEmpty());
    QVERIFY(!controller->lastSender());
    QVERIFY(!controller->isBlinking());
    // The blink stops at once, but the tray's icon may wait for the end of the current update
    // interval.
    time->advance(MenuBarController::publishInterval);
    QVERIFY(!showsTile(m_tray->icons.last()));
    QVERIFY(find(controller->menu(), QStringLiteral("暂无新消息")));
    QVERIFY(!find(controller->menu(), QStringLiteral("暂无新消息"))->isEnabled());
    QVERIFY(!find(controller->menu(), QStringLiteral("清除全部"))->isEnabled());
    QCOMPARE(controller->menu()->actions().at(2)->text(), QStringLiteral("最近消息"));
    QVERIFY(
        capture->contains(QStringLiteral("menubar"), LogLevel::Info, QStringLiteral("menubar: clear (unread reset)")));
}

void MenuBarTest::rowShowsMarkTitleAgeAndBody()
{
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("tom"), QStringLiteral("Tom & Jerry"), QStringLiteral("<b>hi</b>"));
    controller->addMessage(QStringLiteral("ann"), QStringLiteral("@ann"), QStringLiteral("second"));
    controller->addMessage(QStringLiteral("build_bot"), QStringLiteral("@build_bot"), QStringLiteral("a_b & c"));
    controller->markRead(QStringLiteral("ann"));

    // Newest first: build_bot, ann, tom. takeFirst below removes the first, so in the later checks
    // index 0 is ann, who was marked read, and index 1 is tom.
    QList<QAction *> list = rows(controller->menu());
    QCOMPARE(list.size(), 3);
    // Outside text shows as written: "&" and "_" are no mnemonic marks.
    QVERIFY(TrayMenuStyle::shownText(list.takeFirst()->text()).endsWith(QStringLiteral("\na_b & c")));
    // Ages read as the shared formatter gives them ("0秒后" for a message of this instant).
    const QRegularExpression unread(QStringLiteral("^● Tom & Jerry  ·  \\d+秒钟?[前后]\n<b>hi</b>$"));
    // shownText gives back the text as the user sees it. The pattern expects "<b>" literally, so
    // outside text must not be taken for markup, and the dot at the front marks an unread message.
    const QString unreadText = TrayMenuStyle::shownText(list[1]->text());
    QVERIFY2(unread.match(unreadText).hasMatch(), qPrintable(unreadText));
    const QRegularExpression read(QStringLiteral("^@ann  ·  \\d+秒钟?[前后]\nsecond$"));
    const QString readText = TrayMenuStyle::shownText(list[0]->text());
    QVERIFY2(read.match(readText).hasMatch(), qPrintable(readText));
    // The row carries the sender's plain name, not the title "@ann"; this is what a click passes
    // on as the sender.
    QCOMPARE(list[0]->data().toString(), QStringLiteral("ann"));
    QVERIFY(list[0]->shortcut().isEmpty());
}

void MenuBarTest::bodyIsCutAtEightyOneCharacters_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    const QString eighty(80, u'a');
    QTest::newRow("80 shown whole") << eighty << eighty;
    // A cut text is 80 characters long in all: 79 of the body and the ellipsis.
    QTest::newRow("81 cut to 79 + ellipsis") << QString(81, u'b') << QString(79, u'b') + QStringLiteral("…");
    // Characters are user-perceived: "e" with a combining accent counts once.
    QString accented;
    for (int i = 0; i < 80; ++i)
        accented += QStringLiteral("e\u0301");
    QTest::newRow("80 accented shown whole") << accented << accented;
    // Each accented letter is two UTF-16 units, so its first 79 characters are 158 units. A cut
    // that counted units would shorten even the 80-letter row above, which has 160 of them, and
    // could part a letter from its accent.
    QTest::newRow("81 accented cut") << accented + QStringLiteral("e\u0301")
                                     << accented.left(79 * 2) + QStringLiteral("…");
}

void MenuBarTest::bodyIsCutAtEightyOneCharacters()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("a"), QStringLiteral("@a"), body);
    const QString text = TrayMenuStyle::shownText(rows(controller->menu()).first()->text());
    // The first line holds the title and age; everything after the first line break is the body.
    QCOMPARE(text.section(u'\n', 1), shown);
}

void MenuBarTest::emptyLastSenderGivesTileWithoutLetter()
{
    // Counts bright green pixels in a 30 by 30 field where the initial is drawn in a 60 px icon.
    // The tile's own dark green stays below the bounds, as the count of 0 for a tile without a
    // letter confirms.
    const auto greenInitialPixels = [](const QIcon &icon) {
        const QImage image = icon.pixmap(QSize(60, 60), 1.0).toImage();
        int count = 0;
        for (int y = 15; y < 45; ++y) {
            for (int x = 10; x < 40; ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.green() > 150 && c.red() < 120 ? 1 : 0;
            }
        }
        return count;
    };
    ScopedVirtualTime time;
    const auto controller = makeController();
    controller->addMessage(QString(), QStringLiteral("@"), QStringLiteral("x"));
    // An empty sender is still a sender: the optional holds an empty string, whereas after
    // clearing the list it holds nothing. The tile is shown for the first case and not for the
    // second.
    QCOMPARE(controller->lastSender(), std::optional<QString>(QString()));
    settleIcon(*time, *controller);
    QVERIFY(showsTile(m_tray->icons.last()));
    QCOMPARE(greenInitialPixels(m_tray->icons.last()), 0);

    controller->addMessage(QStringLiteral("mia"), QStringLiteral("@mia"), QStringLiteral("x"));
    settleIcon(*time, *controller);
    QVERIFY(greenInitialPixels(m_tray->icons.last()) > 10);
}

// One row for each of the five checkable entries. The storage keys are written out as literals, so
// a changed raw value in SettingsStore fails here; users' saved settings depend on these strings.
void MenuBarTest::quickSwitchWritesItsKey_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("storageKey");
    QTest::addColumn<bool>("byDefault");
    QTest::newRow("quiet") << QStringLiteral("聚焦终端时安静") << QStringLiteral("quietWhenTerminalFocused") << false;
    QTest::newRow("comm") << QStringLiteral("好友身份通知 + 头像")
                          << QStringLiteral("quillmote.commNotificationsEnabled") << true;
    QTest::newRow("urgency") << QStringLiteral("紧迫度自适应") << QStringLiteral("quillmote.urgencyMappingEnabled")
                             << true;
    QTest::newRow("focus") << QStringLiteral("按好友配专注打断") << QStringLiteral("quillmote.focusFilterEnabled")
                           << false;
    QTest::newRow("gate") << QStringLiteral("敏感操作需 Touch ID") << QStringLiteral("quillmote.biometricGateEnabled")
                          << false;
}

// Starts with no key stored, so the check mark shows the default. The first trigger must store the
// opposite value under this key and no other, and the second must bring the value back. For the
// "comm" row that is true, then false, then true.
void MenuBarTest::quickSwitchWritesItsKey()
{
    QFETCH(QString, title);
    QFETCH(QString, storageKey);
    QFETCH(bool, byDefault);
    const auto controller = makeController();
    QAction *item = find(quickSwitches(controller->menu()), title);
    QVERIFY(item);
    QCOMPARE(item->isChecked(), byDefault);

    item->trigger();
    // The rebuilt menu's old items and submenu go once the trigger has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UserDefaults &defaults = UserDefaults::standard();
    QVERIFY(defaults.contains(storageKey));
    QCOMPARE(defaults.value(storageKey).toBool(), !byDefault);
    // With the store empty at the start, a key found here can only have been written by the
    // trigger, so a switch tied to a second setting would show.
    for (const Key other : SettingsStore::allKeys) {
        if (SettingsStore::rawValue(other) != storageKey)
            QVERIFY(!defaults.contains(SettingsStore::rawValue(other)));
    }
    // The written file is what another process reads.
    defaults.reopen();
    QCOMPARE(defaults.value(storageKey).toBool(), !byDefault);
    QCOMPARE(find(quickSwitches(controller->menu()), title)->isChecked(), !byDefault);

    find(quickSwitches(controller->menu()), title)->trigger();
    QCOMPARE(defaults.value(storageKey).toBool(), byDefault);
}

// toggleSetting takes the key from the action's data and must ignore what it does not know: no
// data, a key with the wrong capital letter, a number, or no action at all. openRecent likewise
// gets an action whose data is not a string.
void MenuBarTest::foreignItemWritesNothing()
{
    const auto controller = makeController();
    QAction other;
    controller->toggleSetting(&other);
    other.setData(QStringLiteral("quillmote.SoundEnabled"));
    controller->toggleSetting(&other);
    other.setData(42);
    controller->toggleSetting(&other);
    controller->toggleSetting(nullptr);
    controller->openRecent(&other);
    for (const Key key : SettingsStore::allKeys)
        QVERIFY(!UserDefaults::standard().contains(SettingsStore::rawValue(key)));

    // The sound has no switch in the menu, but its key is a setting all the same.
    other.setData(QStringLiteral("quillmote.soundEnabled"));
    controller->toggleSetting(&other);
    // The fallback passed here is true, so a result of false must come from the stored value: the
    // toggle started from the default of on and wrote off.
    QCOMPARE(SettingsStore::flag(Key::sound, true), false);
}

void MenuBarTest::symbolsAreDrawnWhenTheirMenuFirstShows()
{
    const auto controller = makeController();
    QMenu *menu = controller->menu();
    QMenu *switches = quickSwitches(menu);
    const auto withIcon = [](const QMenu *shown) {
        QStringList names;
        for (const QAction *action : shown->actions()) {
            if (!action->icon().isNull())
                names << action->text();
        }
        return names;
    };
    // A tray host is sent every item's symbol as a PNG image: none is drawn for a menu nobody opened.
    QVERIFY(withIcon(menu).isEmpty());
    QVERIFY(withIcon(switches).isEmpty());

    Q_EMIT menu->aboutToShow();
    QCOMPARE(withIcon(menu), (QStringList{QStringLiteral("打开 Quillmote"), QStringLiteral("清除全部"),
                                          QStringLiteral("快捷开关"), QStringLiteral("偏好设置…")}));
    // The submenu's symbols wait for its own signal; opening the main menu does not set them.
    QVERIFY(withIcon(switches).isEmpty());
    Q_EMIT switches->aboutToShow();
    // Five switches have symbols; the two headings have none.
    QCOMPARE(withIcon(switches).size(), 5);

    // Shown again, the menus keep the same symbols.
    const qint64 gear = find(menu, QStringLiteral("快捷开关"))->icon().cacheKey();
    Q_EMIT menu->aboutToShow();
    QCOMPARE(find(menu, QStringLiteral("快捷开关"))->icon().cacheKey(), gear);
}

void MenuBarTest::menuIsRebuiltBeforeShowing()
{
    const auto controller = makeController();
    QVERIFY(!find(quickSwitches(controller->menu()), QStringLiteral("按好友配专注打断"))->isChecked());
    // Written straight to the store, with no call to the controller, so the check mark can follow
    // only if the value is read again as the menu opens.
    SettingsStore::set(Key::focusFilter, true);
    Q_EMIT controller->menu()->aboutToShow();
    QVERIFY(find(quickSwitches(controller->menu()), QStringLiteral("按好友配专注打断"))->isChecked());
}

void MenuBarTest::switchesAreReadAgainBeforeTheirMenuShows()
{
    const auto controller = makeController();
    QMenu *switches = quickSwitches(controller->menu());
    QVERIFY(find(switches, QStringLiteral("好友身份通知 + 头像"))->isChecked());
    // The settings window wrote it; a panel may open the submenu without opening the menu again.
    SettingsStore::set(Key::commNotifications, false);
    Q_EMIT switches->aboutToShow();
    QVERIFY(!find(switches, QStringLiteral("好友身份通知 + 头像"))->isChecked());
}

// Messages only note that an update is due; the menu is changed once when the event loop next
// runs. Five hundred messages must therefore give one change of the heading. This test runs on
// real event-loop passes, without virtual time.
void MenuBarTest::burstUpdatesTheMenuOncePerPass()
{
    const auto controller = makeController();
    // A QPointer turns null if its object is deleted, so the later check shows that the submenu
    // was kept and not rebuilt.
    const QPointer<QMenu> switches = quickSwitches(controller->menu());
    // findChildren also goes into the submenu, so this count covers its switches as well. The
    // comparison further down would notice actions that are replaced but never deleted.
    const QList<QAction *> before = controller->menu()->findChildren<QAction *>();
    QAction *header = controller->menu()->actions().at(2);
    QSignalSpy headerChanges(header, &QAction::changed);

    for (int i = 0; i < 500; ++i)
        controller->addMessage(QStringLiteral("s%1").arg(i), QStringLiteral("@s%1").arg(i),
                               QStringLiteral("b%1").arg(i));
    QCOMPARE(headerChanges.size(), 0);
    QCoreApplication::processEvents();
    // processEvents alone does not carry out deleteLater when no event loop is running, so the
    // deletions are asked for by name. Otherwise actions already given up would still be counted
    // as children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(headerChanges.size(), 1);
    QCOMPARE(header->text(), QStringLiteral("最近消息 · 99+ 未读"));
    const QList<QAction *> list = rows(controller->menu());
    QCOMPARE(list.size(), 12);
    QVERIFY(TrayMenuStyle::shownText(list.first()->text()).endsWith(QStringLiteral("\nb499")));
    QVERIFY(TrayMenuStyle::shownText(list.last()->text()).endsWith(QStringLiteral("\nb488")));

    // The fixed items and the quick switches stay; only the twelve rows were added.
    QVERIFY(switches);
    QCOMPARE(quickSwitches(controller->menu()), switches.data());
    QCOMPARE(controller->menu()->findChildren<QAction *>().size(), before.size() + 12);
    for (int i = 0; i < 100; ++i)
        controller->addMessage(QStringLiteral("t"), QStringLiteral("@t"), QStringLiteral("c"));
    find(controller->menu(), QStringLiteral("清除全部"))->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The count is the same after 600 messages and a clear: the row actions neither pile up nor
    // add to the twelve.
    QCOMPARE(controller->menu()->findChildren<QAction *>().size(), before.size() + 12);
    QCOMPARE(texts(controller->menu()).at(3), QStringLiteral("暂无新消息"));
}

void MenuBarTest::closedMenuAndIconGoOutOncePerQuarterSecond()
{
    ScopedVirtualTime time;
    const auto controller = makeController();
    // What the tray exports, read without bringing it up to date.
    const QMenu *shown = m_tray->menu;
    // Held across the whole test, which works because the heading is a fixed entry whose text is
    // changed in place.
    QAction *header = shown->actions().at(2);
    const auto headerShows = [](qint64 unread) { return QStringLiteral("最近消息 · %1 未读").arg(unread); };
    // Time passes in event-loop passes: what is posted to the loop runs as well.
    const auto pass = [&time](std::chrono::milliseconds span) {
        // The clock moves first, so what falls due can post to the event loop, and then the loop
        // runs. A span of 0 ms runs just what is due now.
        time->advance(span);
        QCoreApplication::processEvents();
    };
    // A second without changes puts the controller well past its last update, so that the first
    // message is not held back.
    pass(1000ms);

    // A change after a quiet spell goes out at the next pass.
    controller->addMessage(QStringLiteral("user0"), QStringLiteral("@user0"), QStringLiteral("b0"));
    pass(0ms);
    QCOMPARE(header->text(), headerShows(1));
    QVERIFY(!m_tray->icons.isEmpty());
    // Counted after the first message's update, which starts the quarter second measured below.
    const qsizetype iconsSent = m_tray->icons.size();
    QSignalSpy headerChanges(header, &QAction::changed);

    // Changes within the quarter second that follows wait for its end and go out once, as the last left it.
    for (int i = 1; i < 25; ++i) {
        // These messages come 10 ms apart, closer than the bounce's 20 ms steps, so the bounce
        // starts over before it adds a frame and the icon count stands still between updates.
        pass(10ms);
        controller->addMessage(QStringLiteral("user%1").arg(i), QStringLiteral("@user%1").arg(i),
                               QStringLiteral("b%1").arg(i));
    }
    // The loop took 24 × 10 = 240 ms. This brings the time to 249 ms after the last update, 1 ms
    // short of the interval; the next pass reaches 250 ms and sends everything at once.
    pass(9ms);
    QCOMPARE(m_tray->icons.size(), iconsSent);
    QCOMPARE(headerChanges.size(), 0);
    QCOMPARE(header->text(), headerShows(1));
    pass(1ms);
    QCOMPARE(m_tray->icons.size(), iconsSent + 1);
    QCOMPARE(headerChanges.size(), 1);
    QCOMPARE(header->text(), headerShows(25));
    QVERIFY(TrayMenuStyle::shownText(rows(shown).first()->text()).endsWith(QStringLiteral("\nb24")));
    // The tile the tray should have now: the initial of the last sender, user24, and all 25
    // unread. Scale and opacity are taken from the controller, so the images can be compared pixel
    // by pixel even while the icon is moving.
    const TrayTile newest{QStringLiteral("U"), 25, controller->iconScale(), controller->iconOpacity()};
    QCOMPARE(m_tray->icons.last().pixmap(QSize(40, 40), 1.0).toImage(),
             newest.icon().pixmap(QSize(40, 40), 1.0).toImage());

    // A change soon after goes out a quarter second after the last update.
    pass(100ms);
    // The interval runs from the last update, not from this change: 100 ms have passed already, so
    // 149 ms more makes 249 and the update is due 1 ms later.
    controller->markRead(QStringLiteral("user24"));
    pass(149ms);
    QCOMPARE(header->text(), headerShows(25));
    pass(1ms);
    QCOMPARE(header->text(), headerShows(24));
    QVERIFY(!TrayMenuStyle::shownText(rows(shown).first()->text()).startsWith(QStringLiteral("● ")));

    // Asking for the menu brings it up to date at once.
    controller->markRead(QStringLiteral("user23"));
    // No time passes between marking and reading, so it is the call to menu() that applies the
    // waiting change.
    QCOMPARE(controller->menu()->actions().at(2)->text(), headerShows(23));
}

void MenuBarTest::openMenuFollowsEveryPass()
{
    ScopedVirtualTime time;
    const auto controller = makeController();
    QMenu *shown = m_tray->menu;
    const QAction *header = shown->actions().at(2);
    const auto headerShows = [](qint64 unread) { return QStringLiteral("最近消息 · %1 未读").arg(unread); };

    // From this signal until aboutToHide the controller treats the menu as open and drops the
    // quarter-second wait.
    Q_EMIT shown->aboutToShow();
    for (int i = 1; i <= 3; ++i) {
        time->advance(10ms);
        controller->addMessage(QStringLiteral("a"), QStringLiteral("@a"), QStringLiteral("b%1").arg(i));
        // Runs what is due without moving the clock. The messages are 10 ms apart, far less than
        // the interval, so each heading shown here went out without waiting.
        time->runDue();
        QCOMPARE(header->text(), headerShows(i));
        QVERIFY(TrayMenuStyle::shownText(rows(shown).first()->text()).endsWith(QStringLiteral("\nb%1").arg(i)));
    }

    // Closed again, it waits for the quarter second since its last update.
    Q_EMIT shown->aboutToHide();
    time->advance(10ms);
    controller->addMessage(QStringLiteral("a"), QStringLiteral("@a"), QStringLiteral("b4"));
    time->runDue();
    QCOMPARE(header->text(), headerShows(3));
    // The last update was 10 ms before this message, so it is due 240 ms after it; a whole
    // interval is more than enough.
    time->advance(MenuBarController::publishInterval);
    QCOMPARE(header->text(), headerShows(4));
}

// Messages that never pause must not hold up the blink, which has a beat of its own, nor flood the
// tray with icons.
void MenuBarTest::steadyTrafficKeepsTheAttentionBeat()
{
    ScopedVirtualTime time;
    const auto controller = makeController();
    QSignalSpy headerChanges(m_tray->menu->actions().at(2), &QAction::changed);
    const auto addOne = [&controller](int i) {
        controller->addMessage(QStringLiteral("s"), QStringLiteral("@s"), QStringLiteral("b%1").arg(i));
    };
    // A message every 10 ms; the blink started with the first and turns at every 600 ms.
    addOne(0);
    time->runDue();
    QCOMPARE(controller->iconOpacity(), 0.4);
    int sent = 1;
    // The first message came at 0 ms and 59 more follow at 10 ms steps, which ends at 590 ms.
    // Another 9 ms reaches 599 with the blink still low, and 1 ms more reaches its turn.
    for (; sent < 60; ++sent) {
        time->advance(10ms);
        addOne(sent);
    }
    QCOMPARE(time->now(), 590ms);
    time->advance(9ms);
    QCOMPARE(controller->iconOpacity(), 0.4);
    const qsizetype before = m_tray->icons.size();
    time->advance(1ms);
    // The blink's turn reaches the tray on its beat, between two updates of the state.
    QCOMPARE(controller->iconOpacity(), 1.0);
    // State updates fall on multiples of 250 ms, here 500 and 750, so the one icon added at 600 ms
    // is the blink's.
    QCOMPARE(m_tray->icons.size(), before + 1);
    QVERIFY(showsTile(m_tray->icons.last()));

    // A second of traffic: four updates of the state, and the blink's own frames.
    const qsizetype atSecondStart = m_tray->icons.size();
    headerChanges.clear();
    for (int i = 0; i < 100; ++i, ++sent) {
        addOne(sent);
        time->advance(10ms);
    }
    // This second runs from 600 to 1600 ms. State updates fall at 750, 1000, 1250 and 1500 and a
    // turn of the blink at 1200; the bound leaves room for one frame more.
    QVERIFY2(m_tray->icons.size() - atSecondStart <= 4 + 2, qPrintable(QString::number(m_tray->icons.size())));
    QVERIFY(headerChanges.size() <= 4);

    // Once the messages stop, the last one's bounce plays out in full.
    addOne(sent);
    time->advance(160ms);
    QCOMPARE(controller->iconScale(), TrayTile::peakScale);
    time->advance(160ms);
    QCOMPARE(controller->iconScale(), 1.0);
}

void MenuBarTest::symbolIsDrawnOncePerSize()
{
    // Equal cache keys mean shared data and not merely equal pixels, so they show that a second
    // request by the same name did not build a new icon.
    const QIcon icon = TraySymbolIcon::make(QStringLiteral("tray-gear"));
    QCOMPARE(TraySymbolIcon::make(QStringLiteral("tray-gear")).cacheKey(), icon.cacheKey());
    QVERIFY(TraySymbolIcon::make(QStringLiteral("tray-moon")).cacheKey() != icon.cacheKey());
    // The menus ask for the pixmap on every show and export: the same drawing comes back.
    const QImage first = icon.pixmap(QSize(22, 22), 1.0).toImage();
    QCOMPARE(icon.pixmap(QSize(22, 22), 1.0).toImage().cacheKey(), first.cacheKey());
    const QImage larger = icon.pixmap(QSize(32, 32), 1.0).toImage();
    QCOMPARE(larger.size(), QSize(32, 32));
    QVERIFY(larger.cacheKey() != first.cacheKey());
    // The disabled look is a drawing of its own and must not be served from the normal one at the
    // same size.
    QVERIFY(icon.pixmap(QSize(22, 22), 1.0, QIcon::Disabled).toImage().cacheKey() != first.cacheKey());
}

void MenuBarTest::bounceGoesUpAndBack_data()
{
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("starts at rest") << 0 << 1.0;
    QTest::newRow("halfway up") << 80 << 1.09;
    QTest::newRow("peak") << 160 << 1.18;
    QTest::newRow("halfway down") << 240 << 1.09;
    QTest::newRow("back at rest") << 320 << 1.0;
    QTest::newRow("stays at rest") << 1000 << 1.0;
}

// Checks the controller's scale at one moment and also that the frames on the way reached the
// tray: at least one icon plus one for every 20 ms of the bounce. At 160 ms that is 1 + 8 = 9, and
// from 320 ms on it stays at 17.
void MenuBarTest::bounceGoesUpAndBack()
{
    QFETCH(int, elapsedMs);
    QFETCH(qreal, scale);
    ScopedVirtualTime time;
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("x"));
    time->advance(std::chrono::milliseconds(elapsedMs));
    QVERIFY2(qAbs(controller->iconScale() - scale) < 1e-9, qPrintable(QString::number(controller->iconScale())));
    // The tray is given every step of the way.
    QVERIFY(m_tray->icons.size() >= 1 + qMin(elapsedMs, 320) / 20);
}

void MenuBarTest::bounceAndBlinkFollowUnread()
{
    ScopedVirtualTime time;
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("x"));
    // The message has set the blink going, but its first turn waits for the scheduler; runDue
    // below makes it without any time passing.
    QCOMPARE(controller->iconOpacity(), 1.0);
    QVERIFY(controller->isBlinking());

    time->runDue();
    QCOMPARE(controller->iconOpacity(), 0.4);
    time->advance(160ms);
    QCOMPARE(controller->iconScale(), 1.18);
    QCOMPARE(controller->iconOpacity(), 0.4);
    time->advance(160ms);
    QCOMPARE(controller->iconScale(), 1.0);
    // The blink's beat is 600 ms.
    time->advance(279ms);
    // Counted from the message, this is 160 + 160 + 279 = 599 ms, the last moment before the turn
    // at 600.
    QCOMPARE(controller->iconOpacity(), 0.4);
    time->advance(1ms);
    QCOMPARE(controller->iconOpacity(), 1.0);
    time->advance(600ms);
    QCOMPARE(controller->iconOpacity(), 0.4);

    // Every message bounces; the running blink keeps its beat.
    controller->addMessage(QStringLiteral("bob"), QStringLiteral("@bob"), QStringLiteral("x"));
    // Bob's message came at 1200 ms, just as the blink turned low. Its bounce peaks at 1360 ms,
    // and the blink turns again at 1800 ms as it would have done without the message.
    time->advance(160ms);
    QCOMPARE(controller->iconScale(), 1.18);
    QCOMPARE(controller->iconOpacity(), 0.4);
    time->advance(440ms);
    QCOMPARE(controller->iconOpacity(), 1.0);
    QCOMPARE(controller->iconScale(), 1.0);

    // The blink shows in what the tray draws.
    time->advance(600ms);
    const QImage dimmed = m_tray->icons.last().pixmap(QSize(20, 20), 1.0).toImage();
    QVERIFY(dimmed.pixelColor(10, 18).alpha() < 140);

    // Opening the menu does not stop it; marking one of two read does not either.
    Q_EMIT controller->menu()->aboutToShow();
    controller->markRead(QStringLiteral("alice"));
    QVERIFY(controller->isBlinking());
    controller->markRead(QStringLiteral("bob"));
    QVERIFY(!controller->isBlinking());
    // The opacity was 0.4 when the last message was read and no time has passed since, so the end
    // of the blink restores it at once and not at the next beat.
    QCOMPARE(controller->iconOpacity(), 1.0);
    // The menu is open: the tray is brought up to date at the next pass.
    time->runDue();
    QVERIFY(!showsTile(m_tray->icons.last()));
    const qsizetype updates = m_tray->icons.size();
    // Five seconds would hold eight turns of the blink. With no icon added, its timer must have
    // stopped with the last unread message.
    time->advance(5000ms);
    QCOMPARE(m_tray->icons.size(), updates);
    QCOMPARE(controller->iconOpacity(), 1.0);
}

void MenuBarTest::screenshotOfOpenMenu()
{
    const auto controller = makeController();
    controller->addMessage(QStringLiteral("alice"), QStringLiteral("@alice"),
                           QStringLiteral("部署完成：3 个服务已上线"));
    // At 82 characters this body is over the limit, so the picture shows a cut row beside the
    // short ones, along with markup and "&" in the next message.
    controller->addMessage(
        QStringLiteral("build-bot"), QStringLiteral("构建机器人"),
        QStringLiteral("CI 失败：tests/alerts_tray 有 2 个用例未通过，请查看日志后重试。这一行足够长，"
                       "会在第八十一个字符处被截断，以免菜单变得太宽而难以阅读和点击。"));
    controller->addMessage(QStringLiteral("bob_42"), QStringLiteral("@bob_42"),
                           QStringLiteral("<b>明天</b> & 下午三点见？"));
    // Leaves one read row among two unread, so that both forms are in the picture.
    controller->markRead(QStringLiteral("alice"));
    QMenu *menu = controller->menu();
    // popup returns at once, where exec would wait for the menu to close. The grab then waits
    // until the menu is really on the screen.
    menu->popup(QPoint(40, 40));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage image = menu->grab().toImage();
    QVERIFY(image.height() > 12 * 14);
    QVERIFY(image.save(TestSupport::artifactsDir() + QStringLiteral("/tray-menu.png")));
    menu->hide();
}

QTEST_MAIN(MenuBarTest)
#include "tst_menubar.moc"
