/*
 * Drives the real settings window of the application and checks what it shows against what the
 * settings store holds. Tests of the window build their own PreferencesWindowController, reach its
 * widgets through the helpers row() and tabs(), then click, press keys or switch panes as a user
 * would. Rows do not follow the store live: they read it when their pane or the window shows, so
 * several tests leave a pane and come back before they look. UserDefaults::standard() is shared by
 * the whole process, so init() empties it before each test. The remaining tests cover the version
 * text, the application icon and the log command without a window.
 */
#include "support/FakeTrayIcon.h"

#include "alerts/MenuBarController.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "platform/ApplicationIcon.h"
#include "platform/UserDefaults.h"
#include "settings/AboutPane.h"
#include "settings/CommandRow.h"
#include "settings/PreferencesWindowController.h"
#include "settings/SettingToggle.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsView.h"
#include "settings/ToggleSwitch.h"
#include "support/LogCapture.h"
#include "support/TabStops.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using SettingsStore::Key;

// Test data columns hold their values by metatype, so this declares one for Key; the macro has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(SettingsStore::Key)

namespace {

// Searches the panes that are hidden as well, since findChildren() goes by parentage and not by
// visibility. A test that clicks a row must therefore bring its pane to the front first. The
// result is null when no row has the key.
SettingToggle *row(const QWidget *window, Key key)
{
    for (SettingToggle *toggle : window->findChildren<SettingToggle *>()) {
        if (toggle->key() == key)
            return toggle;
    }
    return nullptr;
}

// Needs a SettingsView somewhere below `window`, because the result of the lookup is used
// unchecked. The pane indexes used throughout are those of this widget: 0 is 通知, 1 is 隐私与安全 and 2
// is 关于.
QTabWidget *tabs(const QWidget *window)
{
    return window->findChild<SettingsView *>()->tabs();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row of that table.
class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void windowIsFixedAndTitled();
    void rowsShowTheirTextsAndDefaults_data();
    void rowsShowTheirTextsAndDefaults();
    void sectionsShowTheirHeaderAndFooter_data();
    void sectionsShowTheirHeaderAndFooter();
    void eachRowWritesItsKeyAtOnce_data();
    void eachRowWritesItsKeyAtOnce();
    void rowReloadsWhenPaneShowsAgain();
    void failedWriteShowsTheStoredValue();
    void menuSwitchIsSeenAfterPaneChange();
    void versionLineFallsBackPerString_data();
    void versionLineFallsBackPerString();
    void aboutPaneShowsNameVersionAndCommands();
    void applicationIconIsTheInstalledFile_data();
    void applicationIconIsTheInstalledFile();
    void logCommandIsValidJournalctl();
    void closingOnlyHidesAndKeepsFrame();
    void keysClose_data();
    void keysClose();
    void everyTabStopIsNamed_data();
    void everyTabStopIsNamed();
    void screenshots();
};

// Qt Test calls this before each test function and again before each row of a data table, so no
// row sees what an earlier one wrote.
void SettingsTest::init()
{
    // The file goes first and the store is reopened after it; the other way round the store could
    // pick up the old values again.
    QFile::remove(UserDefaults::standard().fileName());
    UserDefaults::standard().reopen();
}

// Checks the window before and after it is shown, because the size limits and flags are set at
// construction while the position only counts once it is on screen.
void SettingsTest::windowIsFixedAndTitled()
{
    PreferencesWindowController controller;
    QWidget *window = controller.window();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmote 偏好设置"));
    QCOMPARE(window->minimumSize(), QSize(500, 430));
    QCOMPARE(window->maximumSize(), QSize(500, 430));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);

    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Equal minimum and maximum sizes make QWidget clamp the request, so asking for 800 by 700 has
    // to leave 500 by 430.
    window->resize(800, 700);
    QCOMPARE(window->size(), QSize(500, 430));
    const QRect available = window->screen()->availableGeometry();
    // Only the horizontal centre is compared, and up to 2 pixels of difference pass.
    QVERIFY(qAbs(window->geometry().center().x() - available.center().x()) <= 2);

    QTabWidget *tabWidget = tabs(window);
    QCOMPARE(tabWidget->size(), QSize(500, 396));
    QCOMPARE(tabWidget->count(), 3);
    QCOMPARE(tabWidget->currentIndex(), 0);
    const QStringList labels{QStringLiteral("通知"), QStringLiteral("隐私与安全"), QStringLiteral("关于")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tabWidget->tabText(i), labels[i]);
        QVERIFY(!tabWidget->tabIcon(i).isNull());
    }
    // Every text is shown as written.
    for (const QLabel *label : window->findChildren<QLabel *>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
}

