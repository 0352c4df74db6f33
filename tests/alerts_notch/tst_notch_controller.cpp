// The capsule's controller and actions on fake screens, sound, clipboard and panel, in virtual time.
#include "alerts/NotchController.h"
#include "alerts/NotchOverlayView.h"
#include "app/SettingsStore.h"
#include "ipc/IPCContract.h"
#include "platform/UserDefaults.h"
#include "support/FakeClipboard.h"
#include "support/FakeEventSound.h"
#include "support/FakeFloatingPanel.h"
#include "support/FakeScreens.h"
#include "support/ScopedReducedMotion.h"
#include "support/VirtualScheduler.h"

#include <QApplication>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;
using Duration = Scheduler::Duration;

// Qt Test keeps each table value in a QVariant, so a column type has to be known to the metatype
// system. Declaring ScreenInfo also covers the QList<ScreenInfo> columns, because Qt derives list
// types from their element.
Q_DECLARE_METATYPE(ScreenInfo)
Q_DECLARE_METATYPE(NotchAnimation)
Q_DECLARE_METATYPE(NotchAction::Kind)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

// Builds an incoming message with the fields these tests vary. Leaving out `msgId` gives a message
// without an id, which the log shows as `<no-id>`; leaving out `codeText` gives one without code.
// The default body has 5 characters, a count that the fill log lines repeat.
NotifyFrame frame(const QString &sender, std::optional<QString> msgId = {}, QString body = QStringLiteral("hello"),
                  std::optional<QString> codeText = {})
{
    NotifyFrame f;
    f.type = QStringLiteral("notify");
    f.sender = sender;
    f.body = std::move(body);
    f.msgId = std::move(msgId);
    f.codeText = std::move(codeText);
    return f;
}

// A controller on fakes, with everything it reports recorded. Its root view is dropped at once, so the
// content sizes are the ones a test reports, unless `keepView` is set before the first show.
struct Fixture {
    // Declared first, so virtual time is in place before the controller exists and stays until
    // after it is destroyed. Members go in reverse order, and `notch` is the last one.
    ScopedVirtualTime time;
    // Fixes the setting to off, so the expected animations do not depend on the machine. A test
    // may still change it before the first arrival.
    ScopedReducedMotion motion{false};
    // These pointers are borrowed. The controller receives the owning pointers with its platform,
    // so none of them may be used after `notch` is reset.
    FakeScreens *screens = nullptr;
    FakeEventSound *sound = nullptr;
    FakeClipboard *clipboard = nullptr;
    // Null until the controller asks for a panel at its first show. A test in which nothing shows
    // checks `panelsBuilt` instead of reading this.
    FakeFloatingPanel *panel = nullptr;
    int panelsBuilt = 0;
    // Log lines and callback calls, in the order they happened.
    QStringList events;
    // What the controller handed over for sending, recorded whether or not the delivery then
    // succeeds.
    QList<ReplyFrame> replies;
    QList<FillFrame> fills;
    // The result given to the controller when results are not held: true means that a client took
    // the reply or fill.
    bool deliver = true;
    // When set, results wait in `heldResults` instead of coming back at once, as a write would.
    bool holdResults = false;
    // Oldest first, so `takeFirst` answers the earliest send that is still waiting.
    QList<DeliveryHandler> heldResults;

    // Shared end of `onReply` and `onFill`. Without holding, the handler runs before the callback
    // returns, so the controller gets the result while still inside its own send, and a test can
    // check the feedback right after `act`.
    void answer(DeliveryHandler done)
    {
        if (holdResults)
            heldResults << std::move(done);
        else
            done(deliver);
    }
    // Read when the panel is made, not in the constructor, so setting it after building the
    // fixture still works if no message has arrived yet.
    bool keepView = false;
    // Owns the controller's root view when `keepView` is set and is null otherwise.
    std::unique_ptr<NotchOverlayView> view;
    // Declared last so that it is destroyed first, while the lists and flags its callbacks write
    // to are still alive.
    std::unique_ptr<NotchController> notch;

    // Wires the fakes into a platform, then hooks up the callbacks. Each lambda captures `this`,
    // so a fixture has to stay where it was built.
    explicit Fixture(QList<ScreenInfo> attached = {FakeScreens::desktop()})
    {
        // For each fake the raw pointer is taken before the move, since the owning pointer is null
        // afterwards.
        NotchController::Platform platform;
        auto fakeScreens = std::make_unique<FakeScreens>(std::move(attached));
        screens = fakeScreens.get();
        platform.screens = std::move(fakeScreens);
        auto fakeSound = std::make_unique<FakeEventSound>();
        sound = fakeSound.get();
        platform.sound = std::move(fakeSound);
        auto fakeClipboard = std::make_unique<FakeClipboard>();
        clipboard = fakeClipboard.get();
        platform.clipboard = std::move(fakeClipboard);
        // Stands in for the real panel factory. The fixture takes ownership of the content widget,
        // and the cast relies on the controller passing its NotchOverlayView here. Destroying the
        // view at once keeps real layout sizes out of the recorded geometries.
        platform.makePanel = [this](QWidget *content, ShapedContent *) {
            view.reset(static_cast<NotchOverlayView *>(content));
            if (!keepView)
                view.reset();
            // Counted per call, so a test can tell that one panel is reused for later messages.
            ++panelsBuilt;
            auto made = std::make_unique<FakeFloatingPanel>();
            panel = made.get();
            return made;
        };
        notch = std::make_unique<NotchController>(std::move(platform));
        notch->onLog = [this](const QString &line) { events << line; };
        notch->onReply = [this](const ReplyFrame &reply, DeliveryHandler done) {
            replies << reply;
            answer(std::move(done));
        };
        notch->onFill = [this](const FillFrame &fill, DeliveryHandler done) {
            fills << fill;
            answer(std::move(done));
        };
        notch->onOpenApp = [this](const QString &sender) { events << QStringLiteral("onOpenApp ") + sender; };
    }

    NotchViewModel &model() { return notch->model(); }
    // Reads the state from the model, which is what a view would draw from.
    NotchState state() { return model().state(); }
    // Empty both when there is no item and when the item has no id, so tests that tell messages
    // apart give them ids. The item can outlast its time on screen: a hidden capsule may still
    // report the last message.
    QString shownId() { return model().item() ? model().item()->msgId.value_or(QString()) : QString(); }
    void arrive(const NotifyFrame &f, int unread = 1, bool pulse = false) { notch->present(f, unread, pulse); }
    // Enters through the model's callback and not through a controller method, so the wiring
    // between the two is tested as well. A plain `Kind` converts to an action; a reply needs
    // `submitReply` because it carries text.
    void act(const NotchAction &action) { model().onAction(action); }
    // Simulates the pointer entering or leaving, without any real pointer position.
    void hover(bool inside) { model().onHoverChange(inside); }
    // Runs the timers that fall due within `by` on the virtual clock; no real time passes.
    void advance(Duration by) { time->advance(by); }

