// The friend and request queries against the tool stand-in, and the inbox entity.
#include "ToolStandIn.h"
#include "app/Log.h"
#include "common/Json.h"
#include "intents/FriendEntity.h"
#include "intents/FriendRequestEntity.h"
#include "intents/InboxMessageEntity.h"
#include "support/LogCapture.h"

#include <QCoroTask>
#include <QTest>

namespace {

// Reduces entities to their identifiers in the order given, duplicates included, so that the
// comparisons below also check order and repetition.
QStringList ids(const QList<FriendEntity> &entities)
{
    QStringList list;
    for (const FriendEntity &entity : entities)
        list.append(entity.id);
    return list;
}

// Builds the JSON object the tool prints for its friend list: one handle, bob, becomes
// {"friends":["bob"]}, and an empty list becomes {"friends":[]}.
QByteArray friendsAnswer(const QStringList &handles)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("friends"), QJsonArray::fromStringList(handles)}})
        .toJson(QJsonDocument::Compact);
}

// A scenario whose `friends` prints `stdout` and exits with `exit`, its standard error `stderr`.
QByteArray friendsScenario(const QByteArray &stdoutText, int exit = 0, const QByteArray &stderrText = {})
{
    // The tool's output travels as a string inside the scenario's own JSON. Text that isn't valid
    // JSON, or has progress lines around it, can therefore be scripted just as well as a proper
    // answer.
    const QJsonObject answer{{QStringLiteral("stdout"), QString::fromUtf8(stdoutText)},
                             {QStringLiteral("stderr"), QString::fromUtf8(stderrText)},
                             {QStringLiteral("exit"), exit}};
    return QJsonDocument(QJsonObject{{QStringLiteral("friends"), answer}}).toJson(QJsonDocument::Compact);
}

const QStringList friendsRun = {QStringLiteral("friends"), QStringLiteral("--json")};

} // namespace

class EntityQueriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noFriendsResolvesEveryIdentifier();
    void failuresCountAsNoFriends_data();
    void failuresCountAsNoFriends();
    void resolvingKeepsOnlyKnownHandles_data();
    void resolvingKeepsOnlyKnownHandles();
    void searching_data();
    void searching();
    void suggestionsKeepTheToolsOrderAndDuplicates();
    void requestQueryReadsPendingRequests();
    void requestQueryFailureLine();
    void titles();
    void inboxEntityAndQuery();

private:
    ToolStandIn m_tool;
    FriendQuery m_friends;
};

void EntityQueriesTest::noFriendsResolvesEveryIdentifier()
{
    // An empty friend list gives nothing to suggest or to search, yet resolving hands the
    // requested identifiers back unchecked. With no list to compare against, bob is kept and not
    // dropped as unknown.
    m_tool.setScenario(friendsScenario(friendsAnswer({})));
    QVERIFY(QCoro::waitFor(m_friends.suggestedEntities()).isEmpty());
    QVERIFY(QCoro::waitFor(m_friends.entitiesMatching(QStringLiteral("bob"))).isEmpty());
    QCOMPARE(ids(QCoro::waitFor(m_friends.entities({QStringLiteral("bob")}))), QStringList{QStringLiteral("bob")});
    // No cache: every call asks the tool.
    QCOMPARE(m_tool.runs(), QList<QStringList>({friendsRun, friendsRun, friendsRun}));
}

void EntityQueriesTest::failuresCountAsNoFriends_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("expectedLog");
    // The scripted output holds a valid list with bob in it, but the exit status of 1 makes the
    // query disregard it. Two lines are logged: the runner's with the status, then the query's
    // with the trimmed standard error.
    QTest::newRow("non-zero exit") << friendsScenario("{\"friends\":[\"bob\"]}", 1, "  not logged in\n")
                                   << QStringList{QStringLiteral("cli: friends exit 1"),
                                                  QStringLiteral("FriendQuery: friends --json failed: not logged in")};
    // Status 0 with an answer that lacks the key is a decoding failure. The runner has nothing to
    // report, so just the query's line appears, quoting the output it could not read.
    QTest::newRow("no friends key") << friendsScenario("{\"contacts\":[\"bob\"]}")
                                    << QStringList{QStringLiteral(
                                           "FriendQuery: friends --json failed: 无法解析 quillmote 输出："
                                           "{\"contacts\":[\"bob\"]}")};
    // A null list is not taken for an empty one: it fails to decode and is logged, whereas an
    // empty array passes without an error.
    QTest::newRow("friends null") << friendsScenario("{\"friends\":null}")
                                  << QStringList{
                                         QStringLiteral("FriendQuery: friends --json failed: 无法解析 quillmote 输出："
                                                        "{\"friends\":null}")};
}

