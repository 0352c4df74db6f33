/*
 * Checks how contacts and messages become a list of sessions, and how that list is ordered,
 * searched and selected. Most tests build a ConversationIndex straight from structs, without a
 * server or an event loop, and compare peers or message ids in order. The same sample data then
 * goes through NativeChatModel, whose search follows narrower rules, so the two filter tables
 * differ on purpose. The last test covers the empty model and the preview store. A time that
 * cannot be read counts as 0 throughout, which decides several of the expected orders.
 */
#include "state/AppState.h"
#include "state/ConversationIndex.h"
#include "state/Format.h"
#include "windows/Native/NativeChatModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Message message(const QString &id, const QString &peer, const QString &createdAt, const QString &text = {})
{
    // Filled by position, so the values must follow the order of Message's fields. An empty text
    // becomes the id, which keeps messages distinct without spelling out a text.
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

// Keeps the order of the sessions, so comparing the result checks the sorting as well as the
// members.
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
    // Built on the first call and then shared, so the returned reference stays valid for the whole
    // run.
    static const QList<Contact> contacts{contact(QStringLiteral("alice")), contact(QStringLiteral("carol"))};
    return contacts;
}

const QList<Message> &sampleMessages()
{
    // "patch" stands only in alice's older message, which is what separates the two filters. Bob
    // has messages but no contact, so he is listed through them alone.
    static const QList<Message> messages{
        message(QStringLiteral("a1"), QStringLiteral("alice"), at(1), QStringLiteral("please deploy the patch")),
        message(QStringLiteral("b1"), QStringLiteral("bob"), at(2), QStringLiteral("Report ready")),
        message(QStringLiteral("a2"), QStringLiteral("alice"), at(3), QStringLiteral("hello there")),
    };
    return messages;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies rows, and the slot of
// the same name without the ending runs once for each row.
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
    // Taken from the parser under test, so the rows check which message wins and its offset, not
    // the absolute number.
    const double tenOClock = messageTimeMillis(at(0));
    QTest::newRow("equal times: the later in the document")
        << QStringList{at(0), at(0)} << QStringLiteral("m1") << tenOClock;
    // The document order must not win over the time: m0 is five minutes later, 5 * 60000 = 300000
    // ms, though it comes first.
    QTest::newRow("an older one after a newer")
        << QStringList{at(5), at(0)} << QStringLiteral("m0") << tenOClock + 5 * 60000;
    // The unreadable time counts as 0 and loses to any real one, even from a later place in the
    // document.
    QTest::newRow("unreadable after readable")
        << QStringList{at(0), QStringLiteral("yesterday")} << QStringLiteral("m0") << tenOClock;
    // Both times count as 0, so the rule for equal times applies and the later message, m1, wins.
    QTest::newRow("two unreadable") << QStringList{QStringLiteral("soon"), QStringLiteral("later")}
                                    << QStringLiteral("m1") << 0.0;
}

void ConversationsTest::lastMessageOfAPeer()
{
    QFETCH(QStringList, times);
    QFETCH(QString, last);
    QFETCH(double, lastTime);
    QList<Message> messages;
    // The ids follow the position, m0 then m1, which is how the rows name the expected winner.
    for (qsizetype i = 0; i < times.size(); ++i)
        messages.append(message(QStringLiteral("m%1").arg(i), QStringLiteral("alice"), times[i]));
    const ConversationIndex index({}, messages);
    QCOMPARE(index.sessions().size(), 1);
    QCOMPARE(index.sessions().first().last->id, last);
    QCOMPARE(index.sessions().first().lastTimeMillis, lastTime);
}