    // True when the capsule is still on screen just before `delay` from now and gone at `delay`.
    bool closesAfter(Duration delay)
    {
        // Two steps pin the deadline to the millisecond: for 300 s the capsule must still show at
        // 299.999 s and be gone at 300 s. The delay counts from the call and not from the show, so
        // a test subtracts time it has already spent, as in 300 s - 500 ms.
        advance(delay - 1ms);
        if (state() == NotchState::hidden)
            return false;
        advance(1ms);
        return state() == NotchState::hidden;
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name and `_data`. The earlier slots cover when, where and how long the capsule shows; the later
// ones cover the actions a user can take on it.
class NotchControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this by name before every test function and every data row.
    void init();

    void soundOnceAndTheWaitingBadge_data();
    void soundOnceAndTheWaitingBadge();
    void soundThrottleIsStrict();
    void dismissTimers_data();
    void dismissTimers();
    void firstFrames_data();
    void firstFrames();
    void notchGeometry_data();
    void notchGeometry();
    void targetScreen_data();
    void targetScreen();
    void targetScreenAskedAgainAtTheAdvance();
    void whereaboutsAskedOnlyWhereTheyDecide_data();
    void whereaboutsAskedOnlyWhereTheyDecide();
    void contentSizes();
    void presizeIsFollowedByTheMeasuredSize();
    void arrivalWithinTheAdvanceWait();
    void debugMode_data();
    void debugMode();
    void noScreen();
    void lastScreenGoneWhileMessagesWait();
    void noScreenWhileOneShows();
    void animations_data();
    void animations();

    void noItemNoAction_data();
    void noItemNoAction();
    void replyTrimmedAndDelivered();
    void replyOnlyWhiteSpaceChangesNothing();
    void replyNotDelivered_data();
    void replyNotDelivered();
    void fill_data();
    void fill();
    void feedbackWaitsForTheWrite_data();
    void feedbackWaitsForTheWrite();
    void resultAfterTheCapsuleIsGoneIsIgnored();
    void oneSendWhileTheResultWaits_data();
    void oneSendWhileTheResultWaits();
    void resultAfterTheQueueAdvanced_data();
    void resultAfterTheQueueAdvanced();
    void copies();
    void copyCodeWithoutCode();
    void expandPinsTheCard();
    void replyRowTakesTheKeyboard();
    void openApp_data();
    void openApp();
};

void NotchControllerTest::init()
{
    // The stored setting outlives a test. Without this, the "sound off" row would silence later
    // tests that count plays.
    UserDefaults::standard().remove(SettingsStore::rawValue(SettingsStore::Key::sound));
    // The variable belongs to the whole process, so a debug test would otherwise leave every later
    // capsule forced open.
    qunsetenv("QUILLMOTE_NOTCH_DEBUG");
}

// The setting may change the number of plays but nothing else, so both rows share all the other
// checks.
void NotchControllerTest::soundOnceAndTheWaitingBadge_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::newRow("sound on") << true;
    QTest::newRow("sound off") << false;
}

void NotchControllerTest::soundOnceAndTheWaitingBadge()
{
    QFETCH(bool, soundOn);
    // Stored before the first arrival, which is when the sound is decided.
    SettingsStore::set(SettingsStore::Key::sound, soundOn);
    Fixture f;
    // Shows at once, as nothing else is on screen. This is virtual time 0.
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")), 1);
    f.advance(500ms);
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")), 2);
    // Wall clock time, not virtual time: it is compared with the item's own time stamp further
    // down.
    const QDateTime arrived = QDateTime::currentDateTime();
    // Real time passes before the waiting message shows, so a time taken then would be later.
    QTest::qSleep(30);
    // With sound on there is one play for two arrivals, because 500 ms is inside the 800 ms
    // spacing.
    QCOMPARE(f.sound->plays, soundOn ? 1 : 0);
    QCOMPARE(f.shownId(), QStringLiteral("m1"));
    QCOMPARE(f.model().queued(), 1);
    QCOMPARE(f.events, (QStringList{QStringLiteral("notch: show m1 from @alice"),
                                    QStringLiteral("notch: queued (1 waiting) m2 from @bob")}));

    // The first message keeps its full life; the second follows 0.32 s after it closed, with its own badge.
    QVERIFY(f.closesAfter(300s - 500ms));
    // Together with the next step this pins the gap between two messages: still hidden at 319 ms,
    // back at 320 ms.
    f.advance(319ms);
    QCOMPARE(f.state(), NotchState::hidden);
    f.advance(1ms);
    QCOMPARE(f.state(), NotchState::compact);
    QCOMPARE(f.shownId(), QStringLiteral("m2"));
    QVERIFY2(f.model().item()->at <= arrived, qPrintable(f.model().item()->at.toString(Qt::ISODateWithMs)));
    // The unread count that came with m2 was kept while it waited; the 1 of the first message does
    // not carry over.
    QCOMPARE(f.model().unread(), 2);
    QCOMPARE(f.model().queued(), 0);
    // Between two messages the state is hidden but the panel itself stays up. It is taken down
    // once the wait ends with nothing left to show.
    QCOMPARE(f.panel->hides, 0);
    // No third message waits when m2 comes up, so it gets the full 300 s and not the short life of
    // a crowded queue.
    QVERIFY(f.closesAfter(300s));
    f.advance(320ms);
    QCOMPARE(f.panel->hides, 1);
    QCOMPARE(f.panelsBuilt, 1);
}

// The interval must be exceeded, not just reached: the arrival at exactly 800 ms is silent and the
// one at 801 ms plays.
void NotchControllerTest::soundThrottleIsStrict()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("a")));
    f.advance(800ms);
    f.arrive(frame(QStringLiteral("b")));
    QCOMPARE(f.sound->plays, 1);
    // A suppressed sound does not restart the interval.
    f.advance(1ms);
    // 801 ms after the last sound that played. It is a pulse, so a pulse goes through the same
    // spacing as a full message.
    f.arrive(frame(QStringLiteral("c")), 1, true);
    QCOMPARE(f.sound->plays, 2);
}

// The scenario text steers the test body: its ending selects a pulse, the prefix "hover" adds a
// pointer visit, and "queue" or "hover waiting" adds more messages. A new row has to keep to these
// patterns.
void NotchControllerTest::dismissTimers_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<Duration>("delay");
    QTest::newRow("pulse") << QStringLiteral("pulse") << Duration(8s);
    QTest::newRow("full message") << QStringLiteral("full") << Duration(300s);
    // m2 comes up while m3 still waits, which shortens its life from 300 s to 6 s.
    QTest::newRow("shown from the queue while others wait") << QStringLiteral("queue") << Duration(6s);
    QTest::newRow("pointer left a full message") << QStringLiteral("hover full") << Duration(300s);
    QTest::newRow("pointer left a pulse") << QStringLiteral("hover pulse") << Duration(4s);
    // A full message gets 4 s instead of 300 s after the pointer leaves, because another message
    // is waiting.
    QTest::newRow("pointer left while messages wait") << QStringLiteral("hover waiting") << Duration(4s);
}