void EntityQueriesTest::failuresCountAsNoFriends()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, expectedLog);
    m_tool.setScenario(scenario);
    ScopedLogCapture log;

    QVERIFY(QCoro::waitFor(m_friends.suggestedEntities()).isEmpty());
    // Checked after the first call alone and again after three, so a line that is missing from one
    // call and doubled in another cannot even out.
    QCOMPARE(log->messages(QStringLiteral("intents")), expectedLog);
    QVERIFY(QCoro::waitFor(m_friends.entitiesMatching(QStringLiteral("b"))).isEmpty());
    // carol is in none of the scripted outputs, so getting both back in the requested order shows
    // that the identifiers pass through unfiltered, even in the row whose output lists bob.
    QCOMPARE(ids(QCoro::waitFor(m_friends.entities({QStringLiteral("carol"), QStringLiteral("bob")}))),
             QStringList({QStringLiteral("carol"), QStringLiteral("bob")}));
    // One line of the query per call, each after the runner's own.
    QCOMPARE(log->messages(QStringLiteral("intents")), expectedLog + expectedLog + expectedLog);
    // Both the runner's line and the query's line have to be logged as errors.
    for (const LogEntry &entry : log->entries())
        QCOMPARE(entry.level, LogLevel::Error);
}

void EntityQueriesTest::resolvingKeepsOnlyKnownHandles_data()
{
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QStringList>("resolved");
    // The result follows the request, not the friend list: bob is asked for twice and comes back
    // twice, while carol is not among Alice and bob and is left out.
    QTest::newRow("duplicates kept, unknown dropped")
        << QStringList{QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("bob")}
        << QStringList{QStringLiteral("bob"), QStringLiteral("bob")};
    // Resolving compares exactly, so alice does not find Alice. Searching, tested below, ignores
    // case.
    QTest::newRow("membership is case-sensitive") << QStringList{QStringLiteral("alice")} << QStringList{};
    // The tool lists Alice before bob; the reversed request shows whose order wins.
    QTest::newRow("request order") << QStringList{QStringLiteral("bob"), QStringLiteral("Alice")}
                                   << QStringList{QStringLiteral("bob"), QStringLiteral("Alice")};
}

void EntityQueriesTest::resolvingKeepsOnlyKnownHandles()
{
    QFETCH(QStringList, requested);
    QFETCH(QStringList, resolved);
    m_tool.setScenario(friendsScenario(friendsAnswer({QStringLiteral("Alice"), QStringLiteral("bob")})));
    QCOMPARE(ids(QCoro::waitFor(m_friends.entities(requested))), resolved);
}

// The rows pin down the order of the clean-up: blanks and newlines at the ends go first, then the
// at signs, then the text is lower-cased and looked for inside each lower-cased handle. What the
// at signs leave behind is not trimmed again.
void EntityQueriesTest::searching_data()
{
    QTest::addColumn<QStringList>("handles");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    const QStringList three = {QStringLiteral("Alice"), QStringLiteral("sally"), QStringLiteral("bob")};
    // " @AL " becomes "@AL", then "AL", then "al", which occurs in "alice" and in "sally" but not
    // in "bob".
    QTest::newRow("trimmed, at sign dropped, lower-cased")
        << three << QStringLiteral(" @AL ") << QStringList{QStringLiteral("Alice"), QStringLiteral("sally")};
    // The at sign is not at the start of the text until the newline before it is gone, so trimming
    // has to come first for "bob" to remain.
    QTest::newRow("newlines trimmed first")
        << three << QStringLiteral("\r\n@bob \n") << QStringList{QStringLiteral("bob")};
    // Nothing is left once the at signs are dropped, and an empty search text matches the whole
    // list, as in the "empty" row.
    QTest::newRow("only at signs") << three << QStringLiteral("@@") << three;
    QTest::newRow("at signs within blanks") << three << QStringLiteral(" @@ ") << three;
    QTest::newRow("empty") << three << QString() << three;
    const QStringList spaced = {QStringLiteral("Alice"), QStringLiteral("my alice"), QStringLiteral("x y")};
    // Dropping the at signs from "@ @" leaves one blank, which is searched for as it stands. It
    // matches the two handles that contain a blank; a second trim would have matched all three.
    QTest::newRow("blank between at signs stays")
        << spaced << QStringLiteral("@ @") << QStringList{QStringLiteral("my alice"), QStringLiteral("x y")};
    // "@ alice" becomes " alice" with its blank, so "my alice" matches and "Alice" does not.
    QTest::newRow("blank after the at sign stays")
        << spaced << QStringLiteral("@ alice") << QStringList{QStringLiteral("my alice")};
    // Here the blanks are outside the at sign and go with the first trim, leaving "alice", which
    // both handles contain.
    QTest::newRow("blanks outside the at sign go")
        << spaced << QStringLiteral("  @Alice ") << QStringList{QStringLiteral("Alice"), QStringLiteral("my alice")};
    QTest::newRow("no match") << three << QStringLiteral("zed") << QStringList{};
}

