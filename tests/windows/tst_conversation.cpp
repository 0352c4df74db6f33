#include "../state/StandInWeb.h"

#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "state/Format.h"
#include "support/ScopedFormatEnvironment.h"
#include "support/TestSupport.h"
#include "ui/SelectableText.h"
#include "windows/HandleLabel.h"
#include "windows/LazyStack.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeConversationView.h"
#include "windows/Native/NativeMessageBubble.h"
#include "windows/Native/NativeSplitView.h"
#include "windows/SharedUI.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

namespace {

// Message content with the body under the key "text", built directly so that sample messages need
// no JSON parsing.
JSONValue textContent(const QString &text)
{
    return JSONValue::fromObject({{QStringLiteral("text"), JSONValue::fromString(text)}});
}

// A message with no delivery status; tests that need one set it afterwards. Its text is "message "
// plus the id, the same text serverMessage writes, so a message reads alike whether it comes from
// a model or from the server.
Message chat(const QString &id, const QString &peer, const QString &createdAt,
             const QString &direction = QStringLiteral("in"))
{
    return Message{id,
                   peer,
                   direction,
                   QStringLiteral("chat"),
                   std::nullopt,
                   createdAt,
                   textContent(QStringLiteral("message ") + id)};
}

// "2025-06-<day>T<hour>:<minute>:00Z"
QString june(int day, int hour, int minute = 0)
{
    // Each number is padded to two digits: june(15, 8, 5) gives "2025-06-15T08:05:00Z". Nothing is
    // range checked, so a minute of 60 would give a time that can't be read.
    return QStringLiteral("2025-06-%1T%2:%3:00Z")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// The clock at noon on 15 June 2025, in UTC.
Format::Environment midJune()
{
    // Under this clock june(15, …) is labelled 今天 and june(14, …) 昨天, which the expected labels
    // count on. Fixing the zone to UTC keeps a message on the day its text names, wherever the
    // tests run.
    return {QDateTime(QDate(2025, 6, 15), QTime(12, 0), QTimeZone::utc()), QTimeZone::utc(), QLocale(QLocale::Chinese)};
}

// Reduces messages to their ids, so that a failed comparison prints something short and the order
// is still checked.
QStringList ids(const QList<Message> &messages)
{
    QStringList result;
    for (const Message &message : messages)
        result << message.id;
    return result;
}

// The thread as it stands: "day header text" and "#message id", top to bottom; "?" for a row that has
// no widget now.
QStringList threadOutline(const NativeConversationView &view)
{
    // Goes by row number rather than by child widgets, since only the rows give the order on
    // screen. A row without a widget yields null, both casts then give null, and the row ends up
    // as "?".
    QStringList outline;
    const LazyStack &stack = *view.thread();
    for (int row = 0; row < stack.rowCount(); ++row) {
        const QWidget *widget = stack.widget(row);
        if (const auto *bubble = qobject_cast<const NativeMessageBubble *>(widget))
            outline << u'#' + bubble->message().id;
        else if (const auto *header = qobject_cast<const QLabel *>(widget))
            outline << header->text();
        else
            outline << QStringLiteral("?");
    }
    return outline;
}

// The scroll position that brings the bottom of a message's bubble to the bottom of the view.
int bottomOf(const NativeConversationView &view, const QString &messageID)
{
    // Moves the current position by how far the bubble's bottom is from the viewport's: at 500,
    // with that bottom at 450 in a viewport 400 high, the answer is 500 + 450 - 400 = 550. The
    // result is held to the bar's range, because a short thread can't scroll that far. The bubble
    // must exist, so callers ask only for a message whose row is built.
    const QScrollBar *bar = view.thread()->verticalScrollBar();
    const QWidget *bubble = view.bubble(messageID);
    const int bottomInView = bubble->mapTo(view.thread()->viewport(), QPoint(0, bubble->height())).y();
    return std::clamp(bar->value() + bottomInView - view.thread()->viewport()->height(), bar->minimum(),
                      bar->maximum());
}

// `count` messages a minute apart from 08:00 on 15 June, with ids such as "alice0" and "alice1";
// even ones come in, odd ones go out. The index is used as the minute, so `count` must not go
// above 60; spreadThread serves longer threads.
QList<Message> longThread(const QString &peer, int count)
{
    QList<Message> messages;
    for (int i = 0; i < count; ++i)
        messages << chat(peer + QString::number(i), peer, june(15, 8, i),
                         i % 2 ? QStringLiteral("out") : QStringLiteral("in"));
    return messages;
}

// `count` messages of `peer`, a minute apart, ending on 15 June at noon.
QList<Message> spreadThread(const QString &peer, int count)
{
    // Counts back from the end, so the last message is at noon whatever the length: with 3,000
    // messages the first is 2,999 minutes earlier, at 10:01 on 13 June. Real date arithmetic lets
    // the thread run over several days. Multiplying by 60LL does the sum in 64 bits.
    const QDateTime end(QDate(2025, 6, 15), QTime(12, 0), QTimeZone::utc());
    QList<Message> messages;
    for (int i = 0; i < count; ++i)
        messages << chat(peer + QString::number(i), peer, end.addSecs(60LL * (i - count + 1)).toString(Qt::ISODate),
                         i % 2 ? QStringLiteral("out") : QStringLiteral("in"));
    return messages;
}

// The bubbles that exist now.
QList<const NativeMessageBubble *> shownBubbles(const NativeConversationView &view)
{
    // Asks only for rows that have a widget now; day headers among them fail the cast and are left
    // out.
    QList<const NativeMessageBubble *> bubbles;
    for (const int row : view.thread()->realizedRows())
        if (const auto *bubble = qobject_cast<const NativeMessageBubble *>(view.thread()->widget(row)))
            bubbles << bubble;
    return bubbles;
}

// The text is written anew from the id and `content` isn't read, so a test that wants another body
// has to replace "content" in the result. The status key is left out when there is none, which
// keeps "no status" apart from an empty one.
QJsonObject serverMessage(const Message &m)
{
    QJsonObject object = message(m.id, m.peer, m.createdAt, QStringLiteral("message ") + m.id);
    object[QStringLiteral("direction")] = m.direction;
    if (m.status)
        object[QStringLiteral("status")] = *m.status;
    return object;
}

QJsonObject serverState(const QList<Message> &messages, const QList<QJsonObject> &contacts = {})
{
    QList<QJsonObject> objects;
    for (const Message &m : messages)
        objects << serverMessage(m);
    return stateDocument(contacts, objects);
}

// The stand-in server and a started store that reads it.
struct LiveSource {
    StandInWeb web; // first: it points the store's client at itself
    // Declared second, so it is also destroyed first, while the server it reads from still exists.
    AppState app;

    // Serves `thread` and waits until the store has `peer`'s messages of it.
    bool serve(const QList<Message> &thread, const QString &peer)
    {
        // The document is in place before anything starts, so the very first read finds it. Later
        // calls only swap the document and leave it to the running client to fetch it.
        web.serveState(serverState(thread));
        if (!app.client().isStarted()) {
            if (!web.start())
                return false;
            app.client().start();
        }
        // Only the number of the peer's messages is waited for. A call that alters messages
        // without adding or removing one returns at once, and the test must then wait for the
        // alteration itself.
        const qsizetype count =
            std::count_if(thread.cbegin(), thread.cend(), [&](const Message &m) { return m.peer == peer; });
        // Runs the event loop while waiting, which the client needs to receive anything. False
        // after qWaitFor's default of five seconds; callers wrap the call in QVERIFY.
        return QTest::qWaitFor([&] { return app.conversation(peer).size() == count; });
    }
};

} // namespace

// Lets a list of messages be a column of dayGroups_data. The macro specializes a Qt template, so
// it has to stand outside the anonymous namespace and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(QList<Message>)

// One conversation's thread: its days, where it opens and follows, its title area, and which source it reads.
class ConversationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void dayGroups_data();
    void dayGroups();
    void unreadableTimesStandFirst();
    void threadShowsDaysInOrder();
    void opensAtTheNewestMessage();
    void emptyConversation();
    void titleArea();
    void anotherConversationGlidesToItsLastMessage();
    void followsNewMessagesOfTheLiveState();
    void previewReadsOnlyItsModel();
    void longThreadsOpenAtOnce_data();
    void longThreadsOpenAtOnce();
    void opensAtTheNewestMessageWhenTheStateComesAfterTheWindow_data();
    void opensAtTheNewestMessageWhenTheStateComesAfterTheWindow();
    void pollsKeepBubblesAndSelections();
    void changedMessagesShowChangedWithAnAppendedOne_data();
    void changedMessagesShowChangedWithAnAppendedOne();
    void aClosedWindowWaits();
    void aNewDayArrivingGetsItsHeader();
    void screenshot();
    void longMessagesScreenshot();
};

