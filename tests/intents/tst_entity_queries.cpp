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

QStringList ids(const QList<FriendEntity> &entities)
{
    QStringList list;
    for (const FriendEntity &entity : entities)
        list.append(entity.id);
    return list;
}

QByteArray friendsAnswer(const QStringList &handles)
{
    return QJsonDocument(QJsonObject{{u"friends"_qs, QJsonArray::fromStringList(handles)}})
        .toJson(QJsonDocument::Compact);
}

// A scenario whose `friends` prints `stdout` and exits with `exit`, its standard error `stderr`.
QByteArray friendsScenario(const QByteArray &stdoutText, int exit = 0, const QByteArray &stderrText = {})
{
    const QJsonObject answer{{u"stdout"_qs, QString::fromUtf8(stdoutText)},
                             {u"stderr"_qs, QString::fromUtf8(stderrText)},
                             {u"exit"_qs, exit}};
    return QJsonDocument(QJsonObject{{u"friends"_qs, answer}}).toJson(QJsonDocument::Compact);
}

const QStringList friendsRun = {u"friends"_qs, u"--json"_qs};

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
    m_tool.setScenario(friendsScenario(friendsAnswer({})));
    QVERIFY(QCoro::waitFor(m_friends.suggestedEntities()).isEmpty());
    QVERIFY(QCoro::waitFor(m_friends.entitiesMatching(u"bob"_qs)).isEmpty());
    QCOMPARE(ids(QCoro::waitFor(m_friends.entities({u"bob"_qs}))), QStringList{u"bob"_qs});
    // No cache: every call asks the tool.
    QCOMPARE(m_tool.runs(), QList<QStringList>({friendsRun, friendsRun, friendsRun}));
}

void EntityQueriesTest::failuresCountAsNoFriends_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::newRow("non-zero exit") << friendsScenario("{\"friends\":[\"bob\"]}", 1, "  not logged in\n")
                                   << QStringList{u"cli: friends exit 1"_qs,
                                                  u"FriendQuery: friends --json failed: not logged in"_qs};
    QTest::newRow("no friends key") << friendsScenario("{\"contacts\":[\"bob\"]}")
                                    << QStringList{u"FriendQuery: friends --json failed: 无法解析 quillmote 输出："
                                                   "{\"contacts\":[\"bob\"]}"_qs};
    QTest::newRow("friends null") << friendsScenario("{\"friends\":null}")
                                  << QStringList{u"FriendQuery: friends --json failed: 无法解析 quillmote 输出："
                                                 "{\"friends\":null}"_qs};
}

void EntityQueriesTest::failuresCountAsNoFriends()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, expectedLog);
    m_tool.setScenario(scenario);
    ScopedLogCapture log;

    QVERIFY(QCoro::waitFor(m_friends.suggestedEntities()).isEmpty());
    QCOMPARE(log->messages(u"intents"_qs), expectedLog);
    QVERIFY(QCoro::waitFor(m_friends.entitiesMatching(u"b"_qs)).isEmpty());
    QCOMPARE(ids(QCoro::waitFor(m_friends.entities({u"carol"_qs, u"bob"_qs}))), QStringList({u"carol"_qs, u"bob"_qs}));
    // One line of the query per call, each after the runner's own.
    QCOMPARE(log->messages(u"intents"_qs), expectedLog + expectedLog + expectedLog);
    for (const LogEntry &entry : log->entries())
        QCOMPARE(entry.level, LogLevel::Error);
}

void EntityQueriesTest::resolvingKeepsOnlyKnownHandles_data()
{
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QStringList>("resolved");
    QTest::newRow("duplicates kept, unknown dropped")
        << QStringList{u"bob"_qs, u"carol"_qs, u"bob"_qs} << QStringList{u"bob"_qs, u"bob"_qs};
    QTest::newRow("membership is case-sensitive") << QStringList{u"alice"_qs} << QStringList{};
    QTest::newRow("request order") << QStringList{u"bob"_qs, u"Alice"_qs} << QStringList{u"bob"_qs, u"Alice"_qs};
}

void EntityQueriesTest::resolvingKeepsOnlyKnownHandles()
{
    QFETCH(QStringList, requested);
    QFETCH(QStringList, resolved);
    m_tool.setScenario(friendsScenario(friendsAnswer({u"Alice"_qs, u"bob"_qs})));
    QCOMPARE(ids(QCoro::waitFor(m_friends.entities(requested))), resolved);
}