// One line per switch, with the pane it belongs to and the value it shows when nothing is stored.
// eachRowWritesItsKeyAtOnce runs on the same table, so a new line here is tested for writing too.
void SettingsTest::rowsShowTheirTextsAndDefaults_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("byDefault");
    QTest::addColumn<QString>("description");
    QTest::newRow("sound") << Key::sound << 0 << QStringLiteral("消息提示音") << true
                           << QStringLiteral("新消息到达时播放提示音（跟随系统音量与静音）。关闭则静默到达。");
    QTest::newRow("comm") << Key::commNotifications << 0 << QStringLiteral("好友身份通知 + 头像") << true
                          << QStringLiteral(
                                 "把横幅升级成通讯类通知：显示发送者头像与身份。能力缺失时自动降级为普通横幅。");
    QTest::newRow("quiet")
        << Key::quietWhenFocused << 0 << QStringLiteral("聚焦终端时安静") << false
        << QStringLiteral(
               "当前终端聚焦时只增加未读 + 轻微刘海脉冲，不弹横幅。默认关：消息不会出现在你恰好聚焦的终端里。");
    QTest::newRow("urgency")
        << Key::urgencyMapping << 0 << QStringLiteral("紧迫度自适应") << true
        << QStringLiteral(
               "依据终端聚焦等信号调节通知打断级别。关闭则始终为 .active（今天的行为），只影响紧迫度刻度，不改投递。");
    QTest::newRow("focus") << Key::focusFilter << 1 << QStringLiteral("按好友配专注打断") << false
                           << QStringLiteral(
                                  "为不同好友单独设置是否可在专注模式下打断你。一个配置入口，待真正需要时启用。");
    QTest::newRow("gate")
        << Key::biometricGate << 1 << QStringLiteral("敏感操作需 Touch ID") << false
        << QStringLiteral(
               "在敏感 / 不可逆动作（同意、未来的付款 / 下单）前要求 Touch ID。先确认、硬件门控——权限层的种子。");
}

void SettingsTest::rowsShowTheirTextsAndDefaults()
{
    QFETCH(Key, key);
    QFETCH(int, pane);
    QFETCH(QString, title);
    QFETCH(bool, byDefault);
    PreferencesWindowController controller;
    SettingToggle *toggle = row(controller.window(), key);
    QVERIFY(toggle);
    // row() finds the switch on whichever pane it sits, so its place is checked separately.
    QVERIFY(tabs(controller.window())->widget(pane)->isAncestorOf(toggle));
    QCOMPARE(toggle->title(), title);
    // QTEST compares with the named column of the current data row directly, which saves fetching
    // the description first.
    QTEST(toggle->description(), "description");
    QCOMPARE(toggle->isOn(), byDefault);
    // The switch itself carries no text, so a screen reader depends on the row's title and
    // description being passed on to it.
    QCOMPARE(toggle->toggle()->accessibleName(), title);
    QCOMPARE(toggle->toggle()->accessibleDescription(), toggle->description());
    // Showing the defaults writes nothing.
    controller.showWindow();
    // The row's pane is brought to the front so that its loading on show has run before the store
    // is checked for stray writes.
    tabs(controller.window())->setCurrentIndex(pane);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QVERIFY(!UserDefaults::standard().contains(SettingsStore::rawValue(key)));
}

// The pane 通知 has a footer only, so its list holds one text; 隐私与安全 has a header and a footer, so
// its list holds two.
void SettingsTest::sectionsShowTheirHeaderAndFooter_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QStringList>("captions"); // the header when there is one, then the footer
    QTest::newRow("notifications") << 0 << QStringList{QStringLiteral("Quillmote 消息如何提醒你。")};
    QTest::newRow("privacy") << 1
                             << QStringList{
                                    QStringLiteral("权限与高级"),
                                    QStringLiteral("默认关闭，按需开启。这些是统一权限 / 授权层的起点：今天是开关，"
                                                   "未来是按好友 / 按动作的授权策略。")};
}