// Qt Test calls this before each test function and again before each data row. Removing the stored
// unread state matters most to followsNewMessagesOfTheLiveState, whose counts of 20 and 21 would
// be off if an earlier run had left messages marked as read. The variable is cleared so that the
// caller's environment doesn't reach the tests.
void ConversationTest::init()
{
    qunsetenv("QUILLMOTE_BIN");
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

// Each row gives a thread and the groups expected of it as two parallel lists: labels[i] is the
// header over the ids in days[i]. The labels hold only under the clock of midJune, which dayGroups
// installs.
void ConversationTest::dayGroups_data()
{
    QTest::addColumn<QList<Message>>("thread");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<QStringList>>("days");
    const QString p = QStringLiteral("alice");

    // No messages give no groups at all, not one group with nothing in it.
    QTest::newRow("none") << QList<Message>{} << QStringList{} << QList<QStringList>{};
    // The last two messages are only 65 minutes apart, 23:00 and 00:05, yet fall into different
    // groups: the calendar day decides, not the time between them.
    QTest::newRow("three of one day, one of the next")
        << QList<Message>{chat(QStringLiteral("a"), p, june(14, 9)), chat(QStringLiteral("b"), p, june(14, 10)),
                          chat(QStringLiteral("c"), p, june(14, 23)), chat(QStringLiteral("d"), p, june(15, 0, 5))}
        << QStringList{QStringLiteral("昨天"), QStringLiteral("今天")}
        << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("d")}};
    // The year is part of the label only when it differs from the clock's year, hence 2024年3月1日
    // beside a plain 6月1日.
    QTest::newRow("earlier days") << QList<Message>{chat(QStringLiteral("a"), p,
                                                         QStringLiteral("2024-03-01T10:00:00Z")),
                                                    chat(QStringLiteral("b"), p, june(1, 10))}
                                  << QStringList{QStringLiteral("2024年3月1日"), QStringLiteral("6月1日")}
                                  << QList<QStringList>{{QStringLiteral("a")}, {QStringLiteral("b")}};
    // Each key has one group, where it first occurs, whatever stands between its messages.
    QTest::newRow("a day that comes back")
        << QList<Message>{chat(QStringLiteral("a"), p, june(14, 9)), chat(QStringLiteral("b"), p, june(15, 9)),
                          chat(QStringLiteral("c"), p, june(14, 11))}
        << QStringList{QStringLiteral("昨天"), QStringLiteral("今天")}
        << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("c")}, {QStringLiteral("b")}};
    // A time that can't be parsed serves as both key and label just as it is written, so the two
    // messages marked "soon" share a group although another stands between them.
    QTest::newRow("unreadable times by their raw text")
        << QList<Message>{chat(QStringLiteral("a"), p, QStringLiteral("soon")),
                          chat(QStringLiteral("b"), p, QStringLiteral("")),
                          chat(QStringLiteral("c"), p, QStringLiteral("soon"))}
        << QStringList{QStringLiteral("soon"), QStringLiteral("")}
        << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("c")}, {QStringLiteral("b")}};
}

