#include "state/AppState.h"
#include "state/ConversationIndex.h"
#include "state/Format.h"
#include "windows/Native/NativeChatModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Message message(const QString &id, const QString &peer, const QString &createdAt, const QString &text = {})
{
    return Message{
        id,
        peer,
        QStringLiteral("in"),
        QStringLiteral("chat"),
        std::nullopt,
        createdAt,
        JSONValue::fromObject({{QStringLiteral("text"), JSONValue::fromString(text.isEmpty() ? id : text)}})};
}

Contact contact(const QString &handle, const QString &fingerprint = QStringLiteral("SHA256:x"))
{
    return Contact{handle, fingerprint, std::nullopt};
}

QString at(int minute)
{
    return QStringLiteral("2025-03-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
}

QStringList peers(const QList<Session> &sessions)
{
    QStringList result;
    for (const Session &session : sessions)
        result.append(session.peer);
    return result;
}

QStringList ids(const QList<Message> &messages)
{
    QStringList result;
    for (const Message &m : messages)
        result.append(m.id);
    return result;
}

// alice talked about a patch, then said hello; bob's last message is a report; carol is a contact
// without messages.
const QList<Contact> &sampleContacts()
{
    static const QList<Contact> contacts{contact(QStringLiteral("alice")), contact(QStringLiteral("carol"))};
    return contacts;
}

const QList<Message> &sampleMessages()
{
    static const QList<Message> messages{
        message(QStringLiteral("a1"), QStringLiteral("alice"), at(1), QStringLiteral("please deploy the patch")),
        message(QStringLiteral("b1"), QStringLiteral("bob"), at(2), QStringLiteral("Report ready")),
        message(QStringLiteral("a2"), QStringLiteral("alice"), at(3), QStringLiteral("hello there")),
    };
    return messages;
}

} // namespace

class ConversationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lastMessageOfAPeer_data();
    void lastMessageOfAPeer();
    void sessionsOrderAndContacts();
    void handlesMatchCanonically();
    void conversationOrder();
    void liveFilter_data();
    void liveFilter();
    void previewFilter_data();
    void previewFilter();
    void previewModelRoute();
    void emptyInstances();
};

void ConversationsTest::lastMessageOfAPeer_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QString>("last");
    QTest::addColumn<double>("lastTime");
    const double tenOClock = messageTimeMillis(at(0));
    QTest::newRow("equal times: the later in the document") << QStringList{at(0), at(0)} << u"m1"_qs << tenOClock;
    QTest::newRow("an older one after a newer") << QStringList{at(5), at(0)} << u"m0"_qs << tenOClock + 5 * 60000;
    QTest::newRow("unreadable after readable") << QStringList{at(0), u"yesterday"_qs} << u"m0"_qs << tenOClock;
    QTest::newRow("two unreadable") << QStringList{u"soon"_qs, u"later"_qs} << u"m1"_qs << 0.0;
}

void ConversationsTest::lastMessageOfAPeer()
{
    QFETCH(QStringList, times);
    QFETCH(QString, last);
    QFETCH(double, lastTime);
    QList<Message> messages;
    for (qsizetype i = 0; i < times.size(); ++i)
        messages.append(message(u"m%1"_qs.arg(i), u"alice"_qs, times[i]));
    const ConversationIndex index({}, messages);
    QCOMPARE(index.sessions().size(), 1);
    QCOMPARE(index.sessions().first().last->id, last);
    QCOMPARE(index.sessions().first().lastTimeMillis, lastTime);
}

void ConversationsTest::sessionsOrderAndContacts()
{
    const QList<Contact> contacts{contact(u"bob"_qs, u"SHA256:first"_qs), contact(u"carol"_qs),
                                  contact(u"bob"_qs, u"SHA256:second"_qs)};
    const QList<Message> messages{message(u"b1"_qs, u"bob"_qs, at(1)), message(u"a1"_qs, u"alice"_qs, at(2)),
                                  message(u"d1"_qs, u"dave"_qs, u"not a time"_qs)};
    const ConversationIndex index(contacts, messages);
    // Newest first; a contact without messages and an unreadable time both count as 0.
    QCOMPARE(peers(index.sessions()).mid(0, 2), (QStringList{u"alice"_qs, u"bob"_qs}));
    QCOMPARE(index.sessions().size(), 4);
    const Session &alice = index.sessions()[0];
    QVERIFY(!alice.contact); // a peer known only from messages
    QCOMPARE(index.sessions()[1].contact->fingerprint, u"SHA256:first"_qs);
    const auto carol = std::find_if(index.sessions().cbegin(), index.sessions().cend(),
                                    [](const Session &s) { return s.peer == u"carol"_qs; });
    QVERIFY(carol != index.sessions().cend());
    QVERIFY(!carol->last);
    QCOMPARE(carol->lastTimeMillis, 0.0);
    QCOMPARE(carol->contact, std::optional(contacts[1]));
    QCOMPARE(index.contact(u"bob"_qs)->fingerprint, u"SHA256:first"_qs);
    QVERIFY(!index.contact(u"alice"_qs));
}