void NotchControllerTest::dismissTimers()
{
    QFETCH(QString, scenario);
    QFETCH(Duration, delay);
    Fixture f;
    // Matches both "pulse" and "hover pulse"; all other scenarios start with a full message.
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")), 1, scenario.endsWith(QStringLiteral("pulse")));
    if (scenario == QStringLiteral("queue")) {
        f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
        f.arrive(frame(QStringLiteral("carol"), QStringLiteral("m3")));
        // m1 keeps its 300 s although two messages arrived behind it, then comes the 320 ms gap.
        // The delay measured at the end therefore starts exactly when m2 shows.
        f.advance(300s + 320ms);
        QCOMPARE(f.shownId(), QStringLiteral("m2"));
    }
    if (scenario == QStringLiteral("hover waiting"))
        f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    if (scenario.startsWith(QStringLiteral("hover"))) {
        // Spending 2 s first tells a fresh timer from a resumed one: a pulse would have 6 s of its
        // 8 s left, while the expected delay after the pointer leaves is 4 s.
        f.advance(2s);
        f.hover(true);
        QCOMPARE(f.state(), NotchState::expanded);
        // Inside, nothing closes it.
        f.advance(1000s);
        QCOMPARE(f.state(), NotchState::expanded);
        // Leaving collapses the card at once and starts the delay named in the row.
        f.hover(false);
        QCOMPARE(f.state(), NotchState::compact);
    }
    QVERIFY(f.closesAfter(delay));
}

// Each row gives the two frames a show sets before any size is measured: a 2 by 2 seed at the
// capsule's top centre, then an estimated size around the same centre. On a 1920 px screen the
// centre is 960, so the seed starts at 959 and a 340 px pill at 960 - 170 = 790.
void NotchControllerTest::firstFrames_data()
{
    QTest::addColumn<QList<ScreenInfo>>("screens");
    // Index into `screens`; -1 means that no screen is primary.
    QTest::addColumn<int>("primary");
    QTest::addColumn<bool>("pulse");
    QTest::addColumn<QRect>("seed");
    QTest::addColumn<QRect>("estimate");
    const QList<ScreenInfo> desktop{FakeScreens::desktop()};
    // The pill hangs 4 px below the 32 px panel.
    QTest::newRow("pill") << desktop << 0 << false << QRect(959, 36, 2, 2) << QRect(790, 36, 340, 68);
    // A pulse is estimated at 150 px instead of 340: 960 - 75 = 885.
    QTest::newRow("pill, pulse") << desktop << 0 << true << QRect(959, 36, 2, 2) << QRect(885, 36, 150, 68);
    // A centre on a half pixel: x rounds away from zero.
    QTest::newRow("odd width") << QList<ScreenInfo>{FakeScreens::desktop({0, 0}, {1367, 768})} << 0 << false
                               << QRect(683, 36, 2, 2) << QRect(514, 36, 340, 68);
    // The second screen starts at 1920, so its centre is 2880: the seed starts at 2879 and the
    // pill at 2880 - 170 = 2710.
    QTest::newRow("second screen is primary")
        << QList<ScreenInfo>{FakeScreens::desktop(), FakeScreens::desktop({1920, 0})} << 1 << false
        << QRect(2879, 36, 2, 2) << QRect(2710, 36, 340, 68);
    // The screen's own top offset is added, so y is 100 + 32 + 4 = 136.
    QTest::newRow("no primary: the first screen")
        << QList<ScreenInfo>{FakeScreens::desktop({0, 100}), FakeScreens::desktop({1920, 0})} << -1 << false
        << QRect(959, 136, 2, 2) << QRect(790, 136, 340, 68);
    // Wings hang from the notched screen's top edge, whichever screen is primary: 190 + 312 + 116 wide.
    const QList<ScreenInfo> notched{FakeScreens::desktop(),
                                    FakeScreens::notched(32, 600, 600, QRect(1920, 0, 1512, 982))};
    // The gap is 1512 - 600 - 600 = 312 px and the centre is 1920 + 756 = 2676, so the 618 px
    // frame starts at 2676 - 309 = 2367. There is no 4 px drop here: y is 0.
    QTest::newRow("wings") << notched << 0 << false << QRect(2675, 0, 2, 2) << QRect(2367, 0, 618, 68);
    // A pulse needs less room beside the gap: 488 px in all, starting at 2676 - 244 = 2432.
    QTest::newRow("wings, pulse") << notched << 0 << true << QRect(2675, 0, 2, 2) << QRect(2432, 0, 488, 68);
}

void NotchControllerTest::firstFrames()
{
    QFETCH(QList<ScreenInfo>, screens);
    QFETCH(int, primary);
    QFETCH(bool, pulse);
    Fixture f(screens);
    // Set before the arrival, since the screen is chosen when a message shows.
    f.screens->primaryIndex = primary;
    f.arrive(frame(QStringLiteral("alice")), 1, pulse);
    // Exactly the seed and the estimate. The fixture has dropped the view, so no measured size
    // adds a third.
    QCOMPARE(f.panel->geometries.size(), 2);
    QTEST(f.panel->geometries.at(0), "seed");
    QTEST(f.panel->geometries.at(1), "estimate");
    QVERIFY(f.panel->shown);
}

// Rows go down the order of preference: a notched screen, the active window's screen, the one
// under the pointer, the primary, the first in the list. The numbers are indices into the list,
// with -1 for "none".
void NotchControllerTest::targetScreen_data()
{
    QTest::addColumn<QList<ScreenInfo>>("screens");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("pointer");
    // The centre of the screen the capsule goes to.
    QTest::addColumn<int>("midX");
    const QList<ScreenInfo> three{FakeScreens::desktop(), FakeScreens::desktop({1920, 0}),
                                  FakeScreens::desktop({3840, 0})};
    // Pointer and primary name other screens, so this passes only if the active window wins. Its
    // centre is 3840 + 960 = 4800.
    QTest::newRow("active window's screen first") << three << 0 << 2 << 1 << 4800;
    QTest::newRow("no active window: under the pointer") << three << 0 << -1 << 1 << 2880;
    QTest::newRow("neither: the primary") << three << 2 << -1 << -1 << 4800;
    QTest::newRow("nothing known: the first") << three << -1 << -1 << -1 << 960;
    // A notched screen goes before the user's work.
    QTest::newRow("notch before the active window")
        << QList<ScreenInfo>{FakeScreens::desktop(), FakeScreens::notched(32, 600, 600, QRect(1920, 0, 1512, 982))} << 0
        << 0 << 0 << 2676;
}

void NotchControllerTest::targetScreen()
{
    QFETCH(QList<ScreenInfo>, screens);
    Fixture f(screens);
    QFETCH(int, primary);
    QFETCH(int, active);
    QFETCH(int, pointer);
    f.screens->primaryIndex = primary;
    f.screens->activeIndex = active;
    f.screens->pointerIndex = pointer;
    f.arrive(frame(QStringLiteral("alice")), 1, false);
    QVERIFY(f.panel->shown);
    // QRect::center rounds down for an even width: the seed from 959 to 960 gives 959, so 1 is
    // added to reach 960.
    QTEST(f.panel->geometries.at(0).center().x() + 1, "midX");
}

void NotchControllerTest::targetScreenAskedAgainAtTheAdvance()
{
    Fixture f({FakeScreens::desktop(), FakeScreens::desktop({1920, 0})});
    f.screens->activeIndex = 0;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    // Looks at the latest frame, which is the estimate here. The 1 px of slack absorbs the
    // rounding of the frame and of QRect::center.
    const auto centredOn = [&](int midX) { return std::abs(f.panel->geometries.last().center().x() + 1 - midX) <= 1; };
    QVERIFY(centredOn(960));
    // The user moved on to the other screen while bob's message waited.
    f.screens->activeIndex = 1;
    // Ends m1 now, so that m2 comes up 320 ms later and not after 300 s.
    f.act(NotchAction::Kind::dismiss);
    f.advance(320ms);
    QCOMPARE(f.shownId(), QStringLiteral("m2"));
    QVERIFY(centredOn(2880));
}

