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

namespace {

JSONValue textContent(const QString &text)
{
    return JSONValue::fromObject({{QStringLiteral("text"), JSONValue::fromString(text)}});
}

Message chat(const QString &id, const QString &peer, const QString &createdAt, const QString &direction = u"in"_qs)
{
    return Message{id, peer, direction, u"chat"_qs, std::nullopt, createdAt, textContent(u"message "_qs + id)};
}

// "2025-06-<day>T<hour>:<minute>:00Z"
QString june(int day, int hour, int minute = 0)
{
    return QStringLiteral("2025-06-%1T%2:%3:00Z")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// The clock at noon on 15 June 2025, in UTC.
Format::Environment midJune()
{
    return {QDateTime(QDate(2025, 6, 15), QTime(12, 0), QTimeZone::utc()), QTimeZone::utc(), QLocale(QLocale::Chinese)};
}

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
    QStringList outline;
    const LazyStack &stack = *view.thread();
    for (int row = 0; row < stack.rowCount(); ++row) {
        const QWidget *widget = stack.widget(row);
        if (const auto *bubble = qobject_cast<const NativeMessageBubble *>(widget))
            outline << u'#' + bubble->message().id;
        else if (const auto *header = qobject_cast<const QLabel *>(widget))
            outline << header->text();
        else
            outline << u"?"_qs;
    }
    return outline;
}

// The scroll position that brings the bottom of a message's bubble to the bottom of the view.
int bottomOf(const NativeConversationView &view, const QString &messageID)
{
    const QScrollBar *bar = view.thread()->verticalScrollBar();
    const QWidget *bubble = view.bubble(messageID);
    const int bottomInView = bubble->mapTo(view.thread()->viewport(), QPoint(0, bubble->height())).y();
    return std::clamp(bar->value() + bottomInView - view.thread()->viewport()->height(), bar->minimum(),
                      bar->maximum());
}

QList<Message> longThread(const QString &peer, int count)
{
    QList<Message> messages;
    for (int i = 0; i < count; ++i)
        messages << chat(peer + QString::number(i), peer, june(15, 8, i), i % 2 ? u"out"_qs : u"in"_qs);
    return messages;
}

// `count` messages of `peer`, a minute apart, ending on 15 June at noon.
QList<Message> spreadThread(const QString &peer, int count)
{
    const QDateTime end(QDate(2025, 6, 15), QTime(12, 0), QTimeZone::utc());
    QList<Message> messages;
    for (int i = 0; i < count; ++i)
        messages << chat(peer + QString::number(i), peer, end.addSecs(60LL * (i - count + 1)).toString(Qt::ISODate),
                         i % 2 ? u"out"_qs : u"in"_qs);
    return messages;
}

// The bubbles that exist now.
QList<const NativeMessageBubble *> shownBubbles(const NativeConversationView &view)
{
    QList<const NativeMessageBubble *> bubbles;
    for (const int row : view.thread()->realizedRows())
        if (const auto *bubble = qobject_cast<const NativeMessageBubble *>(view.thread()->widget(row)))
            bubbles << bubble;
    return bubbles;
}

QJsonObject serverMessage(const Message &m)
{
    QJsonObject object = message(m.id, m.peer, m.createdAt, u"message "_qs + m.id);
    object[u"direction"_qs] = m.direction;
    if (m.status)
        object[u"status"_qs] = *m.status;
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
    AppState app;

    // Serves `thread` and waits until the store has `peer`'s messages of it.
    bool serve(const QList<Message> &thread, const QString &peer)
    {
        web.serveState(serverState(thread));
        if (!app.client().isStarted()) {
            if (!web.start())
                return false;
            app.client().start();
        }
        const qsizetype count =
            std::count_if(thread.cbegin(), thread.cend(), [&](const Message &m) { return m.peer == peer; });
        return QTest::qWaitFor([&] { return app.conversation(peer).size() == count; });
    }
};

} // namespace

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
    void pollsKeepBubblesAndSelections();
    void changedMessagesShowChangedWithAnAppendedOne_data();
    void changedMessagesShowChangedWithAnAppendedOne();
    void aClosedWindowWaits();
    void screenshot();
    void longMessagesScreenshot();
};

