/*
 * Plays the part of a desktop panel towards a running notifier process and checks its tray item,
 * menu and icon. Setup starts a watcher, then the notifier, and reads the item's bus name, object
 * path and menu path, which the later tests use for their calls. Messages go in through a Unix
 * socket as lines of JSON; results come back as D-Bus properties, menu layouts, X windows and a
 * settings file. The tests share one notifier with its unread messages and settings, so they
 * depend on the order in which they are declared.
 */
#include "support/DbusMenuProbe.h"
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace DbusMenuProbe;

// Qt Test runs the private slots as tests, in the order declared here. The two counters are public
// slots because a private countIconUpdate() would be run as a test as well.
class TraySniTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void itemRegistersWithThemedSymbol();
    void layoutAfterAboutToShowHoldsEntries();
    void clickedQuickSwitchWritesSetting();
    void activateOpensTheSameMenu();
    void preferencesItemOpensSettingsWindow();
    void burstReachesThePanelAsFewUpdates();

public Q_SLOTS:
    // What a panel is told while messages stream in.
    void countIconUpdate() { ++m_iconUpdates; }
    // The parameter types are part of the string that SLOT() builds for the D-Bus connection, so
    // changing them here means changing the connect call in the burst test too. The values
    // themselves are not used.
    void countLayoutUpdate(uint, int) { ++m_layoutUpdates; }

private:
    // Hides DbusMenuProbe::layout() inside the class, so the function of the namespace has to be
    // called by its qualified name.
    MenuNode layout();
    QStringList pixmapSizes();

    QProcess m_watcher;
    NotifierProcess m_notifier;
    QString m_service;
    // The path used when the watcher lists an item by its service name alone; setup replaces it
    // when the entry carries a path.
    QString m_itemPath = QStringLiteral("/StatusNotifierItem");
    QString m_menuPath;
    TestSupport::UnixClient m_tool;
    // Both counters start to move when the burst test connects them, so updates caused by earlier
    // tests are not in them.
    int m_iconUpdates = 0;
    int m_layoutUpdates = 0;
};

void TraySniTest::initTestCase()
{
    // Installed in hicolor, the symbol goes to the panel by its name.
    const QString icons = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/icons/hicolor/symbolic/apps");
    // QFile::copy() does not overwrite, so setup fails here if the symbol is already in this data
    // directory. The copy comes before the notifier starts, so that the theme holds the symbol
    // when the tray item is made.
    QVERIFY(QDir().mkpath(icons));
    QVERIFY(QFile::copy(TestSupport::sourceDir() + QStringLiteral("/data/icons/com.quillmote.Notifier-symbolic.svg"),
                        icons + QStringLiteral("/com.quillmote.Notifier-symbolic.svg")));

    m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher.start(TestSupport::fixture(QStringLiteral("sni-watcher")), {});
    // The watcher must own its bus name before the notifier starts: this test covers a panel that
    // is already there at launch.
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherService).value());

    QVERIFY(m_notifier.start());
    QStringList items;
    // The macro evaluates its whole expression on each try, so the lambda called in place asks the
    // watcher again every time and leaves the last answer in items.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&items] {
            items = busProperty(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                                QStringLiteral("RegisteredStatusNotifierItems"))
                        .toStringList();
            return !items.isEmpty();
        }(),
        15000);
    // An entry is a service name, optionally followed by a path. ":1.7/StatusNotifierItem" gives
    // the service ":1.7" and the path "/StatusNotifierItem"; ":1.7" alone leaves the default path
    // in place.
    const QString item = items.first();
    m_service = item.section(u'/', 0, 0);
    if (item.contains(u'/'))
        m_itemPath = u'/' + item.section(u'/', 1);
    m_menuPath =
        busProperty(m_service, m_itemPath, itemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QVERIFY(!m_menuPath.isEmpty());
    const QString socket = m_notifier.socketPath();
    // A registered item does not prove that the socket already listens, so the connection is
    // retried for up to ten seconds.
    QVERIFY(QTest::qWaitFor([&] { return m_tool.connectTo(socket); }, 10000));
}