// Guards against asking the platform where the user works when the answer cannot change the choice
// of screen.
void NotchControllerTest::whereaboutsAskedOnlyWhereTheyDecide_data()
{
    QTest::addColumn<QList<ScreenInfo>>("screens");
    // Questions about the active window and the pointer after three arrivals, and after the advance.
    QTest::addColumn<int>("askedAtArrivals");
    // A running total, so the 4 is two questions for m1 and two more for m2.
    QTest::addColumn<int>("askedAfterTheAdvance");
    QTest::newRow("one screen: the answer is known") << QList<ScreenInfo>{FakeScreens::desktop()} << 0 << 0;
    // Only the message shown at once needs to know where the user works; the waiting ones learn it when shown.
    QTest::newRow("two screens: asked when a message shows")
        << QList<ScreenInfo>{FakeScreens::desktop(), FakeScreens::desktop({1920, 0})} << 2 << 4;
}

void NotchControllerTest::whereaboutsAskedOnlyWhereTheyDecide()
{
    QFETCH(QList<ScreenInfo>, screens);
    Fixture f(screens);
    // The pointer is on the last screen, so a capsule centred there proves that the answer was
    // used and not just asked for.
    f.screens->pointerIndex = static_cast<int>(screens.size()) - 1;
    const int midX = static_cast<int>(screens.last().frame.center().x()) + 1;
    for (const QString &id : {QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")})
        f.arrive(frame(QStringLiteral("alice"), id));
    // One message shows and two wait. The waiting ones must not have added any questions.
    QCOMPARE(f.notch->waitingCount(), 2);
    QTEST(f.screens->whereaboutsAsked, "askedAtArrivals");
    QCOMPARE(f.panel->geometries.last().center().x() + 1, midX);
    f.act(NotchAction::Kind::dismiss);
    f.advance(320ms);
    QCOMPARE(f.shownId(), QStringLiteral("m2"));
    QTEST(f.screens->whereaboutsAsked, "askedAfterTheAdvance");
    QCOMPARE(f.panel->geometries.last().center().x() + 1, midX);
}

// The width is what the two strips beside the notch leave free. On a 1512 px screen, strips of 650
// and 660 leave 202. If either strip is unknown the width falls back to 196 while the height still
// comes from the screen.
void NotchControllerTest::notchGeometry_data()
{
    QTest::addColumn<ScreenInfo>("screen");
    QTest::addColumn<bool>("hasNotch");
    QTest::addColumn<double>("notchWidth");
    QTest::addColumn<double>("notchHeight");
    // Without a notch the model still gets usable sizes, 196 by 30.
    QTest::newRow("no notch") << FakeScreens::desktop() << false << 196.0 << 30.0;
    QTest::newRow("both strips") << FakeScreens::notched(37, 650, 660) << true << 202.0 << 37.0;
    QTest::newRow("left strip missing") << FakeScreens::notched(32, {}, 660) << true << 196.0 << 32.0;
    QTest::newRow("right strip missing") << FakeScreens::notched(32, 650, {}) << true << 196.0 << 32.0;
    // 1512 - 700 - 720 leaves 92, which is raised to the minimum of 120.
    QTest::newRow("narrow gap: at least 120") << FakeScreens::notched(32, 700, 720) << true << 120.0 << 32.0;
}

void NotchControllerTest::notchGeometry()
{
    QFETCH(ScreenInfo, screen);
    Fixture f({screen});
    f.arrive(frame(QStringLiteral("alice")));
    QTEST(f.model().hasNotch(), "hasNotch");
    QTEST(f.model().notchWidth(), "notchWidth");
    QTEST(f.model().notchHeight(), "notchHeight");
}

void NotchControllerTest::contentSizes()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice")));
    // The seed and the estimate are already recorded, so later checks count from here.
    const qsizetype presized = f.panel->geometries.size();
    f.model().onContentSize(QSizeF(380.5, 96));
    QCOMPARE(f.panel->geometries.size(), presized + 1);
    // The width is rounded up, 380.5 to 381, so the content is not cut off. Centred on 960 the
    // frame starts at 770.
    QCOMPARE(f.panel->geometries.last(), QRect(770, 36, 381, 96));
    // The same size again moves nothing; a size of 1 or less is kept but moves nothing either.
    f.model().onContentSize(QSizeF(380.5, 96));
    f.model().onContentSize(QSizeF(1, 1));
    f.model().onContentSize(QSizeF(400, 0.5));
    QCOMPARE(f.panel->geometries.size(), presized + 1);
    // The last size kept is 400 by 0.5, so this one counts as new and moves the panel again,
    // although the panel already has this frame.
    f.model().onContentSize(QSizeF(380.5, 96));
    QCOMPARE(f.panel->geometries.size(), presized + 2);

    // A show starts over: the seed, the estimate, and the first measured size counts again.
    f.act(NotchAction::Kind::dismiss);
    f.advance(320ms);
    f.arrive(frame(QStringLiteral("bob")));
    // Two more frames for the new show: its seed and its estimate.
    QCOMPARE(f.panel->geometries.size(), presized + 4);
    f.model().onContentSize(QSizeF(380.5, 96));
    // The same size as before the dismiss moves the panel this time. If the old size were still
    // remembered, the panel would keep the estimate.
    QCOMPARE(f.panel->geometries.size(), presized + 5);
}

void NotchControllerTest::presizeIsFollowedByTheMeasuredSize()
{
    // The card stays open over the next message, so its measured size does not change.
    qputenv("QUILLMOTE_NOTCH_DEBUG", "1");
    // Built after the variable is set, so that the controller starts in debug mode.
    Fixture f;
    // This test needs the real view and its layout, so the flag has to be set before the first
    // arrival creates the panel.
    f.keepView = true;
    // Rounds up, as the controller does when it turns a content size into a panel frame.
    const auto measured = [&f] {
        const QSizeF size = f.view->contentSize();
        return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    };
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.advance(1s);
    QCOMPARE(f.view->content(), NotchOverlayView::Content::expanded);
    QCOMPARE(f.panel->geometries.last().size(), measured());
    const QSize card = measured();
    // Makes sure that the open card was measured: the estimate is only 68 px high, so a collapsed
    // capsule would make the later checks meaningless.
    QVERIFY(card.height() > 100);

    // In debug mode this replaces m1 at once. The show sets the panel to an estimate again, and
    // the unchanged card must still bring it back to its measured size.
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    f.advance(1s);
    QCOMPARE(measured(), card);
    QCOMPARE(f.panel->geometries.last().size(), card);
}

// An arrival during the 320 ms between a close and the next show does not join the queue; it shows
// at once.
void NotchControllerTest::arrivalWithinTheAdvanceWait()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.act(NotchAction::Kind::dismiss);
    // 220 ms of the wait are left, so the pending advance falls due during the long step below.
    f.advance(100ms);
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")), 2, true);
    QCOMPARE(f.state(), NotchState::compact);
    QCOMPARE(f.shownId(), QStringLiteral("m2"));
    QCOMPARE(f.model().queued(), 0);
    // The pending advance finds the capsule on screen and leaves it alone.
    f.advance(1s);
    QCOMPARE(f.state(), NotchState::compact);
    QCOMPARE(f.panel->hides, 0);
    QCOMPARE(f.events.last(), QStringLiteral("notch: pulse m2 from @bob"));
    // A pulse lives 8 s and 1 s has passed. The pending advance neither shortened nor restarted
    // that.
    QVERIFY(f.closesAfter(7s));
}