void ConversationTest::init()
{
    qunsetenv("QUILLMOTE_BIN");
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

void ConversationTest::dayGroups_data()
{
    QTest::addColumn<QList<Message>>("thread");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<QStringList>>("days");
    const QString p = u"alice"_qs;

    QTest::newRow("none") << QList<Message>{} << QStringList{} << QList<QStringList>{};
    QTest::newRow("three of one day, one of the next")
        << QList<Message>{chat(u"a"_qs, p, june(14, 9)), chat(u"b"_qs, p, june(14, 10)), chat(u"c"_qs, p, june(14, 23)),
                          chat(u"d"_qs, p, june(15, 0, 5))}
        << QStringList{u"昨天"_qs, u"今天"_qs} << QList<QStringList>{{u"a"_qs, u"b"_qs, u"c"_qs}, {u"d"_qs}};
    QTest::newRow("earlier days") << QList<Message>{chat(u"a"_qs, p, u"2024-03-01T10:00:00Z"_qs),
                                                    chat(u"b"_qs, p, june(1, 10))}
                                  << QStringList{u"2024年3月1日"_qs, u"6月1日"_qs}
                                  << QList<QStringList>{{u"a"_qs}, {u"b"_qs}};
    // Each key has one group, where it first occurs, whatever stands between its messages.
    QTest::newRow("a day that comes back")
        << QList<Message>{chat(u"a"_qs, p, june(14, 9)), chat(u"b"_qs, p, june(15, 9)), chat(u"c"_qs, p, june(14, 11))}
        << QStringList{u"昨天"_qs, u"今天"_qs} << QList<QStringList>{{u"a"_qs, u"c"_qs}, {u"b"_qs}};
    QTest::newRow("unreadable times by their raw text")
        << QList<Message>{chat(u"a"_qs, p, u"soon"_qs), chat(u"b"_qs, p, u""_qs), chat(u"c"_qs, p, u"soon"_qs)}
        << QStringList{u"soon"_qs, u""_qs} << QList<QStringList>{{u"a"_qs, u"c"_qs}, {u"b"_qs}};
}

void ConversationTest::dayGroups()
{
    QFETCH(QList<Message>, thread);
    QFETCH(QStringList, labels);
    QFETCH(QList<QStringList>, days);
    const ScopedFormatEnvironment environment(midJune());
    const QList<NativeDayGroup> groups = NativeConversationView::groups(thread);
    QStringList shownLabels;
    QList<QStringList> shownDays;
    for (const NativeDayGroup &group : groups) {
        QCOMPARE(group.key, Format::dayKey(group.messages.first().createdAt));
        shownLabels << group.label;
        shownDays << ids(group.messages);
    }
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownDays, days);
}

void ConversationTest::unreadableTimesStandFirst()
{
    const ScopedFormatEnvironment environment(midJune());
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {},
                          {chat(u"late"_qs, u"alice"_qs, june(15, 9)), chat(u"odd"_qs, u"alice"_qs, u"2025-06-15"_qs),
                           chat(u"early"_qs, u"alice"_qs, june(14, 9))},
                          {});
    NativeConversationView view(AppState::_preview(), model, u"alice"_qs, false);
    QCOMPARE(threadOutline(view),
             (QStringList{u"2025-06-15"_qs, u"#odd"_qs, u"昨天"_qs, u"#early"_qs, u"今天"_qs, u"#late"_qs}));
    QCOMPARE(view.lastMessageID(), std::optional<QString>(u"late"_qs));
}

void ConversationTest::threadShowsDaysInOrder()
{
    const ScopedFormatEnvironment environment(midJune());
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {},
                          {chat(u"d"_qs, u"alice"_qs, june(15, 1)), chat(u"a"_qs, u"alice"_qs, june(14, 9)),
                           chat(u"x"_qs, u"bob"_qs, june(14, 9)), chat(u"b"_qs, u"alice"_qs, june(14, 10)),
                           chat(u"c"_qs, u"alice"_qs, june(14, 11))},
                          {});
    NativeConversationView view(AppState::_preview(), model, u"alice"_qs, false);
    QCOMPARE(threadOutline(view), (QStringList{u"昨天"_qs, u"#a"_qs, u"#b"_qs, u"#c"_qs, u"今天"_qs, u"#d"_qs}));
    // Route and search changes of the model leave the thread as it is, bubbles included.
    NativeMessageBubble *first = view.bubble(u"a"_qs);
    model.setSearch(u"bob"_qs);
    model.setRoute(NativeRoute::conversation(u"bob"_qs));
    QCOMPARE(view.bubble(u"a"_qs), first);
    QCOMPARE(threadOutline(view), (QStringList{u"昨天"_qs, u"#a"_qs, u"#b"_qs, u"#c"_qs, u"今天"_qs, u"#d"_qs}));
}

