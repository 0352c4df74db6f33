#include "platform/UserDefaults.h"
#include "state/Format.h"
#include "state/UnreadTracker.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString key = QString::fromLatin1(UnreadTracker::storageKey);

Message message(const QString &createdAt, const QString &direction = QStringLiteral("in"))
{
    return Message{createdAt,  QStringLiteral("alice"), direction, QStringLiteral("chat"), std::nullopt, createdAt,
                   JSONValue()};
}

const QString ten = QStringLiteral("2025-03-01T10:00:00.000Z");
const QString tenPlusOneMs = QStringLiteral("2025-03-01T10:00:00.001Z");
const QString nine = QStringLiteral("2025-03-01T09:00:00Z");

// The peer's conversation of these messages, as the window's index holds it.
ConversationIndex conversation(const QString &peer, QList<Message> messages)
{
    for (Message &m : messages)
        m.peer = peer;
    return ConversationIndex({}, messages);
}

QJsonObject storedMarks()
{
    return QJsonDocument::fromJson(UserDefaults::standard().value(key).toString().toUtf8()).object();
}

} // namespace

class UnreadTrackerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void withoutAMarkEverythingCounts();
    void theMarkItselfIsRead();
    void markingNothingChangesNothing();
    void marksOnlyMoveForward();
    void unreadableStoredValues_data();
    void unreadableStoredValues();
    void marksSurviveARestart();
    void handlesMatchCanonically();
    void eachPeerCountsItsOwnThread();

private:
    QTemporaryDir m_dir;
};

void UnreadTrackerTest::init()
{
    UserDefaults::standard().reopen(m_dir.filePath(QStringLiteral("notifier.conf")));
    UserDefaults::standard().remove(key);
}

void UnreadTrackerTest::withoutAMarkEverythingCounts()
{
    UnreadTracker tracker(UserDefaults::standard());
    const QList<Message> messages{message(ten), message(nine, QStringLiteral("out")), message(QStringLiteral("?"))};
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversation(QStringLiteral("alice"), messages)), 3);
    tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), messages));
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversation(QStringLiteral("alice"), messages)), 0);
    // With a mark, an unreadable time (0) never counts; an outgoing message newer than the mark does.
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"),
                                 conversation(QStringLiteral("alice"), {message(QStringLiteral("?")),
                                                                        message(tenPlusOneMs, QStringLiteral("out"))})),
             1);
}

void UnreadTrackerTest::theMarkItselfIsRead()
{
    UnreadTracker tracker(UserDefaults::standard());
    tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(nine), message(ten)}));
    QCOMPARE(storedMarks(), (QJsonObject{{QStringLiteral("alice"), messageTimeMillis(ten)}}));
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(ten)})), 0);
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"),
                                 conversation(QStringLiteral("alice"), {message(ten), message(tenPlusOneMs)})),
             1);
}

void UnreadTrackerTest::markingNothingChangesNothing()
{
    UnreadTracker tracker(UserDefaults::standard());
    QSignalSpy changed(&tracker, &UnreadTracker::changed);
    tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {}));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!UserDefaults::standard().contains(key));
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"),
                                 conversation(QStringLiteral("alice"), {message(QStringLiteral("?"))})),
             1); // still no mark
}

void UnreadTrackerTest::marksOnlyMoveForward()
{
    UnreadTracker tracker(UserDefaults::standard());
    QSignalSpy changed(&tracker, &UnreadTracker::changed);
    tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(ten)}));
    QCOMPARE(changed.count(), 1);
    UserDefaults::standard().remove(key); // so a write would show

    tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(ten)}));
    tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(nine)}));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!UserDefaults::standard().contains(key));
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(ten)})), 0);

    tracker.markRead(QStringLiteral("alice"),
                     conversation(QStringLiteral("alice"), {message(nine), message(tenPlusOneMs)}));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(storedMarks().value(QStringLiteral("alice")).toDouble(), messageTimeMillis(tenPlusOneMs));
}