// The variable has to be exactly "1"; other spellings of true leave the mode off.
void NotchControllerTest::debugMode_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("debug");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("true") << QByteArray("true") << false;
    QTest::newRow("01") << QByteArray("01") << false;
    QTest::newRow("1 and a space") << QByteArray("1 ") << false;
}

void NotchControllerTest::debugMode()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, debug);
    // Has to come before the fixture, as the mode is checked right after construction.
    qputenv("QUILLMOTE_NOTCH_DEBUG", value);
    Fixture f;
    QCOMPARE(f.notch->debugForceExpanded(), debug);
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    // In debug mode this takes the place of m1 at once; otherwise it waits behind it.
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    if (!debug) {
        QCOMPARE(f.state(), NotchState::compact);
        QCOMPARE(f.model().queued(), 1);
        return;
    }
    const QString debugLine =
        QStringLiteral("notch: DEBUG forced expanded, auto-dismiss off (QUILLMOTE_NOTCH_DEBUG=1)");
    // The debug line comes before each show, so it appears once per message and not once per run.
    QCOMPARE(f.events, (QStringList{debugLine, QStringLiteral("notch: show m1 from @alice"), debugLine,
                                    QStringLiteral("notch: show m2 from @bob")}));
    QCOMPARE(f.state(), NotchState::expanded);
    QCOMPARE(f.shownId(), QStringLiteral("m2"));
    QCOMPARE(f.model().queued(), 0);
    // Longer than any close timer in these tests, so a timer that was started by mistake would
    // show up.
    f.advance(1000s);
    QCOMPARE(f.state(), NotchState::expanded);
    // The pointer still collapses the card and starts the usual timer.
    f.hover(true);
    f.hover(false);
    QCOMPARE(f.state(), NotchState::compact);
    QVERIFY(f.closesAfter(300s));
}

// With no screen an arrival leaves no trace. No panel is built either, so `panel` is still null
// and must not be used here.
void NotchControllerTest::noScreen()
{
    Fixture f(QList<ScreenInfo>{});
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    QCOMPARE(f.sound->plays, 0);
    QCOMPARE(f.state(), NotchState::hidden);
    QVERIFY(!f.model().item());
    QCOMPARE(f.notch->waitingCount(), 0);
    QVERIFY(f.events.isEmpty());
    QCOMPARE(f.panelsBuilt, 0);
}

// The queue is dropped as a whole when its turn comes and no screen is left; otherwise the old
// messages would turn up once a screen is back.
void NotchControllerTest::lastScreenGoneWhileMessagesWait()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    f.arrive(frame(QStringLiteral("carol"), QStringLiteral("m3")));
    QCOMPARE(f.model().queued(), 2);
    // The screens vanish while m1 is up. The controller finds out when it next looks for a screen,
    // which is at the advance.
    f.screens->list.clear();
    f.act(NotchAction::Kind::dismiss);
    f.advance(320ms);
    QCOMPARE(f.panel->hides, 1);
    QCOMPARE(f.model().queued(), 0);
    QCOMPARE(f.notch->waitingCount(), 0);
    // The last item stays in the model after the close; only the state says that nothing is on
    // screen.
    QCOMPARE(f.shownId(), QStringLiteral("m1"));
    // With a screen back, the next arrival shows at once.
    f.screens->list = {FakeScreens::desktop()};
    f.arrive(frame(QStringLiteral("dave"), QStringLiteral("m4")));
    QCOMPARE(f.shownId(), QStringLiteral("m4"));
    QCOMPARE(f.state(), NotchState::compact);
}

void NotchControllerTest::noScreenWhileOneShows()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    const QStringList logged = f.events;
    f.screens->list.clear();
    // More than the 800 ms spacing, so the silence below is due to the missing screen and not to
    // the throttle.
    f.advance(1s);
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    // Neither queued nor sounded nor logged.
    QCOMPARE(f.notch->waitingCount(), 0);
    QCOMPARE(f.model().queued(), 0);
    QCOMPARE(f.sound->plays, 1);
    QCOMPARE(f.events, logged);
    // The message already on screen is left alone.
    QCOMPARE(f.shownId(), QStringLiteral("m1"));
}

void NotchControllerTest::animations_data()
{
    QTest::addColumn<bool>("reduceMotion");
    // Three kinds of change have their own animation: coming up, opening or collapsing the card
    // (the reply row uses the same one), and going away.
    QTest::addColumn<NotchAnimation>("appear");
    QTest::addColumn<NotchAnimation>("expand");
    QTest::addColumn<NotchAnimation>("hide");
    QTest::newRow("normal") << false << NotchAnimation::spring(0.38, 0.72) << NotchAnimation::spring(0.3, 0.82)
                            << NotchAnimation::spring(0.32, 1.0);
    QTest::newRow("reduce motion") << true << NotchAnimation::easeOut(0.18) << NotchAnimation::easeOut(0.16)
                                   << NotchAnimation::easeOut(0.16);
}

void NotchControllerTest::animations()
{
    QFETCH(bool, reduceMotion);
    Fixture f;
    // Switched after the controller was built, so the setting has to be read when an animation is
    // chosen.
    f.motion.setEnabled(reduceMotion);
    QList<NotchAnimation> states;
    QList<NotchAnimation> replyRows;
    QList<NotchAnimation> feedbacks;
    // Each slot reads the animation at the moment of the signal. The controller therefore has to
    // set the animation before it changes the value, or the previous one would be recorded.
    connect(&f.model(), &NotchViewModel::stateChanged, this, [&] { states << f.model().animation(); });
    connect(&f.model(), &NotchViewModel::replyVisibleChanged, this, [&] { replyRows << f.model().animation(); });
    connect(&f.model(), &NotchViewModel::feedbackChanged, this, [&] { feedbacks << f.model().animation(); });
    f.arrive(frame(QStringLiteral("alice")));
    f.hover(true);
    f.hover(false);
    // Opens the row on a compact capsule. The state list below has no entry for it, as the state
    // does not change.
    f.act(NotchAction::Kind::beginReply);
    f.act(NotchAction::Kind::copyBody);
    // Lets the copy feedback run out, so that its removal is recorded before the dismiss.
    f.advance(1500ms);
    f.act(NotchAction::Kind::dismiss);
    QFETCH(NotchAnimation, appear);
    QFETCH(NotchAnimation, expand);
    QFETCH(NotchAnimation, hide);
    // In order: the arrival, the pointer entering, the pointer leaving and the dismiss.
    QCOMPARE(states, (QList<NotchAnimation>{appear, expand, expand, hide}));
    // The close folds the reply row without animation.
    QCOMPARE(replyRows, (QList<NotchAnimation>{expand, NotchAnimation()}));
    // One for the text coming and one for it going. Both rows of the table expect the same values,
    // as these short fades do not depend on reduced motion.
    QCOMPARE(feedbacks, (QList<NotchAnimation>{NotchAnimation::easeOut(0.12), NotchAnimation::easeOut(0.2)}));
}