void ConversationTest::dayGroups()
{
    QFETCH(QList<Message>, thread);
    QFETCH(QStringList, labels);
    QFETCH(QList<QStringList>, days);
    // Has to be in place before groups() runs, because the labels are worked out relative to the
    // current time. It is scoped to this function, so the next test doesn't inherit the fixed
    // clock.
    const ScopedFormatEnvironment environment(midJune());
    const QList<NativeDayGroup> groups = NativeConversationView::groups(thread);
    QStringList shownLabels;
    QList<QStringList> shownDays;
    for (const NativeDayGroup &group : groups) {
        // The key must be the day key of the group's own messages. Taking the first one relies on
        // a group never being empty, as it comes into being with its first message.
        QCOMPARE(group.key, Format::dayKey(group.messages.first().createdAt));
        shownLabels << group.label;
        shownDays << ids(group.messages);
    }
    // Labels and ids are compared as whole lists, which also catches a missing, surplus or
    // misplaced group.
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownDays, days);
}

// A bare date such as "2025-06-15" counts as unreadable here, so its message stands above even the
// older day and its header shows the raw text. The messages are passed in as late, odd, early,
// which the expected outline matches only if the view sorts them.
void ConversationTest::unreadableTimesStandFirst()
{
    const ScopedFormatEnvironment environment(midJune());
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {},
                          {chat(QStringLiteral("late"), QStringLiteral("alice"), june(15, 9)),
                           chat(QStringLiteral("odd"), QStringLiteral("alice"), QStringLiteral("2025-06-15")),
                           chat(QStringLiteral("early"), QStringLiteral("alice"), june(14, 9))},
                          {});
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("alice"), false);
    view.show(); // rows are made on screen
    QCOMPARE(threadOutline(view),
             (QStringList{QStringLiteral("2025-06-15"), QStringLiteral("#odd"), QStringLiteral("昨天"),
                          QStringLiteral("#early"), QStringLiteral("今天"), QStringLiteral("#late")}));
    // The newest message is the last one after sorting, "late", not "early", which was passed in
    // last.
    QCOMPARE(view.lastMessageID(), std::optional<QString>(QStringLiteral("late")));
}

// The newest message is passed in first and must come out last. Message "x" belongs to bob and has
// the same time as "a", so it would show up in the outline if the thread weren't filtered by peer.
void ConversationTest::threadShowsDaysInOrder()
{
    const ScopedFormatEnvironment environment(midJune());
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {},
                          {chat(QStringLiteral("d"), QStringLiteral("alice"), june(15, 1)),
                           chat(QStringLiteral("a"), QStringLiteral("alice"), june(14, 9)),
                           chat(QStringLiteral("x"), QStringLiteral("bob"), june(14, 9)),
                           chat(QStringLiteral("b"), QStringLiteral("alice"), june(14, 10)),
                           chat(QStringLiteral("c"), QStringLiteral("alice"), june(14, 11))},
                          {});
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("alice"), false);
    view.show(); // rows are made on screen
    QCOMPARE(threadOutline(view), (QStringList{QStringLiteral("昨天"), QStringLiteral("#a"), QStringLiteral("#b"),
                                               QStringLiteral("#c"), QStringLiteral("今天"), QStringLiteral("#d")}));
    // Route and search changes of the model leave the thread as it is, bubbles included.
    NativeMessageBubble *first = view.bubble(QStringLiteral("a"));
    // Both the search and the route name the other conversation, so a view that took its peer from
    // the model rather than from its own setting would change here.
    model.setSearch(QStringLiteral("bob"));
    model.setRoute(NativeRoute::conversation(QStringLiteral("bob")));
    // Compares pointers, since a bubble that had been thrown away and rebuilt with the same
    // message would still give the same outline.
    QCOMPARE(view.bubble(QStringLiteral("a")), first);
    QCOMPARE(threadOutline(view), (QStringList{QStringLiteral("昨天"), QStringLiteral("#a"), QStringLiteral("#b"),
                                               QStringLiteral("#c"), QStringLiteral("今天"), QStringLiteral("#d")}));
}

// Covers three ways of coming on screen: the first show, hiding and showing again, and being added
// to a window that is already visible. In each the view must stand at the newest message.
void ConversationTest::opensAtTheNewestMessage()
{
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {},
                          longThread(QStringLiteral("alice"), 30), {});
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("alice"), false);
    view.resize(520, 420);
    view.show();
    // At once, without gliding.
    const QScrollBar *bar = view.thread()->verticalScrollBar();
    // Makes sure the thread is taller than the view. If nothing could scroll, every position would
    // be 0 and the comparisons below would hold without proving anything.
    QVERIFY(bar->maximum() > 0);
    // Checked straight after show(), before the event loop has run, so a view still gliding
    // towards the end would fail here.
    QCOMPARE(bar->value(), bottomOf(view, QStringLiteral("alice29")));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);
    // The same check once exposure and pending layout work have been handled, as either could
    // change row heights and leave the view short of the end.
    QCOMPARE(bar->value(), bottomOf(view, QStringLiteral("alice29")));
    const QRect last(view.bubble(QStringLiteral("alice29"))->mapTo(view.thread()->viewport(), QPoint(0, 0)),
                     view.bubble(QStringLiteral("alice29"))->size());
    // bottom() of a QRect is the last row of pixels inside it, hence the + 1: a bubble at y 340
    // and 60 high has bottom() 399 and ends at 400. This measures the bubble directly, because
    // bottomOf is clamped to the bar's range and wouldn't show a gap below the last message.
    QCOMPARE(last.bottom() + 1, view.thread()->viewport()->height());

    // Coming on screen again returns to the newest message.
    view.hide();
    // Scrolled to the top while hidden, so that only the following show() can bring the view back
    // to the end.
    view.thread()->verticalScrollBar()->setValue(0);
    view.show();
    QCOMPARE(bar->value(), bottomOf(view, QStringLiteral("alice29")));

    // Placed into a window already on screen.
    QWidget host;
    // The layout belongs to `host` and hands it the view added below, so both go with the window.
    // `host` is declared after the model and is therefore destroyed before it, while the view can
    // still refer to it.
    auto *column = new QVBoxLayout(&host);
    host.resize(700, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto *placed = new NativeConversationView(AppState::_preview(), model, QStringLiteral("alice"), false);
    column->addWidget(placed);
    // A child added to a visible window is shown by the event loop, not by addWidget itself, so
    // both this and the position are waited for.
    QTRY_VERIFY(placed->isVisible());
    QTRY_COMPARE(placed->thread()->verticalScrollBar()->value(), bottomOf(*placed, QStringLiteral("alice29")));
    // Rules out that the comparison above held merely because both sides were 0.
    QVERIFY(placed->thread()->verticalScrollBar()->value() > 0);
}