void ConversationTest::opensAtTheNewestMessage()
{
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {}, longThread(u"alice"_qs, 30), {});
    NativeConversationView view(AppState::_preview(), model, u"alice"_qs, false);
    view.resize(520, 420);
    view.show();
    // At once, without gliding.
    const QScrollBar *bar = view.thread()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bottomOf(view, u"alice29"_qs));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);
    QCOMPARE(bar->value(), bottomOf(view, u"alice29"_qs));
    const QRect last(view.bubble(u"alice29"_qs)->mapTo(view.thread()->viewport(), QPoint(0, 0)),
                     view.bubble(u"alice29"_qs)->size());
    QCOMPARE(last.bottom() + 1, view.thread()->viewport()->height());

    // Coming on screen again returns to the newest message.
    view.hide();
    view.thread()->verticalScrollBar()->setValue(0);
    view.show();
    QCOMPARE(bar->value(), bottomOf(view, u"alice29"_qs));

    // Placed into a window already on screen.
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    host.resize(700, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto *placed = new NativeConversationView(AppState::_preview(), model, u"alice"_qs, false);
    column->addWidget(placed);
    QTRY_VERIFY(placed->isVisible());
    QTRY_COMPARE(placed->thread()->verticalScrollBar()->value(), bottomOf(*placed, u"alice29"_qs));
    QVERIFY(placed->thread()->verticalScrollBar()->value() > 0);
}

void ConversationTest::emptyConversation()
{
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {Contact{u"carol"_qs, u"SHA256:carol"_qs, std::nullopt}},
                          longThread(u"alice"_qs, 3), {});
    NativeConversationView view(AppState::_preview(), model, u"carol"_qs, false);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(threadOutline(view), QStringList{});
    QCOMPARE(view.lastMessageID(), std::nullopt);
    QCOMPARE(view.thread()->verticalScrollBar()->value(), 0);
    const auto *hint = view.findChild<QLabel *>(u"footerHint"_qs);
    QVERIFY(hint && hint->isVisible());
    QCOMPARE(hint->text(), u"在 CLI 回复 · App 仅查看"_qs);
    QCOMPARE(view.toolbarContent()->findChild<AgentAvatar *>()->handle(), u"carol"_qs);
    QCOMPARE(view.toolbarContent()->findChild<HandleLabel *>()->text().plainText(), u"@carol"_qs);
}

void ConversationTest::titleArea()
{
    const QString fingerprint = u"SHA256:"_qs + QString(120, u'f') + u"END"_qs;
    NativeChatModel model(
        SelfInfo{u"me"_qs, u"SHA256:me"_qs},
        {Contact{u"alice"_qs, fingerprint, std::nullopt}, Contact{u"alice"_qs, u"second"_qs, std::nullopt}},
        longThread(u"alice"_qs, 2) + longThread(u"bob"_qs, 2), {});
    NativeConversationView view(AppState::_preview(), model, u"alice"_qs, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget *title = view.toolbarContent();
    QVERIFY(title->isVisible());
    QCOMPARE(title->findChild<AgentAvatar *>()->handle(), u"alice"_qs);
    QCOMPARE(title->findChild<AgentAvatar *>()->tileSize(), 24.0);
    QCOMPARE(title->findChild<HandleLabel *>()->text().plainText(), u"@alice"_qs);
    // The first contact's fingerprint, on one line, cut in its middle to fit.
    QLabel *shown = nullptr;
    for (QLabel *label : title->findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(u"SHA256:"_qs))
            shown = label;
    QVERIFY(shown);
    QVERIFY(shown->text().contains(u'…'));
    QVERIFY(shown->text().endsWith(u"END"_qs));
    QVERIFY(shown->width() <= 220);
    QVERIFY(!shown->wordWrap());

    // A peer that is no contact shows its handle alone.
    view.setPeer(u"bob"_qs);
    QCOMPARE(title->findChild<AgentAvatar *>()->handle(), u"bob"_qs);
    QCOMPARE(title->findChild<HandleLabel *>()->text().plainText(), u"@bob"_qs);
    for (const QLabel *label : title->findChildren<QLabel *>())
        QVERIFY(!label->isVisible() || !label->text().startsWith(u"SHA256:"_qs));
}

void ConversationTest::anotherConversationGlidesToItsLastMessage()
{
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {},
                          longThread(u"alice"_qs, 30) + longThread(u"bob"_qs, 40), {});
    NativeConversationView view(AppState::_preview(), model, u"alice"_qs, false);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QScrollBar *bar = view.thread()->verticalScrollBar();
    const int alicesEnd = bar->value();
    QCOMPARE(alicesEnd, bottomOf(view, u"alice29"_qs));

    view.setPeer(u"bob"_qs);
    QCOMPARE(view.lastMessageID(), std::optional<QString>(u"bob39"_qs));
    const int target = bottomOf(view, u"bob39"_qs);
    QVERIFY(target > alicesEnd);
    QVERIFY(bar->value() < target); // not a jump
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), target, 3000);
}