void SettingsTest::sectionsShowTheirHeaderAndFooter()
{
    QFETCH(int, pane);
    PreferencesWindowController controller;
    const QList<SettingsSection *> sections =
        tabs(controller.window())->widget(pane)->findChildren<SettingsSection *>();
    QCOMPARE(sections.size(), 1);
    QStringList captions;
    // Direct children only: the labels inside the rows lie deeper and would otherwise mix with the
    // captions. Children come in the order they were added, which puts the header before the
    // footer.
    for (const QLabel *label : sections.first()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        captions.append(label->text());
    QTEST(captions, "captions");
}

void SettingsTest::eachRowWritesItsKeyAtOnce_data()
{
    rowsShowTheirTextsAndDefaults_data();
}

// Clicks a switch twice and follows the value into the store. For "sound", on by default, the
// first click must store false and the second must store true.
void SettingsTest::eachRowWritesItsKeyAtOnce()
{
    QFETCH(Key, key);
    QFETCH(int, pane);
    QFETCH(bool, byDefault);
    PreferencesWindowController controller;
    controller.showWindow();
    tabs(controller.window())->setCurrentIndex(pane);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));

    SettingToggle *toggle = row(controller.window(), key);
    QTest::mouseClick(toggle->toggle(), Qt::LeftButton);
    QCOMPARE(toggle->isOn(), !byDefault);
    UserDefaults &defaults = UserDefaults::standard();
    // Reopening makes the checks below read what reached the file and not what the store still had
    // in memory.
    defaults.reopen();
    QVERIFY(defaults.contains(SettingsStore::rawValue(key)));
    QCOMPARE(defaults.value(SettingsStore::rawValue(key)).toBool(), !byDefault);
    // A click may write its own key only; a row that also saved the defaults of other keys would
    // fail here.
    for (const Key other : SettingsStore::allKeys) {
        if (other != key)
            QVERIFY(!defaults.contains(SettingsStore::rawValue(other)));
    }
    QTest::mouseClick(toggle->toggle(), Qt::LeftButton);
    // The fallback is the opposite of the expected value. For "sound" the call is flag(key, false)
    // and must give true, which can only come from a stored value and not from a missing key.
    QCOMPARE(SettingsStore::flag(key, !byDefault), byDefault);
}

// Makes one write fail, then checks that the switch goes back to what is stored, that the failure
// is logged once, and that a later click works again.
void SettingsTest::failedWriteShowsTheStoredValue()
{
    PreferencesWindowController controller;
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    SettingToggle *sound = row(controller.window(), Key::sound);
    QVERIFY(sound->isOn());

    // Capturing starts before the click, so the error logged during the write is caught.
    ScopedLogCapture capture;
    {
        // The limit holds for this block only. It has to be gone before the second click below,
        // whose write must succeed.
        const TestSupport::ScopedFileSizeLimit fullDisk(1);
        QTest::mouseClick(sound->toggle(), Qt::LeftButton);
    }
    // The click asked for off, but nothing was stored, so the row falls back to its default, on.
    QVERIFY(sound->isOn());
    QVERIFY(!UserDefaults::standard().contains(SettingsStore::rawValue(Key::sound)));
    QVERIFY(capture->contains(QStringLiteral("lifecycle"), LogLevel::Error,
                              QStringLiteral("settings: cannot write ") + UserDefaults::standard().fileName() +
                                  QStringLiteral(" — the change is not kept")));
    // Counted before the next click, so the single entry is the one from the failed write.
    QCOMPARE(capture->entries().size(), 1);

    // The same click now turns the switch off and is stored: one failure does not block the row
    // afterwards.
    QTest::mouseClick(sound->toggle(), Qt::LeftButton);
    QVERIFY(!sound->isOn());
    QVERIFY(!SettingsStore::flag(Key::sound, true));
}

void SettingsTest::rowReloadsWhenPaneShowsAgain()
{
    PreferencesWindowController controller;
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    SettingToggle *sound = row(controller.window(), Key::sound);
    QVERIFY(sound->isOn());

    // Written past the window, as another part of the program would. The row still shows on right
    // after this, which proves that the later change comes from showing the pane again.
    SettingsStore::set(Key::sound, false);
    QVERIFY(sound->isOn());
    tabs(controller.window())->setCurrentIndex(2);
    tabs(controller.window())->setCurrentIndex(0);
    QVERIFY(!sound->isOn());
    QCOMPARE(SettingsStore::flag(Key::sound, true), false);

    // Hidden and shown again, the window reloads too.
    controller.window()->close();
    // Set while the window is hidden, so the new value can only reach the row through
    // showWindow().
    SettingsStore::set(Key::sound, true);
    controller.showWindow();
    QVERIFY(sound->isOn());
}