void ConversationsTest::handlesMatchCanonically()
{
    const QString composed = u"jos\u00e9"_qs;
    const QString decomposed = u"jose\u0301"_qs;
    const QList<Message> messages{message(u"m1"_qs, composed, at(1)), message(u"m2"_qs, decomposed, at(2)),
                                  message(u"m3"_qs, u"Jos\u00e9"_qs, at(3)),
                                  message(u"m4"_qs, u" jos\u00e9"_qs, at(4))};
    const ConversationIndex index({contact(decomposed)}, messages);
    // No case folding and no trimming: "Jos\u00e9" and " jos\u00e9" are other peers.
    QCOMPARE(index.sessions().size(), 3);
    const Session &jose = index.sessions().last();
    QCOMPARE(jose.peer, composed); // spelled as the document first did
    QCOMPARE(jose.last->id, u"m2"_qs);
    QVERIFY(jose.contact);
    QCOMPARE(ids(index.conversation(decomposed)), (QStringList{u"m1"_qs, u"m2"_qs}));
    QVERIFY(index.hasSession(decomposed));
    QCOMPARE(index.contact(composed), std::optional(contact(decomposed)));
    QVERIFY(DetailSelection::conversation(composed) == DetailSelection::conversation(decomposed));
    QVERIFY(!(DetailSelection::conversation(composed) == DetailSelection::conversation(u"Jos\u00e9"_qs)));
}

void ConversationsTest::conversationOrder()
{
    const QList<Message> messages{message(u"late"_qs, u"a"_qs, at(9)),   message(u"first"_qs, u"a"_qs, at(1)),
                                  message(u"other"_qs, u"b"_qs, at(2)),  message(u"second"_qs, u"a"_qs, at(1)),
                                  message(u"bad1"_qs, u"a"_qs, u"?"_qs), message(u"bad2"_qs, u"a"_qs, u""_qs)};
    const ConversationIndex index({}, messages);
    // Oldest first; equal times, unreadable ones (0) among them, keep the document's order.
    QCOMPARE(ids(index.conversation(u"a"_qs)),
             (QStringList{u"bad1"_qs, u"bad2"_qs, u"first"_qs, u"second"_qs, u"late"_qs}));
    QVERIFY(index.conversation(u"nobody"_qs).isEmpty());
}

void ConversationsTest::liveFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("peers");
    const QStringList everyone{u"alice"_qs, u"bob"_qs, u"carol"_qs};
    QTest::newRow("empty") << QString() << everyone;
    QTest::newRow("only white space") << u"  \n  "_qs << everyone;
    QTest::newRow("capitals in spaces") << u"  ALI "_qs << QStringList{u"alice"_qs};
    QTest::newRow("the last message's preview") << u"REPORT"_qs << QStringList{u"bob"_qs};
    QTest::newRow("an older message only") << u"patch"_qs << QStringList{u"alice"_qs};
    QTest::newRow("a contact through its handle") << u"car"_qs << QStringList{u"carol"_qs};
    QTest::newRow("the no-messages text") << u"消息"_qs << QStringList{};
    QTest::newRow("nothing") << u"zebra"_qs << QStringList{};
}

void ConversationsTest::liveFilter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, peers);
    const ConversationIndex index(sampleContacts(), sampleMessages());
    QCOMPARE(::peers(index.filtered(search)), peers);
}

void ConversationsTest::previewFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("peers");
    QTest::newRow("empty") << QString() << QStringList{u"alice"_qs, u"bob"_qs, u"carol"_qs};
    QTest::newRow("capitals") << u"ALICE"_qs << QStringList{u"alice"_qs};
    QTest::newRow("the last message's preview") << u"ready"_qs << QStringList{u"bob"_qs};
    QTest::newRow("an older message only") << u"patch"_qs << QStringList{};
    QTest::newRow("the no-messages text") << u"消息"_qs << QStringList{u"carol"_qs};
}

void ConversationsTest::previewFilter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, peers);
    NativeChatModel model(SelfInfo{u"me"_qs, u"f"_qs}, sampleContacts(), sampleMessages(),
                          {PendingConnect{u"stranger"_qs, u"f"_qs}});
    model.setSearch(search);
    QCOMPARE(::peers(model.filteredSessions()), peers);
}

void ConversationsTest::previewModelRoute()
{
    NativeChatModel model(SelfInfo{u"me"_qs, u"f"_qs}, sampleContacts(), sampleMessages(),
                          {PendingConnect{u"stranger"_qs, u"f"_qs}});
    QCOMPARE(model.route(), std::optional(NativeRoute::conversation(u"alice"_qs)));
    // A pending request alone is no conversation.
    QVERIFY(!peers(model.filteredSessions()).contains(u"stranger"_qs));
    QCOMPARE(ids(model.conversation(u"alice"_qs)), (QStringList{u"a1"_qs, u"a2"_qs}));
    QVERIFY(model.contact(u"carol"_qs));

    QSignalSpy changed(&model, &NativeChatModel::changed);
    model.setSearch(u"bob"_qs); // hides the selected conversation, which stays selected
    QCOMPARE(model.route(), std::optional(NativeRoute::conversation(u"alice"_qs)));
    model.setRoute(NativeRoute::profile());
    QCOMPARE(changed.count(), 2);
}

void ConversationsTest::emptyInstances()
{
    NativeChatModel &empty = NativeChatModel::_empty();
    QCOMPARE(empty.selfInfo(), SelfInfo{});
    QVERIFY(!empty.route());
    for (const QString &search : {QString(), u"消息"_qs, u"a"_qs}) {
        empty.setSearch(search);
        QVERIFY(empty.filteredSessions().isEmpty());
    }
    empty.setSearch({});

    AppState &preview = AppState::_preview();
    QVERIFY(!preview.client().isStarted());
    QCOMPARE(preview.client().connection(), StateClient::Connection::connecting);
    QVERIFY(!preview.selection());
    QVERIFY(preview.sessions().isEmpty());
    QCOMPARE(&AppState::_preview(), &preview);
    QVERIFY(&preview != &AppState::shared());
}

QTEST_GUILESS_MAIN(ConversationsTest)
#include "tst_conversations.moc"