void EntityQueriesTest::searching_data()
{
    QTest::addColumn<QStringList>("handles");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    const QStringList three = {u"Alice"_qs, u"sally"_qs, u"bob"_qs};
    QTest::newRow("trimmed, at sign dropped, lower-cased")
        << three << u" @AL "_qs << QStringList{u"Alice"_qs, u"sally"_qs};
    QTest::newRow("newlines trimmed first") << three << u"\r\n@bob \n"_qs << QStringList{u"bob"_qs};
    QTest::newRow("only at signs") << three << u"@@"_qs << three;
    QTest::newRow("at signs within blanks") << three << u" @@ "_qs << three;
    QTest::newRow("empty") << three << QString() << three;
    const QStringList spaced = {u"Alice"_qs, u"my alice"_qs, u"x y"_qs};
    QTest::newRow("blank between at signs stays") << spaced << u"@ @"_qs << QStringList{u"my alice"_qs, u"x y"_qs};
    QTest::newRow("blank after the at sign stays") << spaced << u"@ alice"_qs << QStringList{u"my alice"_qs};
    QTest::newRow("blanks outside the at sign go")
        << spaced << u"  @Alice "_qs << QStringList{u"Alice"_qs, u"my alice"_qs};
    QTest::newRow("no match") << three << u"zed"_qs << QStringList{};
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
    m_tool.setScenario(friendsScenario("progress…\n" + friendsAnswer({u"zoe"_qs, u"ann"_qs, u"zoe"_qs}) + "\n"));
    QCOMPARE(ids(QCoro::waitFor(m_friends.suggestedEntities())), QStringList({u"zoe"_qs, u"ann"_qs, u"zoe"_qs}));
}

void EntityQueriesTest::requestQueryReadsPendingRequests()
{
    // A `friends` key in the requests answer must not be read.
    m_tool.setScenario(R"({"requests": {"stdout": "{\"requests\":[\"dan\",\"Eve\"],\"friends\":[\"x\"]}"}})");
    const QList<FriendRequestEntity> pending = QCoro::waitFor(FriendRequestQuery().entitiesMatching(u"e"_qs));
    QCOMPARE(pending, QList<FriendRequestEntity>({{u"Eve"_qs}}));
    QCOMPARE(m_tool.runs(), QList<QStringList>({{u"requests"_qs, u"--json"_qs}}));
}

void EntityQueriesTest::requestQueryFailureLine()
{
    m_tool.setScenario(R"({"requests": {"stderr": "offline\n", "exit": 3}})");
    ScopedLogCapture log;
    QCOMPARE(QCoro::waitFor(FriendRequestQuery().entities({u"dan"_qs})), QList<FriendRequestEntity>({{u"dan"_qs}}));
    QCOMPARE(log->messages(u"intents"_qs),
             QStringList({u"cli: requests exit 3"_qs, u"FriendRequestQuery: requests --json failed: offline"_qs}));
}

void EntityQueriesTest::titles()
{
    QCOMPARE(FriendEntity{u"bob"_qs}.title(), u"@bob"_qs);
    QCOMPARE(FriendRequestEntity{u"bob"_qs}.title(), u"@bob"_qs);
    QCOMPARE(Json::encode(FriendEntity{u"a/b"_qs}.toJson()), QByteArray(R"({"id":"a\/b","title":"@a\/b"})"));
}

void EntityQueriesTest::inboxEntityAndQuery()
{
    const InboxMessageEntity message{u"m1"_qs, u"bob"_qs, u"hi"_qs};
    QCOMPARE(message.title(), u"@bob"_qs);
    QCOMPARE(message.subtitle(), u"hi"_qs);
    QCOMPARE(InboxMessageEntity({u"m2"_qs, u"bob"_qs, QString()}).subtitle(), QString());
    // Nothing is offered, and an identifier from an earlier result resolves to nothing.
    QVERIFY(QCoro::waitFor(InboxMessageQuery().suggestedEntities()).isEmpty());
    QVERIFY(QCoro::waitFor(InboxMessageQuery().entities({u"m1"_qs})).isEmpty());
}

QTEST_GUILESS_MAIN(EntityQueriesTest)
#include "tst_entity_queries.moc"