// carol is a contact but has no messages, while alice has three. The thread must stay empty
// without borrowing alice's, and the title and the footer hint are there all the same.
void ConversationTest::emptyConversation()
{
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")},
                          {Contact{QStringLiteral("carol"), QStringLiteral("SHA256:carol"), std::nullopt}},
                          longThread(QStringLiteral("alice"), 3), {});
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("carol"), false);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(threadOutline(view), QStringList{});
    // With no messages there is no last id, rather than an empty one.
    QCOMPARE(view.lastMessageID(), std::nullopt);
    QCOMPARE(view.thread()->verticalScrollBar()->value(), 0);
    const auto *hint = view.findChild<QLabel *>(QStringLiteral("footerHint"));
    QVERIFY(hint && hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("在 CLI 回复 · App 仅查看"));
    QCOMPARE(view.toolbarContent()->findChild<AgentAvatar *>()->handle(), QStringLiteral("carol"));
    QCOMPARE(view.toolbarContent()->findChild<HandleLabel *>()->text().plainText(), QStringLiteral("@carol"));
}

void ConversationTest::titleArea()
{
    // 130 characters, far too wide for the title area, so the text must be shortened. The distinct
    // ending shows that the cut is in the middle and the tail is kept. The second contact of the
    // same handle has a fingerprint without the "SHA256:" prefix, so the search below finds a
    // label only if the first contact was used.
    const QString fingerprint = QStringLiteral("SHA256:") + QString(120, u'f') + QStringLiteral("END");
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")},
                          {Contact{QStringLiteral("alice"), fingerprint, std::nullopt},
                           Contact{QStringLiteral("alice"), QStringLiteral("second"), std::nullopt}},
                          longThread(QStringLiteral("alice"), 2) + longThread(QStringLiteral("bob"), 2), {});
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("alice"), false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget *title = view.toolbarContent();
    QVERIFY(title->isVisible());
    QCOMPARE(title->findChild<AgentAvatar *>()->handle(), QStringLiteral("alice"));
    QCOMPARE(title->findChild<AgentAvatar *>()->tileSize(), 24.0);
    QCOMPARE(title->findChild<HandleLabel *>()->text().plainText(), QStringLiteral("@alice"));
    // The first contact's fingerprint, on one line, cut in its middle to fit.
    QLabel *shown = nullptr;
    // The label is found by what it shows, since the title area holds other labels too. Hidden
    // ones are skipped because they aren't on display, whatever text they hold.
    for (QLabel *label : title->findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("SHA256:")))
            shown = label;
    QVERIFY(shown);
    QVERIFY(shown->text().contains(u'…'));
    QVERIFY(shown->text().endsWith(QStringLiteral("END")));
    QVERIFY(shown->width() <= 220);
    QVERIFY(!shown->wordWrap());

    // A peer that is no contact shows its handle alone.
    view.setPeer(QStringLiteral("bob"));
    // `title` was fetched before setPeer, so these checks also require the title widget to be kept
    // and updated in place, not replaced by a new one.
    QCOMPARE(title->findChild<AgentAvatar *>()->handle(), QStringLiteral("bob"));
    QCOMPARE(title->findChild<HandleLabel *>()->text().plainText(), QStringLiteral("@bob"));
    // A hidden label may still hold the old fingerprint; only a visible one would be wrong.
    for (const QLabel *label : title->findChildren<QLabel *>())
        QVERIFY(!label->isVisible() || !label->text().startsWith(QStringLiteral("SHA256:")));
}

void ConversationTest::anotherConversationGlidesToItsLastMessage()
{
    // bob's thread is ten messages longer than alice's, which puts its end further down than the
    // position the view starts from. The glide therefore has somewhere to go.
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {},
                          longThread(QStringLiteral("alice"), 30) + longThread(QStringLiteral("bob"), 40), {});
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("alice"), false);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QScrollBar *bar = view.thread()->verticalScrollBar();
    const int alicesEnd = bar->value();
    QCOMPARE(alicesEnd, bottomOf(view, QStringLiteral("alice29")));

    view.setPeer(QStringLiteral("bob"));
    QCOMPARE(view.lastMessageID(), std::optional<QString>(QStringLiteral("bob39")));
    // Taken right after the switch, which already requires bob39 to have a bubble although the
    // view hasn't arrived there yet.
    const int target = bottomOf(view, QStringLiteral("bob39"));
    QVERIFY(target > alicesEnd);
    // No events run between setPeer and this line, so a view that jumped would already be at the
    // target. The wait that follows lets the glide finish.
    QVERIFY(bar->value() < target); // not a jump
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), target, 3000);
}