void TraySniTest::cleanupTestCase()
{
    // Taken down in the reverse order of setup: the client first, then the notifier, and the
    // watcher last.
    m_tool.close();
    m_notifier.stop();
    DesktopProbe::stop(&m_watcher);
}

MenuNode TraySniTest::layout()
{
    return DbusMenuProbe::layout(m_service, m_menuPath);
}

// The sizes of the item's IconPixmap, a(iiay).
QStringList TraySniTest::pixmapSizes()
{
    QStringList sizes;
    const QVariant value = busProperty(m_service, m_itemPath, itemInterface, QStringLiteral("IconPixmap"));
    // Being const, the argument picks the reading overloads of beginStructure() and
    // endStructure(); on a non-const one the same calls would start writing.
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // Four bytes for each pixel: a 22x22 entry counts when it brings 1936 bytes. An entry
        // whose data does not match its stated size is left out of the result.
        if (bytes.size() == width * height * 4)
            sizes << QStringLiteral("%1x%2").arg(width).arg(height);
    }
    argument.endArray();
    return sizes;
}

// Has to run before any message is sent: with messages unread the icon goes as pixels and IconName
// is empty.
void TraySniTest::itemRegistersWithThemedSymbol()
{
    QCOMPARE(busProperty(m_service, m_itemPath, itemInterface, QStringLiteral("IconName")).toString(),
             QStringLiteral("com.quillmote.Notifier-symbolic"));
    QCOMPARE(busProperty(m_service, m_itemPath, itemInterface, QStringLiteral("Status")).toString(),
             QStringLiteral("Active"));
}