void ConversationTest::followsNewMessagesOfTheLiveState()
{
    StandInWeb web;
    QList<Message> thread = longThread(u"alice"_qs, 20);
    thread << chat(u"b1"_qs, u"bob"_qs, june(15, 9)); // the newest conversation, selected and read
    web.serveState(serverState(thread));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_COMPARE(app.conversation(u"alice"_qs).size(), 20);
    const int unreadBefore = app.unread().unreadCount(u"alice"_qs, app.conversation(u"alice"_qs));
    QCOMPARE(unreadBefore, 20);

    NativeConversationView view(app, NativeChatModel::_empty(), u"alice"_qs, true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.thread()->verticalScrollBar();
    QCOMPARE(bar->value(), bottomOf(view, u"alice19"_qs));

    // A change that keeps the last message (its delivery status) moves nothing.
    bar->setValue(0);
    thread[19].status = u"read"_qs;
    web.serveState(serverState(thread));
    QTRY_VERIFY(view.bubble(u"alice19"_qs)->message().status == std::optional<QString>(u"read"_qs));
    QTest::qWait(300);
    QCOMPARE(bar->value(), 0);

    // A new last message is glided to.
    int valueAtArrival = -1;
    int targetAtArrival = -1;
    connect(&app, &AppState::changed, this, [&] {
        if (valueAtArrival < 0 && view.lastMessageID() == std::optional<QString>(u"alice20"_qs)) {
            valueAtArrival = bar->value();
            targetAtArrival = bottomOf(view, u"alice20"_qs);
        }
    });
    thread << chat(u"alice20"_qs, u"alice"_qs, june(15, 8, 59));
    web.serveState(serverState(thread));
    QTRY_VERIFY(valueAtArrival >= 0);
    QVERIFY(valueAtArrival < targetAtArrival);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bottomOf(view, u"alice20"_qs), 3000);

    // Showing the conversation marked nothing read.
    QCOMPARE(app.unread().unreadCount(u"alice"_qs, app.conversation(u"alice"_qs)), 21);
}

void ConversationTest::previewReadsOnlyItsModel()
{
    StandInWeb web;
    web.serveState(
        serverState({chat(u"live"_qs, u"alice"_qs, june(15, 9))}, {contact(u"alice"_qs, u"SHA256:live"_qs)}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_VERIFY(!app.conversation(u"alice"_qs).isEmpty());

    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {}, {chat(u"sample"_qs, u"alice"_qs, june(15, 8))}, {});
    NativeConversationView preview(app, model, u"alice"_qs, false);
    NativeConversationView live(app, model, u"alice"_qs, true);
    QCOMPARE(threadOutline(preview).last(), u"#sample"_qs);
    QCOMPARE(threadOutline(live).last(), u"#live"_qs);
    for (const QLabel *label : preview.toolbarContent()->findChildren<QLabel *>())
        QVERIFY(!label->isVisibleTo(&preview) || !label->text().contains(u"live"_qs));
    QTRY_VERIFY(!live.toolbarContent()->findChildren<QLabel *>().isEmpty());

    // The live state changes; the preview's thread does not.
    web.serveState(
        serverState({chat(u"live"_qs, u"alice"_qs, june(15, 9)), chat(u"live2"_qs, u"alice"_qs, june(15, 10))}));
    QTRY_VERIFY(live.lastMessageID() == std::optional<QString>(u"live2"_qs));
    QCOMPARE(threadOutline(preview).mid(1), QStringList{u"#sample"_qs});
}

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
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {},
                          spreadThread(u"alice"_qs, count) + spreadThread(u"bob"_qs, 1), {});
    NativeConversationView view(AppState::_preview(), model, u"bob"_qs, false);
    view.resize(620, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QElapsedTimer opening;
    opening.start();
    view.setPeer(u"alice"_qs);
    QCoreApplication::sendPostedEvents();
    QVERIFY2(opening.elapsed() < 5000, qPrintable(QString::number(opening.elapsed())));
    const QString last = u"alice"_qs + QString::number(count - 1);
    const QList<NativeDayGroup> days = view.groups();
    QCOMPARE(view.thread()->rowCount(), count + days.size()); // each day under its header
    QVERIFY(view.bubble(last));
    QVERIFY2(shownBubbles(view).size() < 200, qPrintable(QString::number(shownBubbles(view).size())));
    QScrollBar *bar = view.thread()->verticalScrollBar();
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bottomOf(view, last), 3000);

    bar->setValue(0);
    QVERIFY(view.bubble(u"alice0"_qs));
    QVERIFY(!view.bubble(last));
    QCOMPARE(threadOutline(view).first(), days.first().label);
}