void ConversationTest::followsNewMessagesOfTheLiveState()
{
    StandInWeb web;
    QList<Message> thread = longThread(QStringLiteral("alice"), 20);
    thread << chat(QStringLiteral("b1"), QStringLiteral("bob"),
                   june(15, 9)); // the newest conversation, selected and read
    // Served before the server and the client start, so the first read already brings the whole
    // thread.
    web.serveState(serverState(thread));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_COMPARE(app.conversation(QStringLiteral("alice")).size(), 20);
    // The starting point for the count at the end of the test: none of alice's twenty messages is
    // read, because bob's conversation is the one selected.
    const int unreadBefore = app.unread().unreadCount(QStringLiteral("alice"), app.index());
    QCOMPARE(unreadBefore, 20);

    // The model is empty and the last argument is true, so everything this view shows has to come
    // from `app`.
    NativeConversationView view(app, NativeChatModel::_empty(), QStringLiteral("alice"), true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.thread()->verticalScrollBar();
    QCOMPARE(bar->value(), bottomOf(view, QStringLiteral("alice19")));

    // A change that keeps the last message (its delivery status) moves nothing.
    bar->setValue(0);
    // Index 19 is alice19, the last of her messages; bob's stands after it in the list. The id of
    // the last message stays the same and only its status changes.
    thread[19].status = QStringLiteral("read");
    web.serveState(serverState(thread));
    // Waits on the bubble rather than on the store, so the view is known to have handled the
    // change before its position is looked at.
    QTRY_VERIFY(view.bubble(QStringLiteral("alice19"))->message().status ==
                std::optional<QString>(QStringLiteral("read")));
    // Gives an unwanted glide time to start; without the pause the position could still be 0 by
    // chance.
    QTest::qWait(300);
    QCOMPARE(bar->value(), 0);

    // A new last message is glided to.
    int valueAtArrival = -1;
    // -1 means "not recorded yet", a value that a bar starting at 0 never has.
    int targetAtArrival = -1;
    connect(&app, &AppState::changed, this, [&] {
        // The signal can also come for a document without the new message, so the id is checked,
        // and only the first match is recorded. Reading the position inside the signal catches it
        // before the glide has finished; polling from outside might see only the end.
        if (valueAtArrival < 0 && view.lastMessageID() == std::optional<QString>(QStringLiteral("alice20"))) {
            valueAtArrival = bar->value();
            targetAtArrival = bottomOf(view, QStringLiteral("alice20"));
        }
    });
    // At 08:59 it follows alice19 (08:19) but is still older than bob's message of 09:00, so bob's
    // conversation stays the newest one.
    thread << chat(QStringLiteral("alice20"), QStringLiteral("alice"), june(15, 8, 59));
    web.serveState(serverState(thread));
    QTRY_VERIFY(valueAtArrival >= 0);
    // Strictly less: at the moment of arrival the view was still on its way, so it glided and
    // didn't jump.
    QVERIFY(valueAtArrival < targetAtArrival);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bottomOf(view, QStringLiteral("alice20")), 3000);

    // Showing the conversation marked nothing read.
    QCOMPARE(app.unread().unreadCount(QStringLiteral("alice"), app.index()), 21);
}

void ConversationTest::previewReadsOnlyItsModel()
{
    StandInWeb web;
    // The word "live" is in the message id and in the contact's fingerprint, so anything from the
    // store that slipped into the preview could be recognised.
    web.serveState(serverState({chat(QStringLiteral("live"), QStringLiteral("alice"), june(15, 9))},
                               {contact(QStringLiteral("alice"), QStringLiteral("SHA256:live"))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_VERIFY(!app.conversation(QStringLiteral("alice")).isEmpty());

    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {},
                          {chat(QStringLiteral("sample"), QStringLiteral("alice"), june(15, 8))}, {});
    // Both views get the same store and the same model and differ only in the last argument, which
    // picks the source: false reads the model, true the store.
    NativeConversationView preview(app, model, QStringLiteral("alice"), false);
    NativeConversationView live(app, model, QStringLiteral("alice"), true);
    preview.show(); // rows are made on screen
    live.show();
    // Only the last row is compared, because the day header above it depends on today's date and
    // this test doesn't fix the clock.
    QCOMPARE(threadOutline(preview).last(), QStringLiteral("#sample"));
    QCOMPARE(threadOutline(live).last(), QStringLiteral("#live"));
    for (const QLabel *label : preview.toolbarContent()->findChildren<QLabel *>())
        QVERIFY(!label->isVisibleTo(&preview) || !label->text().contains(QStringLiteral("live")));
    QTRY_VERIFY(!live.toolbarContent()->findChildren<QLabel *>().isEmpty());

    // The live state changes; the preview's thread does not.
    web.serveState(serverState({chat(QStringLiteral("live"), QStringLiteral("alice"), june(15, 9)),
                                chat(QStringLiteral("live2"), QStringLiteral("alice"), june(15, 10))}));
    // The live view is waited for first. Once it has the new message, the store's change has gone
    // out, and an unchanged preview then means something.
    QTRY_VERIFY(live.lastMessageID() == std::optional<QString>(QStringLiteral("live2")));
    // mid(1) drops the day header, whose wording depends on the clock.
    QCOMPARE(threadOutline(preview).mid(1), QStringList{QStringLiteral("#sample")});
}

// Both sizes must meet the same limits on time and on bubbles, so the work of opening a thread
// can't grow in step with its length.
void ConversationTest::longThreadsOpenAtOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("3,000") << 3000;
    QTest::newRow("10,000") << 10000;
}

// Only what is in and near view is built: the thread opens at its newest message at once, and
// scrolling up builds the older ones.
void ConversationTest::longThreadsOpenAtOnce()
{
    QFETCH(int, count);
    const ScopedFormatEnvironment environment(midJune());
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {},
                          spreadThread(QStringLiteral("alice"), count) + spreadThread(QStringLiteral("bob"), 1), {});
    // Opens on bob's single message, so that the window is already set up and the timer below
    // measures only the switch to the long thread.
    NativeConversationView view(AppState::_preview(), model, QStringLiteral("bob"), false);
    view.resize(620, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QElapsedTimer opening;
    opening.start();
    view.setPeer(QStringLiteral("alice"));
    // Delivers the events that setPeer posted, layout requests among them, so that their cost
    // falls inside the measured time.
    QCoreApplication::sendPostedEvents();
    QVERIFY2(opening.elapsed() < 5000, qPrintable(QString::number(opening.elapsed())));
    const QString last = QStringLiteral("alice") + QString::number(count - 1);
    const QList<NativeDayGroup> days = view.groups();
    // Under the fixed UTC clock 3,000 messages run from 13 to 15 June, which makes 3,003 rows;
    // 10,000 begin on 8 June and make 10,008. Rows are counted in full even though few of them
    // have a widget.
    QCOMPARE(view.thread()->rowCount(), count + days.size()); // each day under its header
    QVERIFY(view.bubble(last));
    // A bound on what is built, not an exact number, since that depends on row heights and fonts.
    QVERIFY2(shownBubbles(view).size() < 200, qPrintable(QString::number(shownBubbles(view).size())));
    QScrollBar *bar = view.thread()->verticalScrollBar();
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bottomOf(view, last), 3000);

    bar->setValue(0);
    QVERIFY(view.bubble(QStringLiteral("alice0")));
    // Building the oldest rows isn't enough: the far end must give up its bubble, or scrolling
    // through would pile up widgets for the whole thread.
    QVERIFY(!view.bubble(last));
    QCOMPARE(threadOutline(view).first(), days.first().label);
}