// Sends three messages and walks the whole menu by index. The messages stay unread afterwards,
// which the later tests build on.
void TraySniTest::layoutAfterAboutToShowHoldsEntries()
{
    QVERIFY(m_tool.send(R"({"type":"notify","sender":"alice","title":"Alice","body":"first"})"
                        "\n"));
    // Sent without a title, so the menu falls back to the sender's name as "@build_bot". The body
    // holds "_" and "&", which toolkits read as mnemonic marks.
    QVERIFY(m_tool.send(R"({"type":"notify","sender":"build_bot","body":"CI: a_b & c"})"
                        "\n"));
    QVERIFY(m_tool.send(R"({"type":"notify","sender":"carol","title":"Carol","body":"third"})"
                        "\n"));

    MenuNode root;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            root = layout();
            // The size is checked before the index, since an early layout may have fewer than
            // three entries.
            return root.children.size() > 2 && root.children[2].label() == QStringLiteral("最近消息 · 3 未读");
        }(),
        10000);
    const QList<MenuNode> &entries = root.children;
    // Fixes the count first, so that the indexes up to 11 below are in range; QCOMPARE leaves the
    // function when it fails.
    QCOMPARE(entries.size(), 12);
    QCOMPARE(entries[0].label(), QStringLiteral("打开 Quillmote"));
    QVERIFY(entries[1].isSeparator());
    QVERIFY(!entries[2].enabled());
    // Newest first: the message sent last stands at index 3, the first one at index 5.
    const QStringList senders{QStringLiteral("Carol"), QStringLiteral("@build_bot"), QStringLiteral("Alice")};
    const QStringList bodies{QStringLiteral("third"), QStringLiteral("CI: a_b & c"), QStringLiteral("first")};
    for (int i = 0; i < 3; ++i) {
        const QString shown = hostText(entries[3 + i].label());
        // The start and the end of the label are compared; what stands between the dot separator
        // and the line break is left open.
        QVERIFY2(shown.startsWith(QStringLiteral("● ") + senders[i] + QStringLiteral("  ·  ")), qPrintable(shown));
        QVERIFY2(shown.endsWith(u'\n' + bodies[i]), qPrintable(shown));
        // No mnemonic a host would underline, also where the text has a "&" or a "_".
        const std::optional<QChar> mnemonic = hostMnemonic(entries[3 + i].label());
        // An invisible format character as mnemonic is accepted, since a host has nothing to
        // underline there.
        QVERIFY2(!mnemonic || mnemonic->category() == QChar::Other_Format, qPrintable(entries[3 + i].label()));
        QVERIFY(entries[3 + i].enabled());
    }
    QVERIFY(entries[6].isSeparator());
    QCOMPARE(entries[7].label(), QStringLiteral("清除全部"));
    QVERIFY(entries[7].enabled());
    QCOMPARE(entries[8].label(), QStringLiteral("快捷开关"));
    QCOMPARE(entries[8].properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    QCOMPARE(entries[9].label(), QStringLiteral("偏好设置…"));
    QVERIFY(entries[10].isSeparator());
    QCOMPARE(entries[11].label(), QStringLiteral("退出 Quillmote"));
    for (const int index : {0, 9, 11})
        QVERIFY(entries[index].properties.contains(QStringLiteral("shortcut")));
    for (const int index : {0, 7, 8, 9})
        QVERIFY(entries[index].properties.contains(QStringLiteral("icon-data")));

    QStringList switches;
    // 1 is on, 0 is off, and -1 stands for an entry without a toggle. The two entries with -1 are
    // the disabled ones checked below.
    QList<int> states;
    for (const MenuNode &node : entries[8].children) {
        switches << node.label();
        states << (node.properties.contains(QStringLiteral("toggle-type"))
                       ? node.properties.value(QStringLiteral("toggle-state")).toInt()
                       : -1);
    }
    QCOMPARE(switches, (QStringList{QStringLiteral("通知"), QStringLiteral("聚焦终端时安静"),
                                    QStringLiteral("好友身份通知 + 头像"), QStringLiteral("紧迫度自适应"),
                                    QStringLiteral("权限与高级（默认关）"), QStringLiteral("按好友配专注打断"),
                                    QStringLiteral("敏感操作需 Touch ID")}));
    QCOMPARE(states, (QList<int>{-1, 0, 1, 1, -1, 0, 0}));
    QVERIFY(!entries[8].children[0].enabled());
    QVERIFY(!entries[8].children[4].enabled());

    // With messages unread the icon is the painted tile, sent as pixels.
    QTRY_VERIFY(busProperty(m_service, m_itemPath, itemInterface, QStringLiteral("IconName")).toString().isEmpty() &&
                !pixmapSizes().isEmpty());
}

void TraySniTest::clickedQuickSwitchWritesSetting()
{
    const MenuNode root = layout();
    // Points into root, which therefore has to stay alive while the pointer is used.
    const MenuNode *urgency = find(root.children, QStringLiteral("紧迫度自适应"));
    QVERIFY(urgency);
    // The arguments of Event are the entry's id, the event's name, a variant and a timestamp. The
    // QDBusVariant wrapper makes the third one travel as a D-Bus variant; a bare 0 would go as an
    // integer and not match the signature.
    const QDBusMessage reply =
        call(m_service, m_menuPath, menuInterface, QStringLiteral("Event"),
             {urgency->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/quillmote/notifier.conf");
    // The reply does not say that the file is written, so the file is opened again on each try.
    // contains() is needed because a missing key also reads as false.
    QTRY_VERIFY([&file] {
        const QSettings stored(file, QSettings::IniFormat);
        return stored.contains(QStringLiteral("quillmote.urgencyMappingEnabled")) &&
               !stored.value(QStringLiteral("quillmote.urgencyMappingEnabled")).toBool();
    }());
    const QSettings stored(file, QSettings::IniFormat);
    // The click stores the clicked switch without writing the value of another one.
    QVERIFY(!stored.contains(QStringLiteral("quillmote.commNotificationsEnabled")));

    // Read again from the notifier: the same switch was 1 in the layout test and must now be 0.
    const MenuNode after = layout();
    QCOMPARE(
        find(after.children, QStringLiteral("紧迫度自适应"))->properties.value(QStringLiteral("toggle-state")).toInt(),
        0);
}

void TraySniTest::activateOpensTheSameMenu()
{
    // Taken before the call, so that windows already on screen, such as one showing a message, are
    // not mistaken for the menu.
    const QStringList before = DesktopProbe::visibleWindows();
    call(m_service, m_itemPath, itemInterface, QStringLiteral("Activate"), {200, 200});
    QStringList opened;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Cleared on each try, or a window that has gone since would stay in the list.
            opened.clear();
            for (const QString &window : DesktopProbe::visibleWindows()) {
                if (!before.contains(window))
                    opened << window;
            }
            return !opened.isEmpty();
        }(),
        10000);
    const QVariantMap frame = DesktopProbe::geometry(opened.first());
    QVERIFY(frame.value(QStringLiteral("HEIGHT")).toInt() > 150);
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    // Waits for the menu to close, so that it does not stay open over the next test.
    QTRY_VERIFY(!DesktopProbe::visibleWindows().contains(opened.first()));
}