void EntityQueriesTest::searching()
{
    QFETCH(QStringList, handles);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    m_tool.setScenario(friendsScenario(friendsAnswer(handles)));
    QCOMPARE(ids(QCoro::waitFor(m_friends.entitiesMatching(text))), found);
}

void EntityQueriesTest::suggestionsKeepTheToolsOrderAndDuplicates()
{
    // The progress line before the JSON and the extra newline after it must not disturb decoding.
    // The handles are neither sorted nor made unique.
    m_tool.setScenario(friendsScenario(
        "progress…\n" + friendsAnswer({QStringLiteral("zoe"), QStringLiteral("ann"), QStringLiteral("zoe")}) + "\n"));
    QCOMPARE(ids(QCoro::waitFor(m_friends.suggestedEntities())),
             QStringList({QStringLiteral("zoe"), QStringLiteral("ann"), QStringLiteral("zoe")}));
}

void EntityQueriesTest::requestQueryReadsPendingRequests()
{
    // A `friends` key in the requests answer must not be read.
    m_tool.setScenario(R"({"requests": {"stdout": "{\"requests\":[\"dan\",\"Eve\"],\"friends\":[\"x\"]}"}})");
    // The temporary query lives until the end of the full expression, so it is still there while
    // waitFor completes its task.
    const QList<FriendRequestEntity> pending =
        QCoro::waitFor(FriendRequestQuery().entitiesMatching(QStringLiteral("e")));
    // "e" finds Eve regardless of case and does not occur in dan. An x in the result would mean
    // that the friends key had been read.
    QCOMPARE(pending, QList<FriendRequestEntity>({{QStringLiteral("Eve")}}));
    QCOMPARE(m_tool.runs(), QList<QStringList>({{QStringLiteral("requests"), QStringLiteral("--json")}}));
}

void EntityQueriesTest::requestQueryFailureLine()
{
    // Requests fall back as friends do: when the tool fails, the identifier asked for is returned
    // unchecked.
    m_tool.setScenario(R"({"requests": {"stderr": "offline\n", "exit": 3}})");
    ScopedLogCapture log;
    QCOMPARE(QCoro::waitFor(FriendRequestQuery().entities({QStringLiteral("dan")})),
             QList<FriendRequestEntity>({{QStringLiteral("dan")}}));
    // The runner's line names the subcommand and the status, the query's line names its own type
    // and the trimmed standard error. Their order is part of the check.
    QCOMPARE(log->messages(QStringLiteral("intents")),
             QStringList({QStringLiteral("cli: requests exit 3"),
                          QStringLiteral("FriendRequestQuery: requests --json failed: offline")}));
}

void EntityQueriesTest::titles()
{
    QCOMPARE(FriendEntity{QStringLiteral("bob")}.title(), QStringLiteral("@bob"));
    QCOMPARE(FriendRequestEntity{QStringLiteral("bob")}.title(), QStringLiteral("@bob"));
    // The encoder writes a slash as \/ in both values. The identifier stays without the at sign,
    // which belongs to the title alone.
    QCOMPARE(Json::encode(FriendEntity{QStringLiteral("a/b")}.toJson()),
             QByteArray(R"({"id":"a\/b","title":"@a\/b"})"));
}

void EntityQueriesTest::inboxEntityAndQuery()
{
    // The title is made from the second value, the sender's handle, and the subtitle is the third
    // value unchanged.
    const InboxMessageEntity message{QStringLiteral("m1"), QStringLiteral("bob"), QStringLiteral("hi")};
    QCOMPARE(message.title(), QStringLiteral("@bob"));
    QCOMPARE(message.subtitle(), QStringLiteral("hi"));
    QCOMPARE(InboxMessageEntity({QStringLiteral("m2"), QStringLiteral("bob"), QString()}).subtitle(), QString());
    // Nothing is offered, and an identifier from an earlier result resolves to nothing.
    QVERIFY(QCoro::waitFor(InboxMessageQuery().suggestedEntities()).isEmpty());
    // Unlike the friend and request queries, this one does not hand an identifier back when it has
    // no list to check it against.
    QVERIFY(QCoro::waitFor(InboxMessageQuery().entities({QStringLiteral("m1")})).isEmpty());
}

// These tests open no window, so an application object without a GUI is enough; waitFor still
// needs one for its event loop.
QTEST_GUILESS_MAIN(EntityQueriesTest)
#include "tst_entity_queries.moc"