void UnreadTrackerTest::unreadableStoredValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("one value a text") << QVariant(QStringLiteral(R"({"alice": 1e15, "bob": "1e15"})"));
    QTest::newRow("not an object") << QVariant(QStringLiteral("[1740823200000]"));
    QTest::newRow("not JSON") << QVariant(QStringLiteral("{alice: 1"));
    QTest::newRow("not a text") << QVariant(QStringList{QStringLiteral("alice"), QStringLiteral("1")});
}

void UnreadTrackerTest::unreadableStoredValues()
{
    QFETCH(QVariant, stored);
    UserDefaults::standard().setValue(key, stored);
    UnreadTracker tracker(UserDefaults::standard());
    // Every conversation starts without a mark, and the stored value stays until a mark is set.
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(ten)})), 1);
    QCOMPARE(UserDefaults::standard().value(key), stored);
    tracker.markRead(QStringLiteral("carol"), conversation(QStringLiteral("carol"), {message(nine)}));
    QCOMPARE(storedMarks(), (QJsonObject{{QStringLiteral("carol"), messageTimeMillis(nine)}}));
}

void UnreadTrackerTest::marksSurviveARestart()
{
    {
        UnreadTracker tracker(UserDefaults::standard());
        tracker.markRead(QStringLiteral("alice"), conversation(QStringLiteral("alice"), {message(ten)}));
        tracker.markRead(QStringLiteral("bob"), conversation(QStringLiteral("bob"), {message(nine)}));
    }
    // A new run: the store is read from its file again.
    UserDefaults::standard().reopen(m_dir.filePath(QStringLiteral("notifier.conf")));
    QFile file(UserDefaults::standard().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("quillmote.unread.lastReadMillis.v1"));
    UnreadTracker tracker(UserDefaults::standard());
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"),
                                 conversation(QStringLiteral("alice"), {message(ten), message(tenPlusOneMs)})),
             1);
    QCOMPARE(tracker.unreadCount(QStringLiteral("bob"), conversation(QStringLiteral("bob"), {message(nine)})), 0);
    QCOMPARE(tracker.unreadCount(QStringLiteral("carol"), conversation(QStringLiteral("carol"), {message(nine)})), 1);
}

void UnreadTrackerTest::handlesMatchCanonically()
{
    UnreadTracker tracker(UserDefaults::standard());
    tracker.markRead(QStringLiteral("jos\u00e9"), conversation(QStringLiteral("jos\u00e9"), {message(ten)}));
    QCOMPARE(
        tracker.unreadCount(QStringLiteral("jose\u0301"), conversation(QStringLiteral("jose\u0301"), {message(ten)})),
        0);
    QCOMPARE(
        tracker.unreadCount(QStringLiteral("Jos\u00e9"), conversation(QStringLiteral("Jos\u00e9"), {message(ten)})), 1);
    // Stored under the handle as the document first spelled it.
    QCOMPARE(storedMarks().keys(), QStringList{QStringLiteral("jos\u00e9")});
}

// The window's index holds every conversation: a peer's count and mark take its own thread alone.
void UnreadTrackerTest::eachPeerCountsItsOwnThread()
{
    UnreadTracker tracker(UserDefaults::standard());
    QList<Message> messages{message(nine), message(ten), message(tenPlusOneMs)};
    messages[2].peer = QStringLiteral("bob");
    const ConversationIndex conversations({}, messages);
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversations), 2);
    QCOMPARE(tracker.unreadCount(QStringLiteral("bob"), conversations), 1);
    QCOMPARE(tracker.unreadCount(QStringLiteral("carol"), conversations), 0);
    tracker.markRead(QStringLiteral("alice"), conversations);
    QCOMPARE(storedMarks(), (QJsonObject{{QStringLiteral("alice"), messageTimeMillis(ten)}}));
    QCOMPARE(tracker.unreadCount(QStringLiteral("alice"), conversations), 0);
    QCOMPARE(tracker.unreadCount(QStringLiteral("bob"), conversations), 1);
    tracker.markRead(QStringLiteral("carol"), conversations); // no thread: no mark
    QCOMPARE(storedMarks().keys(), QStringList{QStringLiteral("alice")});
}

QTEST_GUILESS_MAIN(UnreadTrackerTest)
#include "tst_unread_tracker.moc"