void TraySniTest::preferencesItemOpensSettingsWindow()
{
    const MenuNode root = layout();
    const MenuNode *preferences = find(root.children, QStringLiteral("偏好设置…"));
    QVERIFY(preferences);
    call(m_service, m_menuPath, menuInterface, QStringLiteral("Event"),
         {preferences->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&windows] {
            // Found by its title, which has to match the text of the window, and limited to
            // visible windows.
            windows = DesktopProbe::run(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("Quillmote 偏好设置")});
            return !windows.isEmpty();
        }(),
        10000);
    const QVariantMap frame = DesktopProbe::geometry(windows.first());
    QCOMPARE(frame.value(QStringLiteral("WIDTH")).toInt(), 500);
    QCOMPARE(frame.value(QStringLiteral("HEIGHT")).toInt(), 430);
}

void TraySniTest::burstReachesThePanelAsFewUpdates()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Connected before the burst is sent, as signals that come earlier would not be counted.
    QVERIFY(
        bus.connect(m_service, m_itemPath, itemInterface, QStringLiteral("NewIcon"), this, SLOT(countIconUpdate())));
    QVERIFY(bus.connect(m_service, m_menuPath, menuInterface, QStringLiteral("LayoutUpdated"), this,
                        SLOT(countLayoutUpdate(uint, int))));
    constexpr int burst = 300;
    QByteArray frames;
    // arg() replaces both "%1" marks, so message 7 comes from "s7" with the body "burst 7".
    for (int i = 0; i < burst; ++i)
        frames += QStringLiteral(R"({"type":"notify","sender":"s%1","body":"burst %1"})").arg(i).toUtf8() + '\n';
    // One write carries all 300 lines, so the notifier gets them as close together as the socket
    // allows.
    QVERIFY(m_tool.send(frames));
    // Past the last bounce; the blink goes on at its own pace.
    QTest::qWait(1500);
    // Fewer than 100 signals for 300 messages, for the icon and for the menu alike. The wait above
    // runs the event loop, which delivers the signals to the counters.
    QVERIFY2(m_iconUpdates < burst / 3, qPrintable(QString::number(m_iconUpdates)));
    QVERIFY2(m_layoutUpdates < burst / 3, qPrintable(QString::number(m_layoutUpdates)));

    const MenuNode root = layout();
    QVERIFY(root.children.size() > 3);
    // The count is capped in the label: the 300 new messages alone are past 99. The newest message
    // still comes first, so nothing was dropped at the end of the burst.
    QCOMPARE(root.children[2].label(), QStringLiteral("最近消息 · 99+ 未读"));
    QVERIFY(hostText(root.children[3].label()).endsWith(QStringLiteral("\nburst 299")));
}

QTEST_MAIN(TraySniTest)
#include "tst_tray_sni.moc"