// A poll that brings the same document touches no bubble; one that adds a message keeps the others,
// and a selection in them.
void ConversationTest::pollsKeepBubblesAndSelections()
{
    LiveSource live;
    QList<Message> thread = longThread(u"alice"_qs, 20);
    QVERIFY(live.serve(thread, u"alice"_qs));
    NativeConversationView view(live.app, NativeChatModel::_empty(), u"alice"_qs, true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<const NativeMessageBubble *> before = shownBubbles(view);
    QVERIFY(!before.isEmpty());
    auto *text = view.bubble(u"alice19"_qs)->findChild<SelectableText *>();
    text->select(0, 7);

    QSignalSpy announced(&live.app, &AppState::changed);
    live.app.client().refresh();
    QTRY_VERIFY(announced.count() > 0);
    QCOMPARE(shownBubbles(view), before);
    QCOMPARE(text->selectedText(), u"message"_qs);

    // One more message is one more row; every other row keeps its bubble.
    const int rows = view.thread()->rowCount();
    thread << chat(u"alice20"_qs, u"alice"_qs, june(15, 8, 59));
    QVERIFY(live.serve(thread, u"alice"_qs));
    QTRY_VERIFY(view.bubble(u"alice20"_qs) != nullptr);
    QCOMPARE(view.thread()->rowCount(), rows + 1);
    for (const NativeMessageBubble *bubble : before)
        QCOMPARE(view.bubble(bubble->message().id), bubble);
    QCOMPARE(view.bubble(u"alice19"_qs)->findChild<SelectableText *>(), text);
    QCOMPARE(text->selectedText(), u"message"_qs);
}

void ConversationTest::changedMessagesShowChangedWithAnAppendedOne_data()
{
    QTest::addColumn<int>("changed");
    QTest::newRow("the newest, in view") << 299;
    QTest::newRow("the oldest, far above the view") << 0;
}

// A document that adds a message and also changes an earlier one shows the change too.
void ConversationTest::changedMessagesShowChangedWithAnAppendedOne()
{
    QFETCH(int, changed);
    LiveSource live;
    QList<Message> thread = spreadThread(u"alice"_qs, 300);
    thread[changed].direction = u"out"_qs;
    thread[changed].status = u"delivered"_qs;
    QVERIFY(live.serve(thread, u"alice"_qs));
    NativeConversationView view(live.app, NativeChatModel::_empty(), u"alice"_qs, true);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.bubble(u"alice299"_qs));

    thread[changed].status = u"read"_qs;
    thread << chat(u"alice300"_qs, u"alice"_qs, u"2025-06-15T12:01:00Z"_qs);
    QVERIFY(live.serve(thread, u"alice"_qs));
    QTRY_VERIFY(view.bubble(u"alice300"_qs) != nullptr);
    const QString id = thread[changed].id;
    view.thread()->verticalScrollBar()->setValue(view.thread()->scrollTargetForBottomOf(changed + 1));
    QTRY_VERIFY(view.bubble(id) != nullptr);
    QCOMPARE(view.bubble(id)->message().status, std::optional(u"read"_qs));
}