void ConversationsTest::sessionsOrderAndContacts()
{
    // Bob is listed twice with different fingerprints, to show that the first entry is kept and
    // that he still gets one session.
    const QList<Contact> contacts{contact(QStringLiteral("bob"), QStringLiteral("SHA256:first")),
                                  contact(QStringLiteral("carol")),
                                  contact(QStringLiteral("bob"), QStringLiteral("SHA256:second"))};
    const QList<Message> messages{message(QStringLiteral("b1"), QStringLiteral("bob"), at(1)),
                                  message(QStringLiteral("a1"), QStringLiteral("alice"), at(2)),
                                  message(QStringLiteral("d1"), QStringLiteral("dave"), QStringLiteral("not a time"))};
    const ConversationIndex index(contacts, messages);
    // Newest first; a contact without messages and an unreadable time both count as 0.
    QCOMPARE(peers(index.sessions()).mid(0, 2), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
    // Contacts and messages merge by peer: alice, bob, carol and dave. Carol and dave tie at 0, so
    // only the first two places are compared above.
    QCOMPARE(index.sessions().size(), 4);
    const Session &alice = index.sessions()[0];
    QVERIFY(!alice.contact); // a peer known only from messages
    QCOMPARE(index.sessions()[1].contact->fingerprint, QStringLiteral("SHA256:first"));
    // Looked up by name because her place relative to dave is not fixed by this test.
    const auto carol = std::find_if(index.sessions().cbegin(), index.sessions().cend(),
                                    [](const Session &s) { return s.peer == QStringLiteral("carol"); });
    // Must come before the dereferences below: a failed QVERIFY leaves the function, so the end
    // iterator is not read.
    QVERIFY(carol != index.sessions().cend());
    QVERIFY(!carol->last);
    QCOMPARE(carol->lastTimeMillis, 0.0);
    QCOMPARE(carol->contact, std::optional(contacts[1]));
    QCOMPARE(index.contact(QStringLiteral("bob"))->fingerprint, QStringLiteral("SHA256:first"));
    // Alice has a session, but contact() answers from the contact list alone.
    QVERIFY(!index.contact(QStringLiteral("alice")));
}

void ConversationsTest::handlesMatchCanonically()
{
    // Two spellings of the same name: one code point for the accented letter, or a plain "e"
    // followed by a combining accent. They are canonically equivalent but differ as strings.
    const QString composed = QStringLiteral("jos\u00e9");
    const QString decomposed = QStringLiteral("jose\u0301");
    const QList<Message> messages{message(QStringLiteral("m1"), composed, at(1)),
                                  message(QStringLiteral("m2"), decomposed, at(2)),
                                  message(QStringLiteral("m3"), QStringLiteral("Jos\u00e9"), at(3)),
                                  message(QStringLiteral("m4"), QStringLiteral(" jos\u00e9"), at(4))};
    const ConversationIndex index({contact(decomposed)}, messages);
    // No case folding and no trimming: "Jos\u00e9" and " jos\u00e9" are other peers.
    QCOMPARE(index.sessions().size(), 3);
    // Its newest message is from minute 2, while the two other peers wrote at minutes 3 and 4, so
    // it sorts last.
    const Session &jose = index.sessions().last();
    // QString compares code units, so this tells the spellings apart: the one from m1 is kept, not
    // the contact's.
    QCOMPARE(jose.peer, composed); // spelled as the document first did
    QCOMPARE(jose.last->id, QStringLiteral("m2"));
    QVERIFY(jose.contact);
    // The lookup accepts either spelling and returns the messages stored under both.
    QCOMPARE(ids(index.conversation(decomposed)), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    QVERIFY(index.hasSession(decomposed));
    QCOMPARE(index.contact(composed), std::optional(contact(decomposed)));
    // A selection has to match the same way, or a conversation could lose its selection when the
    // spelling changes.
    QVERIFY(DetailSelection::conversation(composed) == DetailSelection::conversation(decomposed));
    QVERIFY(!(DetailSelection::conversation(composed) == DetailSelection::conversation(QStringLiteral("Jos\u00e9"))));
}

// Needs a stable order: by time the messages of "a" are 0, 0, 1, 1 and 9 minutes, and each pair
// must stay as the document has it. The message of "b" is left out.
void ConversationsTest::conversationOrder()
{
    const QList<Message> messages{message(QStringLiteral("late"), QStringLiteral("a"), at(9)),
                                  message(QStringLiteral("first"), QStringLiteral("a"), at(1)),
                                  message(QStringLiteral("other"), QStringLiteral("b"), at(2)),
                                  message(QStringLiteral("second"), QStringLiteral("a"), at(1)),
                                  message(QStringLiteral("bad1"), QStringLiteral("a"), QStringLiteral("?")),
                                  message(QStringLiteral("bad2"), QStringLiteral("a"), QStringLiteral(""))};
    const ConversationIndex index({}, messages);
    // Oldest first; equal times, unreadable ones (0) among them, keep the document's order.
    QCOMPARE(ids(index.conversation(QStringLiteral("a"))),
             (QStringList{QStringLiteral("bad1"), QStringLiteral("bad2"), QStringLiteral("first"),
                          QStringLiteral("second"), QStringLiteral("late")}));
    QVERIFY(index.conversation(QStringLiteral("nobody")).isEmpty());
}

void ConversationsTest::liveFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("peers");
    // In session order: alice wrote at minute 3, bob at minute 2, and carol without messages
    // counts as 0.
    const QStringList everyone{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")};
    QTest::newRow("empty") << QString() << everyone;
    QTest::newRow("only white space") << QStringLiteral("  \n  ") << everyone;
    QTest::newRow("capitals in spaces") << QStringLiteral("  ALI ") << QStringList{QStringLiteral("alice")};
    QTest::newRow("the last message's preview") << QStringLiteral("REPORT") << QStringList{QStringLiteral("bob")};
    // The live search also reads older messages, so alice is found although her last one says
    // "hello there".
    QTest::newRow("an older message only") << QStringLiteral("patch") << QStringList{QStringLiteral("alice")};
    QTest::newRow("a contact through its handle") << QStringLiteral("car") << QStringList{QStringLiteral("carol")};
    // Carol has no message, and the text shown in place of one is not searched here.
    QTest::newRow("the no-messages text") << QStringLiteral("消息") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("zebra") << QStringList{};
}

void ConversationsTest::liveFilter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, peers);
    const ConversationIndex index(sampleContacts(), sampleMessages());
    // The fetched variable hides the helper of the same name, so the helper needs the leading
    // "::".
    QCOMPARE(::peers(index.filtered(search)), peers);
}

