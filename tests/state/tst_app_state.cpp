/*
 * Drives an AppState with states served by StandInWeb and checks which conversation ends up
 * selected and how many messages count as unread. Each test scripts a state, starts the server and
 * the client, and waits on the event loop until the store has caught up. Some then serve another
 * state to the running client and wait again. The read marks in UserDefaults outlive a single
 * AppState, so init() removes them before each test.
 */
#include "StandInWeb.h"

#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "support/VirtualScheduler.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Pads the minute to two digits, so 3 gives 2025-03-01T10:03:00Z; keep it within 0 to 59 for a
// valid time.
QString at(int minute)
{
    return QStringLiteral("2025-03-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
}

// Wrapped in an optional because QCOMPARE wants the same type on both sides and selection() may be
// empty.
std::optional<DetailSelection> conversationWith(const QString &peer)
{
    return DetailSelection::conversation(peer);
}

int unread(AppState &app, const QString &peer)
{
    return app.unread().unreadCount(peer, app.index());
}

} // namespace

// The shared store over the tool stand-in's server: the selection follows the state, the selected
// conversation is kept read.
class AppStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void newestSelectedWhenTheFirstStateArrives();
    void selectionFollowsTheState();
    void profileSurvivesAnEmptyState();
    void earlySelectionGivesWayWhenOffline();
    void selectedConversationStaysRead();
    void searchKeepsTheSelection();
};

void AppStateTest::init()
{
    qunsetenv("QUILLMOTE_BIN");
    // Marks left by an earlier test or run would change the unread counts and break the check that
    // an early selection stores nothing.
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

void AppStateTest::newestSelectedWhenTheFirstStateArrives()
{
    StandInWeb web;
    // Bob's message at minute 3 is the newest but stands between Alice's two, so picking the first
    // or last list entry would give the wrong peer.
    web.serveState(stateDocument({contact(QStringLiteral("carol"))},
                                 {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1)),
                                  message(QStringLiteral("b1"), QStringLiteral("bob"), at(3)),
                                  message(QStringLiteral("a2"), QStringLiteral("alice"), at(2))}));
    QVERIFY(web.start());
    AppState app;
    QSignalSpy changed(&app, &AppState::changed);
    QCOMPARE(app.sessions(), QList<Session>{});
    app.client().start();
    QTRY_COMPARE(app.selection(), conversationWith(QStringLiteral("bob")));
    QVERIFY(!changed.isEmpty());
    // Being selected has marked Bob's only message as read, while both of Alice's still count.
    QCOMPARE(unread(app, QStringLiteral("bob")), 0);
    QCOMPARE(unread(app, QStringLiteral("alice")), 2);
    QCOMPARE(unread(app, QStringLiteral("carol")), 0); // no messages
    QVERIFY(UserDefaults::standard()
                .value(QString::fromLatin1(UnreadTracker::storageKey))
                .toString()
                .contains(QStringLiteral("bob")));
}

void AppStateTest::selectionFollowsTheState()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1)),
                                      message(QStringLiteral("b1"), QStringLiteral("bob"), at(3))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_VERIFY(app.selection().has_value());
    // Alice is the older conversation, so she is selected only by this explicit choice.
    app.setSelection(DetailSelection::conversation(QStringLiteral("alice")));

    // The selected peer is gone: the newest conversation takes its place.
    web.serveState(stateDocument({}, {message(QStringLiteral("b1"), QStringLiteral("bob"), at(3)),
                                      message(QStringLiteral("c1"), QStringLiteral("carol"), at(5))}));
    // Carol at minute 5 beats Bob at minute 3, and the automatic selection marks her message read
    // just as a user's choice would.
    QTRY_COMPARE(app.selection(), conversationWith(QStringLiteral("carol")));
    QCOMPARE(unread(app, QStringLiteral("carol")), 0);

    // No conversations at all: nothing selected.
    web.serveState(stateDocument({}, {}));
    QTRY_VERIFY(!app.selection());
    QVERIFY(app.sessions().isEmpty());
}