void ConversationTest::opensAtTheNewestMessageWhenTheStateComesAfterTheWindow_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("chosenBefore"); // opened on the peer, as a link does
    QTest::newRow("100") << 100 << false;
    QTest::newRow("3,000") << 3000 << false;
    QTest::newRow("3,000, opened on the peer") << 3000 << true;
}

// The usual first opening: the window shows before the first read of the state has come, and the
// conversation chosen then is built in a window on screen (or, opened on the peer, is there already and
// glides to the newest message). The
// rows that come into view on the way differ in height from those counted before; the view still ends
// at the newest message's bottom.
void ConversationTest::opensAtTheNewestMessageWhenTheStateComesAfterTheWindow()
{
    QFETCH(int, count);
    QFETCH(bool, chosenBefore);
    const ScopedFormatEnvironment environment(midJune());
    const QString peer = QStringLiteral("alice");
    // Older messages short, newer ones longer: what the stack counts for unmeasured rows keeps changing.
    QList<QJsonObject> thread;
    for (const Message &m : spreadThread(peer, count)) {
        QJsonObject object = serverMessage(m);
        // Whole-number division steps the length up from 1 to 12 repeats: of 3,000 messages the
        // first 250 have one, the next 250 two, and the last has 1 + 12 * 2999 / 3000 = 12.
        // `thread.size()` is the index of the message being made.
        const int repeats = 1 + 12 * static_cast<int>(thread.size()) / count;
        // Replaces the standard text of serverMessage. The space after the id gives the text
        // places to wrap, so more repeats make a taller bubble.
        object[QStringLiteral("content")] = QJsonObject{{QStringLiteral("text"), (m.id + u' ').repeated(repeats)}};
        thread << object;
    }
    LiveSource live;
    if (chosenBefore) // its empty thread shows until the first read
        live.app.setSelection(DetailSelection::conversation(peer));
    else // the first read found nothing yet
        QVERIFY(live.serve({}, peer));
    // Built before the thread is served, which is the order under test.
    NativeSplitView window(live.app, NativeChatModel::_empty(), true);
    window.resize(980, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without a choice made beforehand the detail side must not show a conversation yet; otherwise
    // the row would be testing the other case.
    QCOMPARE(qobject_cast<NativeConversationView *>(window.detail()) != nullptr, chosenBefore);

    live.web.serveState(stateDocument({}, thread));
    // True only for the row opened on the peer. In the others serve() has already started the
    // client, which picks up the new document by itself.
    if (!live.app.client().isStarted()) {
        QVERIFY(live.web.start());
        live.app.client().start();
    }
    const QString last = peer + QString::number(count - 1);
    // Looked up afresh each time, because the window may put another detail widget in place when
    // the state arrives; a pointer kept from before could be stale.
    const auto view = [&] { return qobject_cast<NativeConversationView *>(window.detail()); };
    // How far the last bubble's bottom is below the viewport's bottom; INT_MAX while it has no bubble.
    const auto belowTheBottom = [&] {
        // The result is 0 when the two bottoms meet, positive while the bubble reaches below the
        // view and negative when there is room under it. The huge value for a missing bubble can't
        // be mistaken for having arrived.
        const QWidget *bubble = view() ? view()->bubble(last) : nullptr;
        if (!bubble)
            return std::numeric_limits<int>::max();
        const QWidget *viewport = view()->thread()->viewport();
        return bubble->mapTo(viewport, QPoint(0, bubble->height())).y() - viewport->height();
    };
    QTRY_COMPARE_WITH_TIMEOUT(belowTheBottom(), 0, 3000);
    QTest::qWait(300); // nothing moves it away once it is there
    // A second look after the pause, since rows measured late could still shift the content after
    // the position was first right.
    QCOMPARE(belowTheBottom(), 0);
    QVERIFY(
        window.grab().save(TestSupport::artifactsDir() + QStringLiteral("/conversation-first-open-%1.png").arg(count)));
}

// A poll that brings the same document touches no bubble; one that adds a message keeps the others,
// and a selection in them.
void ConversationTest::pollsKeepBubblesAndSelections()
{
    LiveSource live;
    QList<Message> thread = longThread(QStringLiteral("alice"), 20);
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    NativeConversationView view(live.app, NativeChatModel::_empty(), QStringLiteral("alice"), true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The pointers themselves are kept, so the comparison after the poll fails if a bubble was
    // rebuilt with equal content.
    const QList<const NativeMessageBubble *> before = shownBubbles(view);
    QVERIFY(!before.isEmpty());
    auto *text = view.bubble(QStringLiteral("alice19"))->findChild<SelectableText *>();
    // Selects the first seven characters of "message alice19", that is "message".
    text->select(0, 7);

    // The signal is the sign that the refresh has come through. Comparing the bubbles before it
    // would pass simply because nothing had happened yet.
    QSignalSpy announced(&live.app, &AppState::changed);
    live.app.client().refresh();
    QTRY_VERIFY(announced.count() > 0);
    QCOMPARE(shownBubbles(view), before);
    QCOMPARE(text->selectedText(), QStringLiteral("message"));

    // One more message is one more row; every other row keeps its bubble.
    const int rows = view.thread()->rowCount();
    thread << chat(QStringLiteral("alice20"), QStringLiteral("alice"), june(15, 8, 59));
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    QTRY_VERIFY(view.bubble(QStringLiteral("alice20")) != nullptr);
    // Exactly one row more: the new message falls on the day already shown and needs no further
    // header.
    QCOMPARE(view.thread()->rowCount(), rows + 1);
    for (const NativeMessageBubble *bubble : before)
        QCOMPARE(view.bubble(bubble->message().id), bubble);
    // The text widget inside the bubble must be the same one too, as the selection lives in it.
    QCOMPARE(view.bubble(QStringLiteral("alice19"))->findChild<SelectableText *>(), text);
    QCOMPARE(text->selectedText(), QStringLiteral("message"));
}

void ConversationTest::changedMessagesShowChangedWithAnAppendedOne_data()
{
    // Index of the message that changes, in a thread of 300.
    QTest::addColumn<int>("changed");
    QTest::newRow("the newest, in view") << 299;
    QTest::newRow("the oldest, far above the view") << 0;
}

// A document that adds a message and also changes an earlier one shows the change too.
void ConversationTest::changedMessagesShowChangedWithAnAppendedOne()
{
    QFETCH(int, changed);
    LiveSource live;
    QList<Message> thread = spreadThread(QStringLiteral("alice"), 300);
    // The changed message is made an outgoing one with a status from the start, so that later only
    // the status differs.
    thread[changed].direction = QStringLiteral("out");
    thread[changed].status = QStringLiteral("delivered");
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    NativeConversationView view(live.app, NativeChatModel::_empty(), QStringLiteral("alice"), true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.bubble(QStringLiteral("alice299")));

    thread[changed].status = QStringLiteral("read");
    // A minute after the thread's last message, which spreadThread puts at noon, so it is added at
    // the end.
    thread << chat(QStringLiteral("alice300"), QStringLiteral("alice"), QStringLiteral("2025-06-15T12:01:00Z"));
    // The wait inside serve() ends because there is one message more; the altered status comes in
    // the same document.
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    QTRY_VERIFY(view.bubble(QStringLiteral("alice300")) != nullptr);
    const QString id = thread[changed].id;
    // Row 0 is the day header, so with the whole thread on one day message i is in row i + 1: the
    // oldest in row 1, alice299 in row 300. Scrolling there is needed because the oldest message
    // has no bubble while the view is at the end.
    view.thread()->verticalScrollBar()->setValue(view.thread()->scrollTargetForBottomOf(changed + 1));
    QTRY_VERIFY(view.bubble(id) != nullptr);
    QCOMPARE(view.bubble(id)->message().status, std::optional(QStringLiteral("read")));
}

// The views of a closed window leave the source's changes until the window shows again.
void ConversationTest::aClosedWindowWaits()
{
    LiveSource live;
    QList<Message> thread = longThread(QStringLiteral("alice"), 3);
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    QWidget window;
    // Owned by `window` through the layout. Closing only hides a widget that isn't set to delete
    // itself, so the pointer stays good after close().
    auto *view = new NativeConversationView(live.app, NativeChatModel::_empty(), QStringLiteral("alice"), true);
    (new QVBoxLayout(&window))->addWidget(view);
    window.resize(520, 420);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.close();

    thread << chat(QStringLiteral("alice3"), QStringLiteral("alice"), june(15, 8, 59));
    // Returns once the store has the fourth message, so the row count below shows the view holding
    // back, not a change still under way.
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    QTest::qWait(50);
    QCOMPARE(view->thread()->rowCount(), 4); // the header and the three messages it had
    window.show();
    QTRY_VERIFY(view->bubble(QStringLiteral("alice3")));
}

// The first message of a new day, arriving in a thread already shown, comes under a header of its own.
void ConversationTest::aNewDayArrivingGetsItsHeader()
{
    // Makes 14 June 昨天 and 15 June 今天, so the outline can name both headers exactly.
    const ScopedFormatEnvironment environment(midJune());
    LiveSource live;
    QList<Message> thread{chat(QStringLiteral("a"), QStringLiteral("alice"), june(14, 9)),
                          chat(QStringLiteral("b"), QStringLiteral("alice"), june(14, 10))};
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    NativeConversationView view(live.app, NativeChatModel::_empty(), QStringLiteral("alice"), true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(threadOutline(view), (QStringList{QStringLiteral("昨天"), QStringLiteral("#a"), QStringLiteral("#b")}));

    thread << chat(QStringLiteral("c"), QStringLiteral("alice"), june(15, 8));
    QVERIFY(live.serve(thread, QStringLiteral("alice")));
    QTRY_VERIFY(view.bubble(QStringLiteral("c")) != nullptr);
    // The new header stands between the old rows and the new message, and the rows of the day
    // before are as they were.
    QCOMPARE(threadOutline(view), (QStringList{QStringLiteral("昨天"), QStringLiteral("#a"), QStringLiteral("#b"),
                                               QStringLiteral("今天"), QStringLiteral("#c")}));
}

void ConversationTest::screenshot()
{
    // A text that doesn't parse becomes a default JSONValue and doesn't fail the test, so a slip
    // in the JSON below would be noticed only in the picture.
    const auto content = [](const char *text) { return JSONValue::parse(QByteArray(text)).value_or(JSONValue()); };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Times are relative to the real clock, as this test doesn't install a fixed one. The messages
    // of about 26 hours ago therefore fall on an earlier day than now, and the picture has more
    // than one day header.
    const auto at = [&](int minutesAgo) { return now.addSecs(-60 * minutesAgo).toString(Qt::ISODate); };
    const QString peer = QStringLiteral("build-agent");
    // Within this function it hides the message() helper that serverMessage calls. Without a
    // status argument the message has none.
    const auto message = [&](const char *id, const char *direction, const char *type, const char *json, int minutesAgo,
                             std::optional<QString> status = std::nullopt) {
        return Message{QString::fromLatin1(id),
                       peer,
                       QString::fromLatin1(direction),
                       QString::fromLatin1(type),
                       std::move(status),
                       at(minutesAgo),
                       content(json)};
    };
    // A mix of directions, message types, statuses and kinds of parts, so that one picture shows
    // many forms of bubble. Neighbouring raw strings are joined by the compiler, which lets one
    // JSON text run over two lines; the comma between parts has to stay inside the quotes.
    const QList<Message> thread{
        message("m1", "in", "chat", R"({"text":"早上好，昨晚的构建失败了，要我看一下吗？"})", 26 * 60),
        message("m2", "out", "chat", R"({"text":"好的，请查一下原因。"})", 26 * 60 - 2, QStringLiteral("read")),
        message("m3", "in", "agent.finding",
                R"({"title":"测试超时","parts":[{"kind":"text","text":"tst_sync 在 120 秒后超时。"},)"
                R"({"kind":"code","path":"tests/sync.cpp","code":"QTRY_VERIFY_WITH_TIMEOUT(done(), 120000);"}]})",
                26 * 60 - 5),
        message("m4", "in", "chat",
                R"({"parts":[{"kind":"tool_call","name":"run_tests"},{"kind":"tool_result","ok":true},)"
                R"({"kind":"file","name":"test-log.txt","bytes":48213},{"kind":"image","alt":"耗时图"}]})",
                40),
        message("m5", "in", "agent.task.plan",
                R"({"name":"修复同步测试","parts":[{"kind":"data","json":{"steps":2,"owner":"me"}}]})", 30),
        message("m6", "out", "chat", R"({"text":"可以，先跑一次完整的测试。"})", 20, QStringLiteral("delivered")),
        message("m7", "in", "agent.discussion", R"({"text":"要不要把超时改成 300 秒？"})", 12),
        message("m8", "in", "chat", R"({"parts":[{"kind":"chart","series":[1,2]}]})", 10),
        message("m9", "out", "chat", R"({"text":"不用，先找到慢的原因。"})", 8, QStringLiteral("queued")),
    };
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")},
                          {Contact{peer, QStringLiteral("SHA256:9f2c4be01d7a55e3c8b1f09a6d2e47c3"), std::nullopt}},
                          thread, {});
    NativeConversationView view(AppState::_preview(), model, peer, false);
    view.resize(640, 1060);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Only the saving is checked. The picture isn't compared with anything and is there to be
    // looked at.
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + QStringLiteral("/conversation.png")));
}