// The menu bar and the settings window change the same key through the store alone. The open pane
// keeps its old value until it is left and shown again.
void SettingsTest::menuSwitchIsSeenAfterPaneChange()
{
    MenuBarController menuBar(std::make_unique<FakeTrayIcon>());
    PreferencesWindowController controller;
    controller.showWindow();
    tabs(controller.window())->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    SettingToggle *focus = row(controller.window(), Key::focusFilter);
    QVERIFY(!focus->isOn());

    // The submenu and its entry are found by their visible text. A renamed submenu fails at the
    // check below; a renamed entry triggers nothing and fails at the last check of the test.
    QMenu *switches = nullptr;
    for (QAction *action : menuBar.menu()->actions()) {
        if (action->text() == QStringLiteral("快捷开关"))
            switches = action->menu();
    }
    QVERIFY(switches);
    for (QAction *action : switches->actions()) {
        if (action->text() == QStringLiteral("按好友配专注打断"))
            action->trigger();
    }
    QVERIFY(!focus->isOn());
    tabs(controller.window())->setCurrentIndex(0);
    tabs(controller.window())->setCurrentIndex(1);
    QVERIFY(focus->isOn());
}

// The two strings fall back independently: a missing version becomes 0.1.0 and a missing build
// becomes 1, so version 2.4.0 without a build reads "2.4.0 (1)".
void SettingsTest::versionLineFallsBackPerString_data()
{
    QTest::addColumn<std::optional<QString>>("shortVersion");
    QTest::addColumn<std::optional<QString>>("build");
    QTest::addColumn<QString>("line");
    // A value streamed into a row must have exactly the type of its column, so the empty case is a
    // typed variable and the strings below are wrapped in std::optional.
    const std::optional<QString> none;
    QTest::newRow("neither") << none << none << QStringLiteral("版本 0.1.0 (1)");
    QTest::newRow("no build") << std::optional<QString>(QStringLiteral("2.4.0")) << none
                              << QStringLiteral("版本 2.4.0 (1)");
    QTest::newRow("no version") << none << std::optional<QString>(QStringLiteral("37"))
                                << QStringLiteral("版本 0.1.0 (37)");
    QTest::newRow("both") << std::optional<QString>(QStringLiteral("1.2.3"))
                          << std::optional<QString>(QStringLiteral("9")) << QStringLiteral("版本 1.2.3 (9)");
}

void SettingsTest::versionLineFallsBackPerString()
{
    QFETCH(std::optional<QString>, shortVersion);
    QFETCH(std::optional<QString>, build);
    QFETCH(QString, line);
    QCOMPARE(AboutPane::versionLine(shortVersion, build), line);
}

void SettingsTest::aboutPaneShowsNameVersionAndCommands()
{
    // The project's version and build number as CMake gives them.
    QCOMPARE(AboutPane::versionLine(), QStringLiteral("版本 0.1.0 (1)"));

    PreferencesWindowController controller;
    QWidget *about = tabs(controller.window())->widget(2);
    // Made when the pane first shows: a window that opens on another pane pays nothing for it.
    QVERIFY(about->findChildren<CommandRow *>().isEmpty());
    // Checked before showWindow(), since selecting the pane in a visible window is what fills it.
    QVERIFY(about->findChildren<QLabel *>().isEmpty());
    controller.showWindow();
    tabs(controller.window())->setCurrentIndex(2);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));

    QStringList texts;
    for (const QLabel *label : about->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Quillmote Notifier")));
    QVERIFY(texts.contains(QStringLiteral("版本 0.1.0 (1)")));
    // Found by object name, as the pane has several labels.
    const QLabel *version = about->findChild<QLabel *>(QStringLiteral("versionLine"));
    QVERIFY(version->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QString description = about->findChild<QLabel *>(QStringLiteral("description"))->text();
    // Only the fixed end of the description is compared. What stands before it has to end in a
    // full-width comma.
    const QString rest =
        QStringLiteral("Quillmote 连接 Agent。把 CLI 收到的消息变成原生通知 + 刘海胶囊，并支持就地回复。");
    QVERIFY(description.endsWith(rest));
    QVERIFY(description.chopped(rest.size()).endsWith(QStringLiteral("，")));
    // More than four characters beyond the fixed end means at least five, of which the comma is
    // one, so at least four stand before the comma.
    QVERIFY(description.size() > rest.size() + 4);

    const QList<CommandRow *> commands = about->findChildren<CommandRow *>();
    QCOMPARE(commands.size(), 2);
    QCOMPARE(commands[0]->label(), QStringLiteral("在终端启动"));
    QCOMPARE(commands[0]->command(), QStringLiteral("quillmote"));
    QCOMPARE(commands[1]->label(), QStringLiteral("查看日志"));
    QCOMPARE(commands[1]->command(), AboutPane::logCommand);
    QCOMPARE(commands[1]->accessibleName(), QStringLiteral("查看日志：") + AboutPane::logCommand);
    // Both commands fit their two lines whole, so a copy gives the real command.
    QCOMPARE(commands[0]->shownCommand(), QStringLiteral("quillmote"));
    // command() is the full text and shownCommand() what the row displays; comparing both with the
    // constant catches a command that was shortened to fit.
    QCOMPARE(commands[1]->shownCommand(), AboutPane::logCommand);
}

void SettingsTest::applicationIconIsTheInstalledFile_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed in hicolor") << true;
    QTest::newRow("not installed: the built-in copy") << false;
}