void AppStateTest::profileSurvivesAnEmptyState()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1))}));
    QVERIFY(web.start());
    AppState app;
    // Chosen before the client starts, so the arrival of the first state must also leave it alone,
    // although Alice's conversation could be picked.
    app.setSelection(DetailSelection::profile());
    app.client().start();
    // Waits for the filled state first: the list starts empty, so the later wait for an empty one
    // would otherwise pass before anything had arrived.
    QTRY_COMPARE(app.sessions().size(), 1);
    web.serveState(stateDocument({}, {}));
    QTRY_VERIFY(app.sessions().isEmpty());
    QTest::qWait(100); // the reconciliation runs after the change
    QCOMPARE(app.selection(), std::optional(DetailSelection::profile()));
}

void AppStateTest::earlySelectionGivesWayWhenOffline()
{
    StandInWeb web; // not running yet
    web.serveState(stateDocument({}, {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1))}));
    // Declared before the store, so the virtual clock is in place when the store is built and
    // outlasts it.
    ScopedVirtualTime time;
    AppState app;
    app.setSelection(DetailSelection::conversation(QStringLiteral("alice"))); // before any state: marks nothing
    QVERIFY(!UserDefaults::standard().contains(QString::fromLatin1(UnreadTracker::storageKey)));
    app.client().start();
    // One wait covers both conditions, since the selection may be dropped slightly after the
    // connection turns offline.
    QTRY_VERIFY(app.client().connection() == StateClient::Connection::offline && !app.selection());

    QVERIFY(web.start());
    // Virtual time moves only when told to, so this step brings on the next poll; the server has
    // to be up by then.
    time->advance(StateClient::pollInterval);
    QTRY_COMPARE(app.selection(), conversationWith(QStringLiteral("alice")));
    QCOMPARE(unread(app, QStringLiteral("alice")), 0);
}

void AppStateTest::selectedConversationStaysRead()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1)),
                                      message(QStringLiteral("b1"), QStringLiteral("bob"), at(3))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_COMPARE(app.selection(), conversationWith(QStringLiteral("bob")));

    // New messages in both conversations: the selected one is marked again, the other one is not.
    web.serveState(stateDocument({}, {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1)),
                                      message(QStringLiteral("b1"), QStringLiteral("bob"), at(3)),
                                      message(QStringLiteral("b2"), QStringLiteral("bob"), at(4)),
                                      message(QStringLiteral("a2"), QStringLiteral("alice"), at(5))}));
    // The message count belongs to the wait: Bob has no unread messages in the old state either,
    // so the second condition alone could pass before the new state arrives.
    QTRY_VERIFY(app.conversation(QStringLiteral("bob")).size() == 2 && unread(app, QStringLiteral("bob")) == 0);
    QCOMPARE(app.selection(), conversationWith(QStringLiteral("bob"))); // alice is newer now, but bob stays selected
    // Neither a1 nor a2 was ever opened.
    QCOMPARE(unread(app, QStringLiteral("alice")), 2);
}

void AppStateTest::searchKeepsTheSelection()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(QStringLiteral("a1"), QStringLiteral("alice"), at(1)),
                                      message(QStringLiteral("b1"), QStringLiteral("bob"), at(3))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_COMPARE(app.selection(), conversationWith(QStringLiteral("bob")));
    // Attached once the first selection has settled, so that only the search is counted below.
    QSignalSpy changed(&app, &AppState::changed);
    // The spaces and capitals check that the search ignores both when it matches "alice".
    app.setSearchText(QStringLiteral(" ALICE "));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(app.filteredSessions().size(), 1);
    QCOMPARE(app.filteredSessions().first().peer, QStringLiteral("alice"));
    QCOMPARE(app.sessions().size(), 2);
    // Bob is filtered out of the list yet stays selected, because the search narrows only
    // filteredSessions().
    QCOMPARE(app.selection(), conversationWith(QStringLiteral("bob")));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_app_state.moc"