void ConversationsTest::previewFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("peers");
    QTest::newRow("empty") << QString()
                           << QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")};
    QTest::newRow("capitals") << QStringLiteral("ALICE") << QStringList{QStringLiteral("alice")};
    QTest::newRow("the last message's preview") << QStringLiteral("ready") << QStringList{QStringLiteral("bob")};
    // Unlike the live search, this one looks at the last message only, so alice is not found.
    QTest::newRow("an older message only") << QStringLiteral("patch") << QStringList{};
    // Here the placeholder for a session without messages is part of what is searched, so carol
    // matches.
    QTest::newRow("the no-messages text") << QStringLiteral("消息") << QStringList{QStringLiteral("carol")};
}

void ConversationsTest::previewFilter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, peers);
    // The pending request is there to show that it adds no session: "stranger" is in none of the
    // expected lists.
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("f")}, sampleContacts(), sampleMessages(),
                          {PendingConnect{QStringLiteral("stranger"), QStringLiteral("f")}});
    model.setSearch(search);
    QCOMPARE(::peers(model.filteredSessions()), peers);
}

void ConversationsTest::previewModelRoute()
{
    NativeChatModel model(SelfInfo{QStringLiteral("me"), QStringLiteral("f")}, sampleContacts(), sampleMessages(),
                          {PendingConnect{QStringLiteral("stranger"), QStringLiteral("f")}});
    // The model starts on the newest conversation, alice's at minute 3, without a call to
    // setRoute().
    QCOMPARE(model.route(), std::optional(NativeRoute::conversation(QStringLiteral("alice"))));
    // A pending request alone is no conversation.
    QVERIFY(!peers(model.filteredSessions()).contains(QStringLiteral("stranger")));
    QCOMPARE(ids(model.conversation(QStringLiteral("alice"))),
             (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    QVERIFY(model.contact(QStringLiteral("carol")));

    // Attached after construction, so it counts one signal from setSearch() and one from
    // setRoute(), 2 in all.
    QSignalSpy changed(&model, &NativeChatModel::changed);
    model.setSearch(QStringLiteral("bob")); // hides the selected conversation, which stays selected
    QCOMPARE(model.route(), std::optional(NativeRoute::conversation(QStringLiteral("alice"))));
    model.setRoute(NativeRoute::profile());
    QCOMPARE(changed.count(), 2);
}

void ConversationsTest::emptyInstances()
{
    NativeChatModel &empty = NativeChatModel::_empty();
    QCOMPARE(empty.selfInfo(), SelfInfo{});
    QVERIFY(!empty.route());
    // Covers no search, the placeholder text and an ordinary letter, since an empty model must not
    // match even its own placeholder.
    for (const QString &search : {QString(), QStringLiteral("消息"), QStringLiteral("a")}) {
        empty.setSearch(search);
        QVERIFY(empty.filteredSessions().isEmpty());
    }
    // The loop changed the instance that _empty() hands out by reference, so the search is put
    // back for later users.
    empty.setSearch({});

    AppState &preview = AppState::_preview();
    // The preview's client is never started, so it must stay in its initial connecting state
    // rather than turn offline.
    QVERIFY(!preview.client().isStarted());
    QCOMPARE(preview.client().connection(), StateClient::Connection::connecting);
    QVERIFY(!preview.selection());
    QVERIFY(preview.sessions().isEmpty());
    // Repeated calls must give the same object, and one that is separate from the shared store, so
    // that a preview cannot alter it.
    QCOMPARE(&AppState::_preview(), &preview);
    QVERIFY(&preview != &AppState::shared());
}

QTEST_GUILESS_MAIN(ConversationsTest)
#include "tst_conversations.moc"