// Points the data directories at a temporary folder and looks at the colour that comes out: a
// plain red square stands for the installed icon, so a red centre pixel tells it from the built-in
// copy.
void SettingsTest::applicationIconIsTheInstalledFile()
{
    QFETCH(bool, installed);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    if (installed) {
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("icons/hicolor/scalable/apps")));
        // The file object ends with this block, which closes it and flushes the drawing to disk
        // before the icon is looked up.
        QFile svg(data.filePath(QStringLiteral("icons/hicolor/scalable/apps/com.quillmote.Notifier.svg")));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                  R"(<rect width="16" height="16" fill="#ff0000"/></svg>)");
    }
    // Both settings belong to the whole process. They are put back before the next check, because
    // a failing check returns at once and would leave them changed for the tests that follow.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QStringList themePaths = QIcon::themeSearchPaths();
    qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    // No icon theme is reachable: the installed icon is found as a file, without the theme lookup.
    QIcon::setThemeSearchPaths({});
    // Drawn to an image while the paths still point at the temporary folder, as an icon may read
    // its file only when a pixmap is asked for.
    const QImage shown = ApplicationIcon::icon().pixmap(QSize(16, 16), 1.0).toImage();
    QIcon::setThemeSearchPaths(themePaths);
    qputenv("XDG_DATA_DIRS", dataDirs);

    const QImage bundled = QIcon(QLatin1String(ApplicationIcon::bundledPath)).pixmap(QSize(16, 16), 1.0).toImage();
    QVERIFY(!bundled.isNull());
    // Checks both cases at once: the centre must be red with the file installed and must not be
    // red without it.
    QCOMPARE(shown.pixelColor(8, 8) == QColor(0xff, 0, 0), installed);
    // Images in different pixel formats do not compare equal, so both are converted to the same
    // one.
    if (!installed)
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), bundled.convertToFormat(QImage::Format_ARGB32));
}