void NotchControllerTest::noItemNoAction_data()
{
    QTest::addColumn<NotchAction::Kind>("kind");
    using Kind = NotchAction::Kind;
    // A new kind of action has to be added here by hand to be covered.
    const std::pair<const char *, Kind> kinds[] = {
        {"submitReply", Kind::submitReply}, {"expand", Kind::expand},     {"dismiss", Kind::dismiss},
        {"copyBody", Kind::copyBody},       {"copyCode", Kind::copyCode}, {"beginReply", Kind::beginReply},
        {"cancelReply", Kind::cancelReply}, {"fill", Kind::fill},         {"openApp", Kind::openApp}};
    for (const auto &[name, kind] : kinds)
        QTest::newRow(name) << kind;
}

void NotchControllerTest::noItemNoAction()
{
    QFETCH(NotchAction::Kind, kind);
    Fixture f;
    int changes = 0;
    // The four signals have the same signature, so their member pointers fit in one list and share
    // one counter.
    for (auto signal : {&NotchViewModel::stateChanged, &NotchViewModel::replyVisibleChanged,
                        &NotchViewModel::replyTextChanged, &NotchViewModel::feedbackChanged})
        connect(&f.model(), signal, this, [&changes] { ++changes; });
    // The reply carries real text, so the missing item is what stops it and not the check for an
    // empty reply.
    f.act(kind == NotchAction::Kind::submitReply ? NotchAction::submitReply(QStringLiteral("hi")) : NotchAction(kind));
    QCOMPARE(changes, 0);
    QVERIFY(f.events.isEmpty());
    QVERIFY(f.replies.isEmpty() && f.fills.isEmpty() && f.clipboard->copies.isEmpty());
    QVERIFY(!f.notch->isPinned());
    // No timer may be started either, since it would later act on a capsule that never showed.
    QCOMPARE(f.time->pendingCount(), 0);
}

// The sent text is trimmed at both ends, and a delivered reply clears the field, closes the row
// and shows the confirmation until the capsule goes.
void NotchControllerTest::replyTrimmedAndDelivered()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice")));
    f.act(NotchAction::Kind::beginReply);
    f.model().setReplyText(QStringLiteral("  ok\n"));
    f.act(NotchAction::submitReply(f.model().replyText()));
    QCOMPARE(f.replies.size(), 1);
    QCOMPARE(f.replies.at(0).type, QStringLiteral("reply"));
    QCOMPARE(f.replies.at(0).sender, QStringLiteral("alice"));
    QCOMPARE(f.replies.at(0).text, QStringLiteral("ok"));
    // The message had no id, and the reply passes that on as "no id", not as an empty string.
    QVERIFY(!f.replies.at(0).msgId.has_value());
    QCOMPARE(f.model().replyText(), QString());
    QVERIFY(!f.model().replyVisible());
    QCOMPARE(f.model().feedback(), std::optional(QStringLiteral("已回复 ✓")));
    // The controller of the application logs delivered replies; the capsule does not.
    QCOMPARE(f.events, QStringList{QStringLiteral("notch: show <no-id> from @alice")});
    QVERIFY(f.closesAfter(1400ms));
}

// A reply that is empty after trimming is not sent, and the field keeps exactly what was typed.
// U+3000 is the full-width space, which counts as white space too.
void NotchControllerTest::replyOnlyWhiteSpaceChangesNothing()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice")));
    f.hover(true);
    f.act(NotchAction::Kind::beginReply);
    f.model().setReplyText(QStringLiteral(" \n\u3000\r\n"));
    f.act(NotchAction::submitReply(f.model().replyText()));
    QVERIFY(f.replies.isEmpty());
    QVERIFY(f.model().replyVisible());
    QCOMPARE(f.model().replyText(), QStringLiteral(" \n\u3000\r\n"));
    QVERIFY(!f.model().feedback());
    // The line for the show is the only one logged.
    QCOMPARE(f.events.size(), 1);
    // The open reply row keeps the capsule up.
    f.advance(1000s);
    QCOMPARE(f.state(), NotchState::expanded);
}

// A missing callback has to end the same way as a refused delivery, so that the user never loses a
// reply without being told.
void NotchControllerTest::replyNotDelivered_data()
{
    QTest::addColumn<bool>("callbackSet");
    QTest::newRow("no client took it") << true;
    QTest::newRow("no callback") << false;
}

void NotchControllerTest::replyNotDelivered()
{
    QFETCH(bool, callbackSet);
    Fixture f;
    f.deliver = false;
    if (!callbackSet)
        f.notch->onReply = nullptr;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.act(NotchAction::Kind::beginReply);
    f.model().setReplyText(QStringLiteral("hello there"));
    f.act(NotchAction::submitReply(f.model().replyText()));
    QCOMPARE(f.replies.size(), callbackSet ? 1 : 0);
    if (callbackSet)
        QCOMPARE(f.replies.at(0).msgId, std::optional(QStringLiteral("m1")));
    // The failure is shown, but the row and its text stay, so the user can try again without
    // typing it anew.
    QCOMPARE(f.model().feedback(), std::optional(QStringLiteral("终端未连接，未发送")));
    QCOMPARE(f.events.last(), QStringLiteral("notch: reply NOT delivered (no client connected) m1"));
    QVERIFY(f.model().replyVisible());
    QCOMPARE(f.model().replyText(), QStringLiteral("hello there"));
    // The feedback text lasts 1.5 s, less than the 4 s the capsule stays up after a failed reply.
    f.advance(1500ms);
    QVERIFY(!f.model().feedback());

    // A second attempt within the 4 s starts them again.
    f.advance(1500ms);
    f.act(NotchAction::submitReply(f.model().replyText()));
    // The second try comes 3 s after the first. With the first timer still running, the capsule
    // would go after 1 s instead of 4 s.
    QVERIFY(f.closesAfter(4s));
    QVERIFY(!f.model().replyVisible());
    // A close alone keeps the typed text.
    QCOMPARE(f.model().replyText(), QStringLiteral("hello there"));
}

// The code is sent if there is any, otherwise the body as it is. A delivered fill closes the
// capsule after 1.6 s and a failed one after 3 s, which leaves time to read the message.
void NotchControllerTest::fill_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<std::optional<QString>>("codeText");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("feedback");
    QTest::addColumn<Duration>("closesAfter");
    QTest::addColumn<QString>("line");
    const std::optional<QString> none;
    QTest::newRow("code text") << QStringLiteral("see below") << std::optional(QStringLiteral("git push")) << true
                               << QStringLiteral("git push") << QStringLiteral("已发送到终端 ⤵") << Duration(1600ms)
                               << QStringLiteral("notch: fill (user-initiated, 8 chars, delivered=true) m1");
    // Length is counted in characters as a reader sees them: two spaces, two Chinese characters
    // and one thumb with its skin tone make 5, while the same QString holds 8 UTF-16 units.
    QTest::newRow("no code: the body, untrimmed")
        << QStringLiteral(" 你好👍🏽 ") << none << true << QStringLiteral(" 你好👍🏽 ")
        << QStringLiteral("已发送到终端 ⤵") << Duration(1600ms)
        << QStringLiteral("notch: fill (user-initiated, 5 chars, delivered=true) m1");
    // An optional that holds an empty string is treated like no code at all.
    QTest::newRow("empty code text: the body")
        << QStringLiteral("body") << std::optional(QString()) << true << QStringLiteral("body")
        << QStringLiteral("已发送到终端 ⤵") << Duration(1600ms)
        << QStringLiteral("notch: fill (user-initiated, 4 chars, delivered=true) m1");
    // An empty body is still sent and reported as a normal fill of 0 characters.
    QTest::newRow("empty body") << QString() << none << true << QString() << QStringLiteral("已发送到终端 ⤵")
                                << Duration(1600ms)
                                << QStringLiteral("notch: fill (user-initiated, 0 chars, delivered=true) m1");
    QTest::newRow("not delivered") << QStringLiteral("body") << none << false << QStringLiteral("body")
                                   << QStringLiteral("终端未连接") << Duration(3s)
                                   << QStringLiteral("notch: fill (user-initiated, 4 chars, delivered=false) m1");
}

