#include "StandInWeb.h"

#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "support/VirtualScheduler.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QString at(int minute)
{
    return QStringLiteral("2025-03-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
}

std::optional<DetailSelection> conversationWith(const QString &peer)
{
    return DetailSelection::conversation(peer);
}

int unread(AppState &app, const QString &peer)
{
    return app.unread().unreadCount(peer, app.conversation(peer));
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
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

void AppStateTest::newestSelectedWhenTheFirstStateArrives()
{
    StandInWeb web;
    web.serveState(stateDocument({contact(u"carol"_qs)},
                                 {message(u"a1"_qs, u"alice"_qs, at(1)), message(u"b1"_qs, u"bob"_qs, at(3)),
                                  message(u"a2"_qs, u"alice"_qs, at(2))}));
    QVERIFY(web.start());
    AppState app;
    QSignalSpy changed(&app, &AppState::changed);
    QCOMPARE(app.sessions(), QList<Session>{});
    app.client().start();
    QTRY_COMPARE(app.selection(), conversationWith(u"bob"_qs));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(unread(app, u"bob"_qs), 0);
    QCOMPARE(unread(app, u"alice"_qs), 2);
    QCOMPARE(unread(app, u"carol"_qs), 0); // no messages
    QVERIFY(
        UserDefaults::standard().value(QString::fromLatin1(UnreadTracker::storageKey)).toString().contains(u"bob"_qs));
}

void AppStateTest::selectionFollowsTheState()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(u"a1"_qs, u"alice"_qs, at(1)), message(u"b1"_qs, u"bob"_qs, at(3))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_VERIFY(app.selection().has_value());
    app.setSelection(DetailSelection::conversation(u"alice"_qs));

    // The selected peer is gone: the newest conversation takes its place.
    web.serveState(stateDocument({}, {message(u"b1"_qs, u"bob"_qs, at(3)), message(u"c1"_qs, u"carol"_qs, at(5))}));
    QTRY_COMPARE(app.selection(), conversationWith(u"carol"_qs));
    QCOMPARE(unread(app, u"carol"_qs), 0);

    // No conversations at all: nothing selected.
    web.serveState(stateDocument({}, {}));
    QTRY_VERIFY(!app.selection());
    QVERIFY(app.sessions().isEmpty());
}

void AppStateTest::profileSurvivesAnEmptyState()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(u"a1"_qs, u"alice"_qs, at(1))}));
    QVERIFY(web.start());
    AppState app;
    app.setSelection(DetailSelection::profile());
    app.client().start();
    QTRY_COMPARE(app.sessions().size(), 1);
    web.serveState(stateDocument({}, {}));
    QTRY_VERIFY(app.sessions().isEmpty());
    QTest::qWait(100); // the reconciliation runs after the change
    QCOMPARE(app.selection(), std::optional(DetailSelection::profile()));
}

void AppStateTest::earlySelectionGivesWayWhenOffline()
{
    StandInWeb web; // not running yet
    web.serveState(stateDocument({}, {message(u"a1"_qs, u"alice"_qs, at(1))}));
    ScopedVirtualTime time;
    AppState app;
    app.setSelection(DetailSelection::conversation(u"alice"_qs)); // before any state: marks nothing
    QVERIFY(!UserDefaults::standard().contains(QString::fromLatin1(UnreadTracker::storageKey)));
    app.client().start();
    QTRY_VERIFY(app.client().connection() == StateClient::Connection::offline && !app.selection());

    QVERIFY(web.start());
    time->advance(StateClient::pollInterval);
    QTRY_COMPARE(app.selection(), conversationWith(u"alice"_qs));
    QCOMPARE(unread(app, u"alice"_qs), 0);
}

void AppStateTest::selectedConversationStaysRead()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(u"a1"_qs, u"alice"_qs, at(1)), message(u"b1"_qs, u"bob"_qs, at(3))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_COMPARE(app.selection(), conversationWith(u"bob"_qs));

    // New messages in both conversations: the selected one is marked again, the other one is not.
    web.serveState(stateDocument({}, {message(u"a1"_qs, u"alice"_qs, at(1)), message(u"b1"_qs, u"bob"_qs, at(3)),
                                      message(u"b2"_qs, u"bob"_qs, at(4)), message(u"a2"_qs, u"alice"_qs, at(5))}));
    QTRY_VERIFY(app.conversation(u"bob"_qs).size() == 2 && unread(app, u"bob"_qs) == 0);
    QCOMPARE(app.selection(), conversationWith(u"bob"_qs)); // alice is newer now, but bob stays selected
    QCOMPARE(unread(app, u"alice"_qs), 2);
}

void AppStateTest::searchKeepsTheSelection()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {message(u"a1"_qs, u"alice"_qs, at(1)), message(u"b1"_qs, u"bob"_qs, at(3))}));
    QVERIFY(web.start());
    AppState app;
    app.client().start();
    QTRY_COMPARE(app.selection(), conversationWith(u"bob"_qs));
    QSignalSpy changed(&app, &AppState::changed);
    app.setSearchText(u" ALICE "_qs);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(app.filteredSessions().size(), 1);
    QCOMPARE(app.filteredSessions().first().peer, u"alice"_qs);
    QCOMPARE(app.sessions().size(), 2);
    QCOMPARE(app.selection(), conversationWith(u"bob"_qs));
}

QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_app_state.moc"