// Splits the command shown to the user as a shell would, compares its arguments, then runs it for
// real. Without journalctl on the machine the test is skipped.
void SettingsTest::logCommandIsValidJournalctl()
{
    const QString journalctl = QStandardPaths::findExecutable(QStringLiteral("journalctl"));
    if (journalctl.isEmpty())
        QSKIP("journalctl is not installed");
    // splitCommand() honours quotes, which keeps "1 hour ago" together as a single argument.
    QStringList arguments = QProcess::splitCommand(AboutPane::logCommand);
    QCOMPARE(arguments.takeFirst(), QStringLiteral("journalctl"));
    QCOMPARE(arguments, (QStringList{QStringLiteral("QUILLMOTE_SUBSYSTEM=com.quillmote.notifier"), QStringLiteral("-p"),
                                     QStringLiteral("info"), QStringLiteral("--since"), QStringLiteral("1 hour ago")}));
    QProcess process;
    // The two extra options keep a pager from waiting for input and hide notices; they are not
    // part of the command shown to the user.
    process.start(journalctl, arguments << QStringLiteral("--no-pager") << QStringLiteral("--quiet"));
    QVERIFY(process.waitForFinished(20000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    // A malformed time is refused, so the exit code above says the syntax holds.
    QProcess broken;
    broken.start(journalctl, {QStringLiteral("--since"), QStringLiteral("1 hour agox"), QStringLiteral("--no-pager")});
    QVERIFY(broken.waitForFinished(20000));
    QVERIFY(broken.exitCode() != 0);
}

// Closing must hide the window without destroying it: the second showWindow() brings back the same
// object, still on pane 1.
void SettingsTest::closingOnlyHidesAndKeepsFrame()
{
    PreferencesWindowController controller;
    QWidget *window = controller.window();
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    tabs(window)->setCurrentIndex(1);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    // The frame is stored on closing, before the controller is destroyed.
    QVERIFY(UserDefaults::standard().contains(QStringLiteral("QuillmotePreferencesWindow/geometry")));

    controller.showWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(controller.window(), window);
    QCOMPARE(tabs(window)->currentIndex(), 1);
}

// Key and modifiers are converted explicitly because each value must match the type of its column.
void SettingsTest::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
}

// As the window manager's close does: the window hides and keeps its frame.
void SettingsTest::keysClose()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    PreferencesWindowController controller;
    QWidget *window = controller.window();
    controller.showWindow();
    // Waits for an active window, not merely an exposed one, since keyboard focus exists only in
    // the active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && window->isAncestorOf(focus));
    // Sent to the focused widget inside the window, where a real key press arrives, so the test
    // also fails if that widget swallows the key.
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    QVERIFY(!window->isVisible());
    QVERIFY(UserDefaults::standard().contains(QStringLiteral("QuillmotePreferencesWindow/geometry")));
}

// The first two counts equal the switches that the table of rows lists for each pane, four and
// two; the last equals the two command rows of 关于.
void SettingsTest::everyTabStopIsNamed_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("stops"); // besides the tab bar
    QTest::newRow("通知") << 0 << 4;
    QTest::newRow("隐私与安全") << 1 << 2;
    QTest::newRow("关于") << 2 << 2;
}

// Tab goes from the tab bar through the pane's controls and back, each named for a screen reader;
// the scrolling pane around them is no stop of its own.
void SettingsTest::everyTabStopIsNamed()
{
    QFETCH(int, pane);
    QFETCH(int, stops);
    PreferencesWindowController controller;
    QWidget *window = controller.window();
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    tabs(window)->setCurrentIndex(pane);
    // The walk starts from the tab bar, which makes it the one stop added to `stops`: on 通知 the
    // list must hold 1 + 4 = 5 widgets.
    tabs(window)->tabBar()->setFocus(Qt::TabFocusReason);
    const QList<QWidget *> walked = TabStops::walk();
    QVERIFY2(walked.size() == 1 + stops, qPrintable(TabStops::describe(walked)));
    QCOMPARE(QApplication::focusWidget(), walked.first()); // round again
    for (QWidget *stop : walked) {
        QVERIFY2(!TabStops::accessibleName(stop).isEmpty() && !qobject_cast<QScrollArea *>(stop),
                 qPrintable(TabStops::describe(walked)));
        // Each stop is the tab bar or lies in the current pane, so Tab never reaches a control of
        // a hidden one.
        QVERIFY(tabs(window)->tabBar() == stop || tabs(window)->currentWidget()->isAncestorOf(stop));
    }
}

// Saves a picture of each pane to the artifacts folder and checks only its size, not its content.
void SettingsTest::screenshots()
{
    PreferencesWindowController controller;
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    const QStringList names{QStringLiteral("settings-notifications"), QStringLiteral("settings-privacy"),
                            QStringLiteral("settings-about")};
    for (int i = 0; i < 3; ++i) {
        tabs(controller.window())->setCurrentIndex(i);
        // Lets the pending layout and paint events of the newly chosen pane run before it is
        // grabbed.
        QCoreApplication::processEvents();
        const QImage image = controller.window()->grab().toImage();
        // A grab is measured in device pixels: at a ratio of 2 it is 1000 by 860, which divides
        // back to 500 by 430.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(500, 430));
        QVERIFY(image.save(TestSupport::artifactsDir() + u'/' + names[i] + QStringLiteral(".png")));
    }
}

// Widgets need a full QApplication, which this macro creates. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