void NotchControllerTest::fill()
{
    QFETCH(QString, body);
    QFETCH(std::optional<QString>, codeText);
    QFETCH(bool, delivered);
    QFETCH(Duration, closesAfter);
    Fixture f;
    f.deliver = delivered;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1"), body, codeText));
    // Pins the card, so the test can check that a fill keeps the pin and still replaces the 45 s
    // close timer of a pinned card.
    f.act(NotchAction::Kind::expand);
    f.act(NotchAction::Kind::fill);
    QCOMPARE(f.fills.size(), 1);
    QCOMPARE(f.fills.at(0).type, QStringLiteral("fill"));
    QTEST(f.fills.at(0).text, "sent");
    QCOMPARE(f.fills.at(0).msgId, std::optional(QStringLiteral("m1")));
    QTEST(f.model().feedback().value_or(QString()), "feedback");
    QTEST(f.events.last(), "line");
    // A fill leaves the pin and the reply row alone.
    QVERIFY(f.notch->isPinned());
    QVERIFY(!f.model().replyVisible());
    QVERIFY(f.closesAfter(closesAfter));
}

// The same texts and delays as for an immediate result, this time with the result arriving after
// the send has returned.
void NotchControllerTest::feedbackWaitsForTheWrite_data()
{
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("feedback");
    QTest::addColumn<Duration>("closesAfter");
    QTest::newRow("reply delivered") << true << true << QStringLiteral("已回复 ✓") << Duration(1400ms);
    QTest::newRow("reply not delivered") << true << false << QStringLiteral("终端未连接，未发送") << Duration(4s);
    QTest::newRow("fill delivered") << false << true << QStringLiteral("已发送到终端 ⤵") << Duration(1600ms);
    QTest::newRow("fill not delivered") << false << false << QStringLiteral("终端未连接") << Duration(3s);
}

void NotchControllerTest::feedbackWaitsForTheWrite()
{
    QFETCH(bool, reply);
    QFETCH(bool, delivered);
    QFETCH(Duration, closesAfter);
    Fixture f;
    f.holdResults = true;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    // Starts the 45 s timer of a pinned card. The much shorter delays in the table must replace it
    // once the result is in.
    f.act(NotchAction::Kind::expand);
    if (reply) {
        f.act(NotchAction::Kind::beginReply);
        f.act(NotchAction::submitReply(QStringLiteral("hello")));
    } else {
        f.act(NotchAction::Kind::fill);
    }
    QCOMPARE(f.heldResults.size(), 1);
    // Nothing may be claimed while the outcome is unknown, neither success nor failure.
    QVERIFY(!f.model().feedback());

    // Plays the part of the finished write by calling the handler the controller passed along.
    f.heldResults.takeFirst()(delivered);
    QTEST(f.model().feedback().value_or(QString()), "feedback");
    QVERIFY(f.closesAfter(closesAfter));
}

// A handler can outlive the controller that made it, for example when a write ends during
// shutdown. Calling it then must have no effect.
void NotchControllerTest::resultAfterTheCapsuleIsGoneIsIgnored()
{
    Fixture f;
    f.holdResults = true;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.act(NotchAction::Kind::fill);
    QCOMPARE(f.heldResults.size(), 1);
    const QStringList before = f.events;
    // From here on the borrowed fakes are gone too, so the test uses nothing but the fixture's own
    // lists.
    f.notch.reset();
    f.heldResults.takeFirst()(true);
    QCOMPARE(f.events, before);
}

void NotchControllerTest::oneSendWhileTheResultWaits_data()
{
    QTest::addColumn<bool>("reply");
    QTest::newRow("reply") << true;
    QTest::newRow("fill") << false;
}

// Pressing send twice before the result is in must not send the message twice.
void NotchControllerTest::oneSendWhileTheResultWaits()
{
    QFETCH(bool, reply);
    Fixture f;
    f.holdResults = true;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.act(NotchAction::Kind::expand);
    f.act(NotchAction::Kind::beginReply);
    // Tries to send and returns how many sends reached the callback so far, so an ignored try
    // shows as an unchanged number.
    const auto send = [&] {
        f.act(reply ? NotchAction::submitReply(QStringLiteral("hello")) : NotchAction(NotchAction::Kind::fill));
        return reply ? f.replies.size() : f.fills.size();
    };
    QCOMPARE(send(), 1);
    QCOMPARE(send(), 1);
    // The second try left no handler behind either, so one result settles the matter.
    QCOMPARE(f.heldResults.size(), 1);

    // After a failure the user may try again, and that try is sent.
    f.heldResults.takeFirst()(false);
    // The failed result ended the wait, so the count rises from 1 to 2.
    QCOMPARE(send(), 2);
    QCOMPARE(f.heldResults.size(), 1);
    f.heldResults.takeFirst()(true);
    QCOMPARE(f.model().feedback().value_or(QString()),
             reply ? QStringLiteral("已回复 ✓") : QStringLiteral("已发送到终端 ⤵"));
}

// The last column is the log line expected for message 1. It is empty for a delivered reply,
// because the capsule does not log those.
void NotchControllerTest::resultAfterTheQueueAdvanced_data()
{
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("line");
    QTest::newRow("reply not delivered") << true << false
                                         << QStringLiteral("notch: reply NOT delivered (no client connected) m1");
    QTest::newRow("reply delivered") << true << true << QString();
    QTest::newRow("fill not delivered") << false << false
                                        << QStringLiteral("notch: fill (user-initiated, 5 chars, delivered=false) m1");
    QTest::newRow("fill delivered") << false << true
                                    << QStringLiteral("notch: fill (user-initiated, 5 chars, delivered=true) m1");
}