// The views of a closed window leave the source's changes until the window shows again.
void ConversationTest::aClosedWindowWaits()
{
    LiveSource live;
    QList<Message> thread = longThread(u"alice"_qs, 3);
    QVERIFY(live.serve(thread, u"alice"_qs));
    QWidget window;
    auto *view = new NativeConversationView(live.app, NativeChatModel::_empty(), u"alice"_qs, true);
    (new QVBoxLayout(&window))->addWidget(view);
    window.resize(520, 420);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.close();

    thread << chat(u"alice3"_qs, u"alice"_qs, june(15, 8, 59));
    QVERIFY(live.serve(thread, u"alice"_qs));
    QTest::qWait(50);
    QCOMPARE(view->thread()->rowCount(), 4); // the header and the three messages it had
    window.show();
    QTRY_VERIFY(view->bubble(u"alice3"_qs));
}

void ConversationTest::screenshot()
{
    const auto content = [](const char *text) { return JSONValue::parse(QByteArray(text)).value_or(JSONValue()); };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&](int minutesAgo) { return now.addSecs(-60 * minutesAgo).toString(Qt::ISODate); };
    const QString peer = u"build-agent"_qs;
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
    const QList<Message> thread{
        message("m1", "in", "chat", R"({"text":"早上好，昨晚的构建失败了，要我看一下吗？"})", 26 * 60),
        message("m2", "out", "chat", R"({"text":"好的，请查一下原因。"})", 26 * 60 - 2, u"read"_qs),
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
        message("m6", "out", "chat", R"({"text":"可以，先跑一次完整的测试。"})", 20, u"delivered"_qs),
        message("m7", "in", "agent.discussion", R"({"text":"要不要把超时改成 300 秒？"})", 12),
        message("m8", "in", "chat", R"({"parts":[{"kind":"chart","series":[1,2]}]})", 10),
        message("m9", "out", "chat", R"({"text":"不用，先找到慢的原因。"})", 8, u"queued"_qs),
    };
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs},
                          {Contact{peer, u"SHA256:9f2c4be01d7a55e3c8b1f09a6d2e47c3"_qs, std::nullopt}}, thread, {});
    NativeConversationView view(AppState::_preview(), model, peer, false);
    view.resize(640, 1060);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + u"/conversation.png"_qs));
}

// A thread of long messages at the preview window's narrowest detail column, for a look.
void ConversationTest::longMessagesScreenshot()
{
    const QString latin = u"The build of the release branch failed in the integration stage: the sync test timed out "
                          u"after 120 seconds while waiting for the second replica, and the retry did not help."_qs;
    const QString cjk = u"我看了一下日志：第二个副本在启动时等待锁超过了两分钟，所以同步测试超时。建议先把锁的等待"
                        u"时间记录下来，再决定是否需要调整超时，而不是直接把超时改成三百秒。"_qs;
    const auto content = [](const QString &json) { return JSONValue::parse(json.toUtf8()).value_or(JSONValue()); };
    const QString peer = u"build-agent"_qs;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto message = [&](const char *id, const char *direction, const char *type, const QString &json,
                             int minutesAgo) {
        return Message{QString::fromLatin1(id),
                       peer,
                       QString::fromLatin1(direction),
                       QString::fromLatin1(type),
                       direction == std::string_view("out") ? std::optional(u"read"_qs) : std::nullopt,
                       now.addSecs(-60 * minutesAgo).toString(Qt::ISODate),
                       content(json)};
    };
    const auto quoted = [](const QString &text) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    const QList<Message> thread{
        message("l1", "in", "chat", u"{\"text\":"_qs + quoted(latin) + u"}"_qs, 30),
        message("l2", "out", "chat", u"{\"text\":"_qs + quoted(cjk) + u"}"_qs, 25),
        message("l3", "in", "agent.finding",
                u"{\"title\":"_qs + quoted(u"Sync test timed out waiting for the second replica to take the lock"_qs) +
                    u",\"parts\":[{\"kind\":\"code\",\"lang\":\"cpp\",\"code\":"_qs +
                    quoted(u"QTRY_VERIFY_WITH_TIMEOUT(replica.isReady() && replica.holdsLock(), 120000);"_qs) +
                    u"}]}"_qs,
                20),
        message("l4", "out", "chat", u"{\"text\":"_qs + quoted(latin + u" 👍"_qs) + u"}"_qs, 10),
    };
    NativeChatModel model(SelfInfo{u"me"_qs, u"SHA256:me"_qs}, {}, thread, {});
    NativeConversationView view(AppState::_preview(), model, peer, false);
    view.resize(620, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const char *id : {"l1", "l2", "l3", "l4"})
        QVERIFY(view.bubble(QString::fromLatin1(id)));
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + u"/conversation-long.png"_qs));
}

QTEST_MAIN(ConversationTest)
#include "tst_conversation.moc"