// A thread of long messages at the preview window's narrowest detail column, for a look.
void ConversationTest::longMessagesScreenshot()
{
    // One text with spaces between words and one in Chinese without any, because lines are broken
    // differently in the two.
    const QString latin =
        QStringLiteral("The build of the release branch failed in the integration stage: the sync test timed out "
                       "after 120 seconds while waiting for the second replica, and the retry did not help.");
    const QString cjk =
        QStringLiteral("我看了一下日志：第二个副本在启动时等待锁超过了两分钟，所以同步测试超时。建议先把锁的等待"
                       "时间记录下来，再决定是否需要调整超时，而不是直接把超时改成三百秒。");
    const auto content = [](const QString &json) { return JSONValue::parse(json.toUtf8()).value_or(JSONValue()); };
    const QString peer = QStringLiteral("build-agent");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto message = [&](const char *id, const char *direction, const char *type, const QString &json,
                             int minutesAgo) {
        // The direction is compared through a string_view, since == on two `const char *` would
        // compare addresses, not letters. Outgoing messages get the status "read", incoming ones
        // none.
        return Message{QString::fromLatin1(id),
                       peer,
                       QString::fromLatin1(direction),
                       QString::fromLatin1(type),
                       direction == std::string_view("out") ? std::optional(QStringLiteral("read")) : std::nullopt,
                       now.addSecs(-60 * minutesAgo).toString(Qt::ISODate),
                       content(json)};
    };
    // Turns any text into a JSON string with its escapes. QJsonDocument takes only an array or an
    // object at the top, so the text is wrapped in an array and the brackets are cut off again:
    // ["abc"] becomes "abc", quotes included.
    const auto quoted = [](const QString &text) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    // The JSON is put together by hand around quoted(), which supplies the quotes of each value;
    // adding them here as well would break the text. The finding has both a long title and a long
    // line of code, to show how each fits the width.
    const QList<Message> thread{
        message("l1", "in", "chat", QStringLiteral("{\"text\":") + quoted(latin) + QStringLiteral("}"), 30),
        message("l2", "out", "chat", QStringLiteral("{\"text\":") + quoted(cjk) + QStringLiteral("}"), 25),
        message(
            "l3", "in", "agent.finding",
            QStringLiteral("{\"title\":") +
                quoted(QStringLiteral("Sync test timed out waiting for the second replica to take the lock")) +
                QStringLiteral(",\"parts\":[{\"kind\":\"code\",\"lang\":\"cpp\",\"code\":") +
                quoted(QStringLiteral("QTRY_VERIFY_WITH_TIMEOUT(replica.isReady() && replica.holdsLock(), 120000);")) +
                QStringLiteral("}]}"),
            20),
        message("l4", "out", "chat",
                QStringLiteral("{\"text\":") + quoted(latin + QStringLiteral(" 👍")) + QStringLiteral("}"), 10),
    };
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")}, {}, thread, {});
    NativeConversationView view(AppState::_preview(), model, peer, false);
    view.resize(620, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Makes sure that all four messages have a bubble at this size before the picture is taken.
    for (const char *id : {"l1", "l2", "l3", "l4"})
        QVERIFY(view.bubble(QString::fromLatin1(id)));
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + QStringLiteral("/conversation-long.png")));
}

// Supplies main() with an application object and runs the private slots as tests. The class is
// declared in a .cpp, so the generated .moc has to be included after it, or its Q_OBJECT parts
// would be missing at link time.
QTEST_MAIN(ConversationTest)
#include "tst_conversation.moc"