// A result belongs to the message it was sent for. Here it arrives when that message has already
// made way for the next one.
void NotchControllerTest::resultAfterTheQueueAdvanced()
{
    QFETCH(bool, reply);
    QFETCH(bool, delivered);
    QFETCH(QString, line);
    Fixture f;
    f.holdResults = true;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    f.act(NotchAction::Kind::beginReply);
    f.model().setReplyText(QStringLiteral("typed for bob"));
    f.act(reply ? NotchAction::submitReply(QStringLiteral("hello")) : NotchAction(NotchAction::Kind::fill));
    // Closes m1 while its result is still open. The 1 s that follows covers the 320 ms gap, so m2
    // is up.
    f.act(NotchAction::Kind::dismiss);
    f.advance(1s);
    QCOMPARE(f.shownId(), QStringLiteral("m2"));
    f.act(NotchAction::Kind::beginReply);
    // Differs from the text sent below, so the field shows whether anything cleared it.
    f.model().setReplyText(QStringLiteral("typed for bob"));
    // Message 1's wait does not hold back message 2's own reply or fill.
    f.act(reply ? NotchAction::submitReply(QStringLiteral("hi bob")) : NotchAction(NotchAction::Kind::fill));
    QCOMPARE(reply ? f.replies.size() : f.fills.size(), 2);
    const QStringList before = f.events;

    // The older of the two held handlers, the one for m1. The result for m2 stays open to the end
    // of the test.
    f.heldResults.takeFirst()(delivered);
    // The log still tells what became of message 1; message 2 shows none of it.
    QCOMPARE(f.events.mid(before.size()), line.isEmpty() ? QStringList() : QStringList{line});
    // m1's outcome would have set a text here, and a delivered reply would also have closed the
    // row and cleared the field.
    QVERIFY(!f.model().feedback());
    QVERIFY(f.model().replyVisible());
    QCOMPARE(f.model().replyText(), QStringLiteral("typed for bob"));
    f.act(NotchAction::Kind::cancelReply);
    // The timer that cancelling started for m2 is intact. A late result for m1 that touched the
    // timers would have moved this.
    QVERIFY(f.closesAfter(2500ms));
}

void NotchControllerTest::copies()
{
    Fixture f;
    f.arrive(
        frame(QStringLiteral("alice"), QStringLiteral("m1"), QStringLiteral("the body"), QStringLiteral("make test")));
    f.act(NotchAction::Kind::copyBody);
    QCOMPARE(f.model().feedback(), std::optional(QStringLiteral("已复制")));
    // The second copy comes 1 s into the first text's 1.5 s. A leftover timer would clear the new
    // text after 500 ms.
    f.advance(1s);
    f.act(NotchAction::Kind::copyCode);
    QCOMPARE(f.clipboard->copies, (QStringList{QStringLiteral("the body"), QStringLiteral("make test")}));
    QCOMPARE(f.model().feedback(), std::optional(QStringLiteral("代码已复制")));
    // Skips the line for the show. For code the log gives the length, 9 for "make test", and not
    // the code itself.
    QCOMPARE(f.events.mid(1),
             (QStringList{QStringLiteral("notch: copy body m1"), QStringLiteral("notch: copy code (9 chars) m1")}));
    // The newer text gets its own full 1.5 s; copying leaves the close timer alone.
    f.advance(1499ms);
    QCOMPARE(f.model().feedback(), std::optional(QStringLiteral("代码已复制")));
    f.advance(1ms);
    QVERIFY(!f.model().feedback());
    // 1 s + 1499 ms + 1 ms have passed, so 297.5 s of the original 300 s are left.
    QVERIFY(f.closesAfter(300s - 2500ms));
}

void NotchControllerTest::copyCodeWithoutCode()
{
    Fixture f;
    // The last argument makes an optional that holds an empty string, which is not the same as no
    // value. Both mean that there is nothing to copy.
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1"), QStringLiteral("body"), QString()));
    f.act(NotchAction::Kind::copyCode);
    QVERIFY(f.clipboard->copies.isEmpty());
    QVERIFY(!f.model().feedback());
    QCOMPARE(f.events.size(), 1);
}

// A click opens the card and pins it. The pin matters when the pointer leaves: an unpinned card
// collapses, a pinned one stays open.
void NotchControllerTest::expandPinsTheCard()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.act(NotchAction::Kind::expand);
    QCOMPARE(f.state(), NotchState::expanded);
    QVERIFY(f.notch->isPinned());
    QCOMPARE(f.events.last(), QStringLiteral("notch: expand+pin (click) m1"));
    // A pinned card stays open when the pointer leaves, and closes 45 s after the click.
    f.advance(10s);
    f.hover(false);
    QCOMPARE(f.state(), NotchState::expanded);
    // 10 s have passed since the click, so 35 s of the 45 s are left. The pointer leaving did not
    // restart them.
    QVERIFY(f.closesAfter(35s));

    // Re-entering a pinned card cancels its timer: it stays until an action closes it.
    f.arrive(frame(QStringLiteral("bob"), QStringLiteral("m2")));
    // m1 closed a moment ago, so m2 arrived within the 320 ms wait and is already on screen.
    f.act(NotchAction::Kind::expand);
    f.hover(true);
    f.hover(false);
    // Leaving does not bring the cancelled timer back, so the card is still open far beyond 45 s.
    f.advance(1000s);
    QCOMPARE(f.state(), NotchState::expanded);
    f.act(NotchAction::Kind::dismiss);
    QCOMPARE(f.state(), NotchState::hidden);
    // The pin has to go with the card, or the next message would start out pinned.
    QVERIFY(!f.notch->isPinned());
    QCOMPARE(f.events.last(), QStringLiteral("notch: dismiss (red dot) m2"));
}

void NotchControllerTest::replyRowTakesTheKeyboard()
{
    Fixture f;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    f.hover(true);
    f.act(NotchAction::Kind::beginReply);
    QVERIFY(f.model().replyVisible());
    // The panel takes keyboard input while the row is open, so that the user can type into it.
    QVERIFY(f.panel->keyboard);
    // The open row keeps the card up when the pointer leaves.
    f.hover(false);
    f.advance(1000s);
    QCOMPARE(f.state(), NotchState::expanded);
    f.model().setReplyText(QStringLiteral("draft"));
    f.act(NotchAction::Kind::cancelReply);
    // Cancelling throws the draft away, unlike a close, which keeps the typed text.
    QCOMPARE(f.model().replyText(), QString());
    QVERIFY(!f.model().replyVisible());
    // The keyboard has to be given back as soon as the row closes, or the user's typing would
    // still go to the capsule.
    QVERIFY(!f.panel->keyboard);
    QCOMPARE(f.events.last(), QStringLiteral("notch: reply cancelled (esc) m1"));
    // With the pointer outside and the row closed, nothing holds the card any more, and it goes
    // after 2.5 s.
    QVERIFY(f.closesAfter(2500ms));
}

// The callback is optional here: without it the action is still logged and still closes the
// capsule.
void NotchControllerTest::openApp_data()
{
    QTest::addColumn<bool>("callbackSet");
    QTest::newRow("with onOpenApp") << true;
    QTest::newRow("without onOpenApp") << false;
}

void NotchControllerTest::openApp()
{
    QFETCH(bool, callbackSet);
    Fixture f;
    if (!callbackSet)
        f.notch->onOpenApp = nullptr;
    f.arrive(frame(QStringLiteral("alice"), QStringLiteral("m1")));
    // Drops the line for the show, so the list compared below holds what the action caused and
    // nothing else.
    f.events.clear();
    f.act(NotchAction::Kind::openApp);
    // The log line comes first and the callback second; the shared event list makes this order
    // visible.
    QStringList expected{QStringLiteral("notch: openApp → @alice m1")};
    if (callbackSet)
        expected << QStringLiteral("onOpenApp alice");
    QCOMPARE(f.events, expected);
    QCOMPARE(f.state(), NotchState::hidden);
}

// Creates the application object and runs the tests. The moc file is included after it because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(NotchControllerTest)
#include "tst_notch_controller.moc"
