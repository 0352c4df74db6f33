/*
 * Feeds JSON texts to PanelState::decode and JSONValue::parse and checks what comes back,
 * including when nothing may come back. Hand-written rows in the _data slots state the expected
 * result next to the text, built with the small text helpers at the top. A second route reads the
 * same text through nlohmann's tree, fromNlohmann and StateDocumentReference, and demands the same
 * state as the decoder. DocumentGenerator supplies random texts for that comparison from a fixed
 * seed. The later tests check JSONValue itself: lookup, key order, equality and the depth limit.
 */
#include "common/Json.h"
#include "state/StateModels.h"
#include "support/StateDocumentReference.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>
#include <random>

namespace {

// Carries no status, so a list built from it also shows that a message may lack one.
const QByteArray goodMessage = R"({"id": "m1", "peer": "alice", "direction": "in", "type": "chat",
    "createdAt": "2025-03-01T10:00:00Z", "content": {"text": "hi"}})";
const QByteArray goodContact = R"({"handle": "alice", "fingerprint": "fp-a", "status": "online"})";
const QByteArray goodPending = R"({"handle": "bob", "fingerprint": "fp-b"})";

// Puts braces around the member texts without checking them, so rows can pass repeated keys, a
// trailing comma or a bad literal. It adds one container level, which the depth rows must count.
QByteArray document(const QByteArray &members)
{
    return "{" + members + "}";
}

// A document with the three lists given as JSON texts.
QByteArray withLists(const QByteArray &contacts, const QByteArray &messages, const QByteArray &pending)
{
    // The three values go in as raw text, so a row can give an object, null or a string where a
    // list belongs.
    return document(R"("contacts": )" + contacts + R"(, "messages": )" + messages + R"(, "pending": )" + pending);
}

// Gives that many arrays inside one another with the innermost empty: nested(3) is [[[]]]. Wrapped
// by document() it lies one level deeper, so nested(maximumDepth) there makes maximumDepth + 1
// containers.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// For texts that must be readable. QByteArray(json) ends at the first NUL byte, so a text with a
// raw NUL would arrive cut short.
JSONValue parsed(const char *json)
{
    const std::optional<JSONValue> value = JSONValue::parse(QByteArray(json));
    // qFatal ends the whole program, not one test, so the dereference below never meets an empty
    // optional.
    if (!value)
        qFatal("test JSON does not parse: %s", json);
    return *value;
}

// nlohmann's own tree as a JSONValue, the reference that the shipped reader must agree with. Never fails:
// integers become doubles; containers nested deeper than `maximumDepth` read as null.
JSONValue fromNlohmann(const nlohmann::json &json, int depth = 0)
{
    // The depth argument is the number of containers around this value, 0 for the outermost.
    // Scalars ignore it, so a number directly inside the last permitted array still reads.
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return JSONValue::fromBool(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        // The three number kinds share this conversion, so a large integer is rounded as a double:
        // 9007199254740993 becomes 9007199254740992.
        return JSONValue::fromNumber(json.get<double>());
    case nlohmann::json::value_t::string: {
        const std::string &text = json.get_ref<const std::string &>();
        // The explicit size keeps NUL characters inside the text. QString::fromUtf8 also drops a
        // leading byte order mark, which a row of decodeTextEdges expects of the decoder too.
        return JSONValue::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    case nlohmann::json::value_t::array: {
        // With depth counted from 0, a container that arrives here with depth equal to
        // maximumDepth is number maximumDepth + 1 on its path, the first one refused.
        if (depth >= JSONValue::maximumDepth)
            return {};
        JSONValue::Array elements;
        elements.reserve(json.size());
        for (const nlohmann::json &element : json)
            elements.push_back(fromNlohmann(element, depth + 1));
        return JSONValue::fromArray(std::move(elements));
    }
    case nlohmann::json::value_t::object: {
        if (depth >= JSONValue::maximumDepth)
            return {};
        JSONValue::Object members;
        members.reserve(json.size());
        // Members come in nlohmann's byte order of the keys, and the conversion to QString can
        // make two keys equal, as with a leading byte order mark. The result relies on fromObject
        // to sort them and to keep the last of equal keys, which objectKeys checks.
        for (const auto &[key, value] : json.items())
            members.emplace_back(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                                 fromNlohmann(value, depth + 1));
        return JSONValue::fromObject(std::move(members));
    }
    // The switch names these kinds and has no default label, so a compiler can warn when a kind is
    // left out.
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    // A default-constructed JSONValue is null, which fromNlohmannNeverFails confirms for binary
    // and discarded values.
    return {};
}

} // namespace

// Qt Test calls the private slots in the order declared. A slot whose name ends in _data is not a
// test of its own: it fills the table for the slot of the same name, which then runs once for each
// row. Renaming one without the other leaves the test without its rows.
class StateModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodeLists_data();
    void decodeLists();
    void decodeFails_data();
    void decodeFails();
    void decodeTopLevel();
    void decodeReadsEveryField();
    void decodeTextEdges_data();
    void decodeTextEdges();
    void decodeNumbers_data();
    void decodeNumbers();
    void decodeContentDepth_data();
    void decodeContentDepth();
    void deepDocumentsReadAsTheReference_data();
    void deepDocumentsReadAsTheReference();
    void decodeAgreesWithNlohmann();
    void contentTree();
    void objectKeys();
    void jsonValueEquality_data();
    void jsonValueEquality();
    void documentEquality();
    void fromNlohmannNeverFails();
    void parseReadsEveryValue();
};

// The three numbers are the list sizes expected after decoding. The document decodes in each of
// these rows; a bad list comes back empty and leaves the other two as they were. The column types
// must match the types fetched in decodeLists.
void StateModelsTest::decodeLists_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("contacts");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("pending");

    // One good element per list, so a size of 1 means that the list was kept and 0 that it was
    // dropped.
    const QByteArray c = "[" + goodContact + "]";
    const QByteArray m = "[" + goodMessage + "]";
    const QByteArray p = "[" + goodPending + "]";
    QTest::newRow("all good") << withLists(c, m, p) << 1 << 1 << 1;
    QTest::newRow("empty document") << QByteArray("{}") << 0 << 0 << 0;
    // The first message is good, yet the expected size is 0 and not 1: one bad element empties its
    // whole list.
    QTest::newRow("one message with a numeric id hides all messages")
        << withLists(c, "[" + goodMessage + R"(, {"id": 5, "peer": "a", "direction": "in", "type": "t",
            "createdAt": "x", "content": 1}])",
                     p)
        << 1 << 0 << 1;
    // A list of the wrong type counts as empty and does not fail the document, unlike a wrong
    // "self" or "handle" in decodeFails_data.
    QTest::newRow("contacts an object") << withLists("{}", m, p) << 0 << 1 << 1;
    QTest::newRow("lists null") << withLists("null", "null", "null") << 0 << 0 << 0;
    QTest::newRow("lists strings") << withLists(R"("x")", R"("x")", R"("x")") << 0 << 0 << 0;
    QTest::newRow("message element not an object") << withLists(c, "[" + goodMessage + ", 5]", p) << 1 << 0 << 1;
    // A null status counts as absent, so the message stays. In the next row a status of the wrong
    // type costs the whole list.
    QTest::newRow("message status null") << withLists(c, R"([{"id": "m", "peer": "a", "direction": "in",
            "type": "t", "createdAt": "x", "status": null, "content": 1}])",
                                                      p)
                                         << 1 << 1 << 1;
    QTest::newRow("message status a number") << withLists(c, R"([{"id": "m", "peer": "a", "direction": "in",
            "type": "t", "createdAt": "x", "status": 3, "content": 1}])",
                                                          p)
                                             << 1 << 0 << 1;
    // Content must be present but may be null: without the key the list is dropped, while in the
    // next row the null is kept as the message's content.
    QTest::newRow("message without content") << withLists(c, R"([{"id": "m", "peer": "a", "direction": "in",
            "type": "t", "createdAt": "x"}])",
                                                          p)
                                             << 1 << 0 << 1;
    QTest::newRow("message with null content") << withLists(c, R"([{"id": "m", "peer": "a", "direction": "in",
            "type": "t", "createdAt": "x", "content": null}])",
                                                            p)
                                               << 1 << 1 << 1;
    QTest::newRow("message createdAt missing") << withLists(c, R"([{"id": "m", "peer": "a", "direction": "in",
            "type": "t", "content": 1}])",
                                                            p)
                                               << 1 << 0 << 1;
    QTest::newRow("contact status a bool")
        << withLists(R"([{"handle": "a", "fingerprint": "f", "status": true}])", m, p) << 0 << 1 << 1;
    QTest::newRow("contact without fingerprint") << withLists(R"([{"handle": "a"}])", m, p) << 0 << 1 << 1;
    // Null stands for "absent" in an optional member such as status. The handle of a pending entry
    // is required, so null drops the list.
    QTest::newRow("pending handle null") << withLists(c, m, R"([{"handle": null, "fingerprint": "f"}])") << 1 << 1 << 0;
    QTest::newRow("unknown keys at every level ignored")
        << document(R"("extra": {"deep": [1]}, "contacts": [{"handle": "a", "fingerprint": "f", "x": [1]}],
            "messages": [{"id": "m", "peer": "a", "direction": "in", "type": "t", "createdAt": "x",
            "content": 1, "more": {"deep": null}}], "pending": [])")
        << 1 << 1 << 0;
    // "Contacts" is just another unknown key, so the document decodes and has no contacts.
    QTest::newRow("keys are case-sensitive") << document(R"("Contacts": [)" + goodContact + "]") << 0 << 0 << 0;
}

void StateModelsTest::decodeLists()
{
    QFETCH(QByteArray, json);
    QFETCH(int, contacts);
    QFETCH(int, messages);
    QFETCH(int, pending);
    const std::optional<PanelState> state = PanelState::decode(json);
    // On failure QVERIFY returns from the function, so the lines below don't read an empty
    // optional.
    QVERIFY(state);
    QCOMPARE(state->contacts.size(), contacts);
    QCOMPARE(state->messages.size(), messages);
    QCOMPARE(state->pending.size(), pending);
}

// Texts for which decode must return nothing at all: broken JSON, a top level that is no object, a
// bad "self" or "handle", and nesting beyond the limit.
void StateModelsTest::decodeFails_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("top-level array") << QByteArray("[]");
    QTest::newRow("top-level string") << QByteArray(R"("x")");
    QTest::newRow("not JSON") << QByteArray("<html>");
    // No bytes at all is a failure, not an empty state; "{}" is the shortest text here that gives
    // one.
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("trailing garbage") << QByteArray("{} x");
    QTest::newRow("two documents") << QByteArray("{}{}");
    QTest::newRow("truncated") << QByteArray(R"({"messages": [)");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"handle\": \"\xff\xfe\"}");
    // The number sits under an unknown key, yet it fails the document: the largest double is about
    // 1.8e308, and a number past that is refused wherever it stands.
    QTest::newRow("number overflow") << QByteArray(R"({"x": 1e400})");
    // The same gap in a contact merely empties the contact list. Here there is no list to drop, so
    // the document fails.
    QTest::newRow("self without fingerprint") << document(R"("self": {"handle": "a"})");
    QTest::newRow("self a string") << document(R"("self": "a")");
    QTest::newRow("self fingerprint a number") << document(R"("self": {"handle": "a", "fingerprint": 1})");
    QTest::newRow("handle a number") << document(R"("handle": 7)");
    QTest::newRow("handle an object") << document(R"("handle": {})");
    // The document's own braces are one container, so this reaches maximumDepth + 1, one too many.
    // The counterpart with one level less is in decodeTopLevel.
    QTest::newRow("nested too deeply") << document(R"("extra": )" + nested(JSONValue::maximumDepth));
    // Outside a message's content the limit fails the document, also inside a message or a contact.
    QTest::newRow("nested too deeply beside a message's content")
        << document(R"("messages": [{"id": "m", "peer": "a", "direction": "in", "type": "t", "createdAt": "x",
                       "content": 1, "extra": )" +
                    nested(JSONValue::maximumDepth - 2) + "}]");
    // The document, the list and the contact are three containers; with maximumDepth - 2 arrays
    // inside them the total is maximumDepth + 1.
    QTest::newRow("nested too deeply in a contact") << document(
        R"("contacts": [{"handle": "a", "fingerprint": "f", "extra": )" + nested(JSONValue::maximumDepth - 2) + "}]");
    // A key named "content" earns no leniency by its name: at the top level it is an unknown
    // member and the limit applies in full.
    QTest::newRow("content outside the messages nested too deeply")
        << document(R"("content": )" + nested(JSONValue::maximumDepth));
}

void StateModelsTest::decodeFails()
{
    QFETCH(QByteArray, json);
    QVERIFY(!PanelState::decode(json));
}

// Absent and null top-level members must both give the state that PanelState::empty() returns.
void StateModelsTest::decodeTopLevel()
{
    const std::optional<PanelState> empty = PanelState::decode("{}");
    QVERIFY(empty);
    QVERIFY(*empty == PanelState::empty());
    QVERIFY(!empty->selfInfo);
    QVERIFY(!empty->handle);

    const std::optional<PanelState> nulls = PanelState::decode(R"({"self": null, "handle": null})");
    QVERIFY(nulls);
    QVERIFY(*nulls == PanelState::empty());

    // One container for the document and maximumDepth - 1 arrays reach the limit exactly, which is
    // still allowed.
    const std::optional<PanelState> deepButAllowed =
        PanelState::decode(document(R"("extra": )" + nested(JSONValue::maximumDepth - 1)));
    QVERIFY(deepButAllowed);
}

void StateModelsTest::decodeReadsEveryField()
{
    // The values are picked to expose any tidying by the decoder: a handle with spaces, a sign and
    // a capital, a time with a fraction of a second, and a content text made of digits.
    const std::optional<PanelState> state = PanelState::decode(document(
        R"("self": {"handle": "me", "fingerprint": "fp-me"}, "handle": " @Me ",
           "contacts": [)" +
        goodContact + R"(, {"handle": "carol", "fingerprint": "fp-c"}],
           "messages": [{"id": "m1", "peer": "alice", "direction": "out", "type": "agent.task",
                         "status": "delivered", "createdAt": "2025-03-01T10:00:00.5Z", "content": "12"}],
           "pending": [)" +
        goodPending + "]"));
    QVERIFY(state);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(state->selfInfo, (SelfInfo{QStringLiteral("me"), QStringLiteral("fp-me")}));
    QCOMPARE(state->handle, QStringLiteral(" @Me "));
    QCOMPARE(state->contacts.size(), 2);
    QCOMPARE(state->contacts[0], (Contact{QStringLiteral("alice"), QStringLiteral("fp-a"), QStringLiteral("online")}));
    // Carol has no status in the text, so the optional must be empty and not hold an empty string.
    QCOMPARE(state->contacts[1], (Contact{QStringLiteral("carol"), QStringLiteral("fp-c"), std::nullopt}));
    QCOMPARE(state->pending, (QList<PendingConnect>{{QStringLiteral("bob"), QStringLiteral("fp-b")}}));
    QCOMPARE(state->messages.size(), 1);
    const Message &message = state->messages[0];
    QCOMPARE(message.id, QStringLiteral("m1"));
    QCOMPARE(message.peer, QStringLiteral("alice"));
    QCOMPARE(message.direction, QStringLiteral("out"));
    QCOMPARE(message.type, QStringLiteral("agent.task"));
    QCOMPARE(message.status, QStringLiteral("delivered"));
    QCOMPARE(message.createdAt, QStringLiteral("2025-03-01T10:00:00.5Z"));
    // The content was the JSON text "12" in quotes, so it must stay a string and not turn into the
    // number 12.
    QVERIFY(message.content == JSONValue::fromString(QStringLiteral("12")));
}

void StateModelsTest::decodeTextEdges_data()
{
    // The probe sits in "handle": the text decodes or not, and "handle" reads as given (a null string: none).
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("handle");

    const QString me = QStringLiteral("me");
    // One byte order mark is accepted as the very first bytes. A second one, or one after a space,
    // is a stray character and fails the document.
    QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBF{\"handle\": \"me\"}") << true << me;
    QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}") << false << QString();
    QTest::newRow("byte order mark after a space") << QByteArray(" \xEF\xBB\xBF{}") << false << QString();
    // A NUL is no JSON white space: what follows the document makes it unreadable.
    QTest::newRow("NUL byte after the document") << QByteArray("{\"handle\": \"me\"}\0 x", 19) << false << QString();
    // The sizes are given because a QByteArray built from a bare literal stops at the first NUL.
    // The readable part is 16 bytes, so 17 takes in one NUL; without the size this row would hold
    // a good document.
    QTest::newRow("NUL byte at the end") << QByteArray("{\"handle\": \"me\"}\0", 17) << false << QString();
    QTest::newRow("NUL byte inside the document") << QByteArray("{\"handle\": \"me\"\0}", 17) << false << QString();
    QTest::newRow("NUL byte inside a text") << QByteArray("{\"handle\": \"m\0e\"}", 17) << false << QString();
    // Of a repeated key the last value counts, and an earlier bad one does no harm. The next row
    // swaps the two values, and the document fails.
    QTest::newRow("repeated key, last one good") << document(R"("handle": 7, "handle": "me")") << true << me;
    QTest::newRow("repeated key, last one bad") << document(R"("handle": "me", "handle": 7)") << false << QString();
    QTest::newRow("repeated self, last one good")
        << document(R"("self": 1, "self": {"handle": "a", "fingerprint": "f"}, "handle": "me")") << true << me;
    // The escape stands for the letter a, so keys must be unescaped before they are compared with
    // the known names.
    QTest::newRow("escaped key") << document(R"("h\u0061ndle": "me")") << true << me;
    QTest::newRow("escapes in a text") << document(R"("handle": "\u00e9\ud83d\ude00\/\"\\\t\b")") << true
                                       << QStringLiteral("\u00e9\U0001F600/\"\\\t\b");
    // A NUL may appear in a text as an escape, though not as a raw byte. The expected value is
    // built with a length of 3, since reading the literal up to its first NUL would give "a"
    // alone.
    QTest::newRow("escaped NUL in a text")
        << document(R"("handle": "a\u0000b")") << true << QStringView(u"a\0b", 3).toString();
    // An escaped surrogate must be half of a proper pair. Alone, in the wrong half or before an
    // ordinary character it fails the whole document.
    QTest::newRow("lone high surrogate") << document(R"("handle": "\ud800")") << false << QString();
    QTest::newRow("lone low surrogate") << document(R"("handle": "\udc00x")") << false << QString();
    QTest::newRow("high surrogate before a letter") << document(R"("handle": "\ud800\u0041")") << false << QString();
    // C0 80 is a two-byte spelling of NUL, ED A0 80 would be the surrogate U+D800 and F4 90 80 80
    // would be U+110000; UTF-8 forbids all three.
    QTest::newRow("overlong UTF-8") << QByteArray("{\"handle\": \"\xC0\x80\"}") << false << QString();
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("{\"handle\": \"\xED\xA0\x80\"}") << false << QString();
    QTest::newRow("UTF-8 beyond U+10FFFF") << QByteArray("{\"handle\": \"\xF4\x90\x80\x80\"}") << false << QString();
    // An ignored member is still checked as JSON and UTF-8, so bad bytes there fail a document
    // whose known members are good.
    QTest::newRow("invalid UTF-8 in an ignored member")
        << QByteArray("{\"extra\": \"\xFF\", \"handle\": \"me\"}") << false << QString();
    QTest::newRow("invalid UTF-8 after the document") << QByteArray("{}\xFF") << false << QString();
    // JSON wants characters below 0x20 escaped inside a text, so a raw tab fails. DEL is 0x7F,
    // above that range, and passes in the next row.
    QTest::newRow("raw tab in a text") << QByteArray("{\"handle\": \"a\tb\"}") << false << QString();
    QTest::newRow("DEL in a text") << QByteArray("{\"handle\": \"a\x7F\"}") << true << QStringLiteral("a\x7F");
    QTest::newRow("vertical tab between tokens") << QByteArray("{\v}") << false << QString();
    QTest::newRow("comment after the document") << QByteArray("{} /**/") << false << QString();
    QTest::newRow("trailing comma") << document(R"("handle": "me",)") << false << QString();
    // Qt's UTF-8 decoder drops a text's leading byte order mark, a key's too.
    QTest::newRow("text with a leading byte order mark") << document(R"("handle": "\ufeffme")") << true << me;
    QTest::newRow("key with a leading byte order mark") << document(R"("\ufeffhandle": "me")") << true << me;
    // Once the mark is dropped both keys read "handle", so the rule for repeated keys applies: the
    // 1 is replaced by "me" and does not fail the document.
    QTest::newRow("keys the same but for a byte order mark, the last counts")
        << document(R"("handle": 1, "\ufeffhandle": "me")") << true << me;
    // The two numbers are 2^64 and -2^63 - 1, each one step outside the 64-bit ranges. They have
    // to read as doubles and not fail.
    QTest::newRow("integer beyond 64 bits in an ignored member")
        << document(R"("extra": [18446744073709551616, -9223372036854775809], "handle": "me")") << true << me;
    // A 1 followed by 400 zeros is 1e400, which no double can hold, so writing it as an integer
    // doesn't rescue it.
    QTest::newRow("integer beyond any double")
        << document(R"("extra": 1)" + QByteArray(400, '0')) << false << QString();
    QTest::newRow("leading zero in an ignored member") << document(R"("extra": 01)") << false << QString();
    QTest::newRow("bad literal in an ignored member") << document(R"("extra": tru)") << false << QString();
}

void StateModelsTest::decodeTextEdges()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(QString, handle);
    const std::optional<PanelState> state = PanelState::decode(json);
    // Checked before the early return, so a text that wrongly fails to decode is caught here and
    // does not slip out as a passed row.
    QCOMPARE(state.has_value(), decodes);
    if (!state)
        return;
    // A null QString in the table means that no handle is expected. The test is isNull and not
    // isEmpty, so an empty but present handle could still be told apart.
    QCOMPARE(state->handle.has_value(), !handle.isNull());
    if (state->handle)
        QCOMPARE(*state->handle, handle);
}

void StateModelsTest::decodeNumbers_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<double>("value");
    // Without a fraction "-0" is read as an integer, where zero has no sign, so plain 0.0 is
    // expected; "-0.0" in the next row keeps its sign.
    QTest::newRow("integer minus zero") << QByteArray("-0") << 0.0;
    QTest::newRow("fraction minus zero") << QByteArray("-0.0") << -0.0;
    // 2^64 - 1 needs 64 bits of precision and a double has 53, so it rounds up to 2^64, the same
    // double as in the next row.
    QTest::newRow("largest unsigned 64-bit") << QByteArray("18446744073709551615") << 18446744073709551615.0;
    QTest::newRow("beyond unsigned 64-bit") << QByteArray("18446744073709551616") << 18446744073709551616.0;
    QTest::newRow("smallest signed 64-bit") << QByteArray("-9223372036854775808") << -9223372036854775808.0;
    QTest::newRow("below signed 64-bit") << QByteArray("-9223372036854775809") << -9223372036854775809.0;
    QTest::newRow("thirty digits") << QByteArray("123456789012345678901234567890") << 1.2345678901234568e29;
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53.
    QTest::newRow("beyond 2^53") << QByteArray("9007199254740993") << 9007199254740992.0;
    // Too small a number reads as zero, whereas too large a one fails the document.
    QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;
    QTest::newRow("smallest subnormal") << QByteArray("4.9e-324") << 4.9406564584124654e-324;
    QTest::newRow("near the smallest normal") << QByteArray("2.2250738585072011e-308") << 2.2250738585072011e-308;
    QTest::newRow("tenth") << QByteArray("0.1") << 0.1;
    QTest::newRow("exponent with sign") << QByteArray("1E+2") << 100.0;
}

void StateModelsTest::decodeNumbers()
{
    QFETCH(QByteArray, number);
    QFETCH(double, value);
    // The number becomes a message's content because that is where decode hands back a JSON value
    // unchanged in kind; "handle" and the other members take texts.
    const std::optional<PanelState> state = PanelState::decode(document(
        R"("messages": [{"id": "m", "peer": "a", "direction": "in", "type": "t", "createdAt": "x", "content": )" +
        number + "}]"));
    QVERIFY(state);
    QCOMPARE(state->messages.size(), 1);
    const JSONValue &content = state->messages[0].content;
    QVERIFY(content.isNumber());
    // The check below uses == and signbit because QCOMPARE treats nearly equal doubles as equal,
    // and == alone takes 0.0 and -0.0 for the same.
    const double read = content.toDouble();
    // Exactly, the sign of a zero included.
    QVERIFY2(read == value && std::signbit(read) == std::signbit(value), qPrintable(QString::number(read, 'g', 17)));
    QCOMPARE(state->messages[0].id, QStringLiteral("m"));
}

void StateModelsTest::decodeContentDepth_data()
{
    // The document, its message list and the message hold the content: three containers above it.
    QTest::addColumn<QByteArray>("innermost");
    QTest::addColumn<int>("depth");
    // What remains for the content itself once the document, the list and the message are counted.
    const int allowed = JSONValue::maximumDepth - 3;
    QTest::newRow("at the limit") << QByteArray("0") << allowed;
    QTest::newRow("beyond the limit") << QByteArray("0") << allowed + 1;
    // A reader that called itself once per bracket without stopping at the limit could run out of
    // stack on this row.
    QTest::newRow("a million deep") << QByteArray("0") << 1000000;
    // The last two rows put an integer outside the 64-bit ranges at the bottom, so the depth rule
    // and the rounding to a double meet in one content.
    QTest::newRow("at the limit, integer beyond 64 bits") << QByteArray("18446744073709551616") << allowed;
    QTest::newRow("beyond the limit, integer beyond 64 bits") << QByteArray("18446744073709551616") << allowed + 1;
}

// Content nested past the limit reads as null from the container that passes it; the rest of its message
// and every other message stay.
void StateModelsTest::decodeContentDepth()
{
    QFETCH(QByteArray, innermost);
    QFETCH(int, depth);
    const int allowed = JSONValue::maximumDepth - 3;
    const QByteArray content = QByteArray(depth, '[') + innermost + QByteArray(depth, ']');
    // The createdAt and "extra" members, the second message and the contacts all stand after the
    // deep content. They read correctly only if the reader finds the bracket that ends the cut
    // content.
    const std::optional<PanelState> state = PanelState::decode(
        document(R"("messages": [{"id": "m", "peer": "a", "direction": "in", "type": "t", "content": )" + content +
                 R"(, "createdAt": "x", "extra": [[1]]}, {"id": "n", "peer": "b", "direction": "in", "type": "t",
            "createdAt": "y", "content": {"text": "hi"}}], "contacts": [{"handle": "a", "fingerprint": "f"}])"));
    QVERIFY(state);
    QCOMPARE(state->messages.size(), 2);
    QCOMPARE(state->messages[0].createdAt, QStringLiteral("x"));
    QCOMPARE(state->messages[1].content, parsed(R"({"text": "hi"})"));
    QCOMPARE(state->contacts.size(), 1);
    JSONValue value = state->messages[0].content;
    // Walks down through the first elements and counts the arrays. At depth == allowed the walk
    // ends on the number; at allowed + 1 it passes the same count of arrays and ends on null,
    // which took the place of the next array.
    int levels = 0;
    while (value.isArray()) {
        value = value.toArray().front();
        ++levels;
    }
    QCOMPARE(levels, std::min(depth, allowed));
    QCOMPARE(value.isNumber(), depth <= allowed);
    QCOMPARE(value.isNull(), depth > allowed);
}

// Each row places the same over-deep value somewhere else. It is tolerated under "content" of an
// object that is an element of the top-level "messages" array; elsewhere the document fails.
void StateModelsTest::deepDocumentsReadAsTheReference_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    const QByteArray deep = nested(JSONValue::maximumDepth);
    const QByteArray message = R"({"id": "m", "peer": "a", "direction": "in", "type": "t", "createdAt": "x", )";
    QTest::newRow("in content") << document(R"("messages": [)" + message + R"("content": )" + deep + "}]") << true;
    // The deep value sits in the second "content", the one that counts, and inside an object, so
    // the limit is not tied to arrays or to the first key.
    QTest::newRow("in content of the second of two keys")
        << document(R"("messages": [)" + message + R"("content": 1, "content": {"a": )" + deep + "}}]") << true;
    // Here "messages" is an object, so what it holds are not messages, and their "content" gets no
    // leniency. The next row breaks the path one step later, with an array in place of the
    // message.
    QTest::newRow("under content of a message list that is an object")
        << document(R"("messages": {"x": {"content": )" + deep + "}}") << false;
    QTest::newRow("under content of a message that is an array")
        << document(R"("messages": [[{"content": )" + deep + "}]]") << false;
    QTest::newRow("in a message beside its content")
        << document(R"("messages": [)" + message + R"("content": 1, "x": )" + deep + "}]") << false;
    // The message is well formed, but its list lies under "extra" and is not the document's own
    // message list.
    QTest::newRow("under content in a nested object")
        << document(R"("extra": {"messages": [)" + message + R"("content": )" + deep + "}]}") << false;
}

// The decoder and the reference reading of nlohmann's tree agree on where deep values read as null.
void StateModelsTest::deepDocumentsReadAsTheReference()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const std::optional<JSONValue> tree = StateDocumentReference::documentTree(json);
    const std::optional<PanelState> reference = tree ? StateDocumentReference::read(*tree) : std::nullopt;
    const std::optional<PanelState> state = PanelState::decode(json);
    // The expected outcome is pinned as well, since the comparison below also holds when the
    // decoder and the reference both wrongly fail.
    QCOMPARE(state.has_value(), decodes);
    QVERIFY(state == reference);
}

namespace {

// Random state documents of every shape the rules tell apart, some of them damaged byte by byte.
class DocumentGenerator {
public:
    // About half the texts go out undamaged; without them few would get past the syntax check to
    // the rules for records.
    QByteArray next()
    {
        QByteArray json = documentText();
        if (pick(2) == 0)
            damage(json);
        return json;
    }

private:
    // Gives 0 to n - 1, so n must not be zero. pick(2) == 0 is true about half the time and
    // pick(40) == 0 about once in forty.
    std::size_t pick(std::size_t n) { return m_random() % n; }

    QByteArray scalar()
    {
        static const char *const scalars[] = {"0",
                                              "-0",
                                              "-0.5",
                                              "12",
                                              "1e3",
                                              "1e400",
                                              "1e-400",
                                              "18446744073709551616",
                                              "-9223372036854775809",
                                              "true",
                                              "false",
                                              "null",
                                              R"("")",
                                              R"("x")",
                                              R"("\u00e9\ud83d\ude00")",
                                              R"("\ud800")",
                                              R"("a\/\n")",
                                              "\"\xC3\xA9\"",
                                              "\"\xC3\""};
        return scalars[pick(std::size(scalars))];
    }

    QByteArray value(int depth)
    {
        // The depth check ends the recursion: containers can open at depths 0 to 4, so at most
        // five lie inside one another.
        if (depth > 4 || pick(2) == 0)
            return scalar();
        // The doubled backslash leaves an escape in the JSON text that decodes to "kind", so an
        // object can repeat a key under two spellings.
        static const char *const keys[] = {"id", "text", "kind", "", "k\\u0069nd", "\xC3\xA9"};
        const bool object = pick(2) == 0;
        QByteArray text = object ? "{" : "[";
        // The count is drawn once, in the loop's first part. Drawn in the condition, it would
        // change at each turn.
        for (std::size_t i = 0, count = pick(4); i < count; ++i) {
            if (i > 0)
                text += pick(4) == 0 ? ", " : ",";
            if (object)
                text += QByteArray("\"") + keys[pick(std::size(keys))] + "\": ";
            text += value(depth + 1);
        }
        return text + (object ? "}" : "]");
    }

    // Mostly good texts, now and then a scalar of any kind, a repeated key or a missing member.
    QByteArray record(std::initializer_list<const char *> fields)
    {
        QByteArray text = "{";
        for (const char *field : fields) {
            if (pick(40) == 0)
                continue;
            // Looks at the text so far and not at the field's position, because leading fields may
            // have been left out: a text longer than "{" already has a member.
            if (text.size() > 1)
                text += ",";
            const bool content = qstrcmp(field, "content") == 0;
            // The content field may take any value. The others are mostly "v0", "v1" or "v2", and
            // about once in thirty a scalar that may have the wrong type.
            text += QByteArray("\"") + field + "\": " +
                    (content         ? value(0)
                     : pick(30) == 0 ? scalar()
                                     : "\"v" + QByteArray::number(pick(3)) + "\"");
            // The repeat comes after the first value, so it is the one that counts and can spoil a
            // good record or mend a bad one.
            if (pick(30) == 0)
                text += QByteArray(", \"") + field + "\": " + scalar();
        }
        return text + "}";
    }

    QByteArray list(std::initializer_list<const char *> fields)
    {
        // About one list in ten is no list at all, to reach the rule that a list of the wrong type
        // reads as empty.
        if (pick(10) == 0)
            return scalar();
        QByteArray text = "[";
        for (std::size_t i = 0, count = pick(4); i < count; ++i)
            text += (i > 0 ? "," : "") + record(fields);
        return text + "]";
    }

    // The members are drawn independently, so a document can hold from none of them to all six.
    // Messages come most often, in about three of four documents, as they have the most fields and
    // rules.
    QByteArray documentText()
    {
        QList<QByteArray> members;
        if (pick(2) == 0)
            members.append("\"self\": " + (pick(5) == 0 ? scalar() : record({"handle", "fingerprint"})));
        if (pick(2) == 0)
            members.append("\"handle\": " + (pick(3) == 0 ? scalar() : QByteArray(R"("me")")));
        if (pick(4) != 0)
            members.append("\"messages\": " +
                           list({"id", "peer", "direction", "type", "status", "createdAt", "content"}));
        if (pick(2) == 0)
            members.append("\"contacts\": " + list({"handle", "fingerprint", "status"}));
        if (pick(2) == 0)
            members.append("\"pending\": " + list({"handle", "fingerprint"}));
        if (pick(3) == 0)
            members.append("\"extra\": " + value(0));
        // Shuffled so that the decoder can't rely on the order in which the members were added
        // above.
        std::shuffle(members.begin(), members.end(), m_random);
        return "{" + members.join(pick(2) == 0 ? ", " : ",") + "}" + (pick(4) == 0 ? " \n" : "");
    }

    // Makes one to three edits, each on the result of the one before, so a later edit may work on
    // a text already cut to nothing.
    void damage(QByteArray &json)
    {
        static const char *const pieces[] = {"\xEF\xBB\xBF", "\xFF", "\xC3", "\x01", "\v", ",", "]", "}", "{",  ":",
                                             "\"",           "\\",   "\\u",  "-",    "e",  ".", "0", "x", "tru"};
        for (std::size_t i = 0, count = 1 + pick(3); i < count; ++i) {
            // The + 1 allows the position just past the end, so insertions can append. It also
            // keeps pick from being called with zero when the text is empty.
            const qsizetype at = static_cast<qsizetype>(pick(static_cast<std::size_t>(json.size()) + 1));
            switch (pick(4)) {
            case 0:
                json.remove(at, 1 + static_cast<qsizetype>(pick(3)));
                break;
            case 1:
                json.insert(at, pieces[pick(std::size(pieces))]);
                break;
            case 2:
                // A NUL has its own case because the pieces are C strings, which end at a NUL and
                // so cannot contain one.
                json.insert(at, '\0');
                break;
            default:
                json.truncate(at);
            }
        }
    }

    // The fixed seed makes a failure repeat on the next run of the same build. Adding, removing or
    // reordering a draw changes the texts that follow it.
    std::mt19937 m_random{20250301};
};

} // namespace

void StateModelsTest::decodeAgreesWithNlohmann()
{
    // nlohmann's own tree, read by fromNlohmann and the reference rules, answers as the decoder must;
    // through the shared reader, which refuses a NUL that nlohmann alone would take for the end of the text.
    DocumentGenerator generator;
    int decoded = 0;
    int withMessages = 0;
    // Each text is read twice: through nlohmann's tree and the reference rules for the expected
    // results, then through JSONValue::parse and PanelState::decode. An unreadable text must come
    // out empty on both sides.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray json = generator.next();
        const std::optional<nlohmann::json> tree = Json::parse(json);
        const std::optional<JSONValue> expectedValue =
            tree ? std::optional<JSONValue>(fromNlohmann(*tree)) : std::nullopt;
        const std::optional<PanelState> expected =
            expectedValue ? StateDocumentReference::read(*expectedValue) : std::optional<PanelState>();
        // Compared on its own because the state leaves out ignored members, where a difference
        // would otherwise go unseen. The texts have to stay within the depth limit: beyond it
        // parse refuses the text, while fromNlohmann puts null in its place.
        const std::optional<JSONValue> value = JSONValue::parse(json);
        const std::optional<PanelState> state = PanelState::decode(json);
        // Percent-encoding lets the message show NULs, control characters and broken UTF-8, so the
        // failing text can be rebuilt from the log. The sign of a zero does not count here, since
        // JSONValue holds 0.0 and -0.0 equal; decodeNumbers checks it.
        if (value != expectedValue || state != expected)
            QFAIL(
                qPrintable(QStringLiteral("differs from nlohmann: ") + QString::fromLatin1(json.toPercentEncoding())));
        decoded += state.has_value();
        withMessages += state && !state->messages.isEmpty();
    }
    // The texts were of both kinds, and the records were read too.
    QVERIFY(decoded > 300);
    // Together the two bounds ask that between a tenth and nine tenths of the 3000 texts decode. A
    // change to the generator that made nearly all of them good or bad would leave the comparison
    // with little to say.
    QVERIFY(decoded < 2700);
    QVERIFY(withMessages > 100);
}

void StateModelsTest::contentTree()
{
    const JSONValue content = parsed(R"({"kind": "text", "n": 1, "ok": true, "x": null, "a": [1, "2"]})");
    QCOMPARE(content.type(), JSONValue::Type::Object);
    QCOMPARE(content.toObject().size(), std::size_t(5));
    QCOMPARE(content.find(u"kind")->toString(), QStringLiteral("text"));
    QCOMPARE(content.find(u"n")->type(), JSONValue::Type::Number);
    QCOMPARE(content.find(u"n")->toDouble(), 1.0);
    QCOMPARE(content.find(u"ok")->type(), JSONValue::Type::Bool);
    QVERIFY(content.find(u"ok")->toBool());
    QVERIFY(content.find(u"x")->isNull());
    // A span owns nothing, so content has to outlive it.
    const std::span<const JSONValue> array = content.find(u"a")->toArray();
    QCOMPARE(array.size(), std::size_t(2));
    QCOMPARE(array[0].type(), JSONValue::Type::Number);
    QCOMPARE(array[1].type(), JSONValue::Type::String);
    QCOMPARE(array[1].toString(), QStringLiteral("2"));
    // An absent key gives a null pointer, which differs from the key "x" above: that one is found
    // and holds null.
    QVERIFY(!content.find(u"missing"));
    // Asking a number for a member also gives a null pointer, so a caller may look up a key before
    // checking the type.
    QVERIFY(!array[0].find(u"kind"));

    QVERIFY(parsed("0").isNumber());
    QCOMPARE(parsed("9007199254740993").toDouble(), 9007199254740992.0);
    QCOMPARE(parsed("18446744073709551616").toDouble(), 18446744073709551616.0);
    QCOMPARE(parsed(R"({"a": 1, "a": 2})").find(u"a")->toDouble(), 2.0);
    QVERIFY(parsed(R"("\u00e9\ud83d\ude00")").toString() == QStringLiteral("\u00e9\U0001F600"));
}

void StateModelsTest::objectKeys()
{
    // Small and large objects alike: every key found, sorted, and of repeated keys the last one wins.
    for (const int count : {3, 40}) {
        QByteArray json = "{";
        // The keys are written from the highest number down, so the text order differs from the
        // sorted order tested below.
        for (int i = count - 1; i >= 0; --i)
            json += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ", ";
        // Repeats k1 at the end with a text in place of its number. It also follows the comma that
        // the loop leaves behind, which would otherwise break the JSON.
        json += R"("k1": "last"})";
        const JSONValue object = parsed(json.constData());
        // The text has count + 1 members, and the repeated k1 must not be stored twice.
        QCOMPARE(object.toObject().size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const JSONValue *member = object.find(QStringLiteral("k%1").arg(i));
            QVERIFY(member);
            if (i == 1)
                QCOMPARE(member->toString(), QStringLiteral("last"));
            else
                QCOMPARE(member->toDouble(), double(i));
        }
        // Sorted means by text, not by number: with 40 keys, k10 comes before k2.
        const std::span<const JSONValue::Member> members = object.toObject();
        QVERIFY(std::is_sorted(members.begin(), members.end(),
                               [](const auto &a, const auto &b) { return a.first < b.first; }));
    }

    // The same rules for an object built in code: the members arrive unsorted with "b" twice, and
    // the result must equal the parsed object in which b is 2.
    const JSONValue built = JSONValue::fromObject({{QStringLiteral("b"), JSONValue::fromNumber(1)},
                                                   {QStringLiteral("a"), JSONValue::fromBool(true)},
                                                   {QStringLiteral("b"), JSONValue::fromNumber(2)}});
    QVERIFY(built == parsed(R"({"a": true, "b": 2})"));
    QVERIFY(JSONValue::fromObject({}).isObject());
    QVERIFY(JSONValue::fromArray({}).isArray());
    QVERIFY(!JSONValue::fromObject({}).isNonEmptyObject());
}

void StateModelsTest::jsonValueEquality_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("zero and negative zero") << QByteArray("0.0") << QByteArray("-0.0") << true;
    // Numbers are kept as doubles, so the way they were written is lost and 12 equals 12.0.
    QTest::newRow("integer and double") << QByteArray("12") << QByteArray("12.0") << true;
    QTest::newRow("number and string") << QByteArray("1") << QByteArray(R"("1")") << false;
    QTest::newRow("bool and number") << QByteArray("true") << QByteArray("1") << false;
    QTest::newRow("null and null") << QByteArray("null") << QByteArray("null") << true;
    QTest::newRow("null and false") << QByteArray("null") << QByteArray("false") << false;
    QTest::newRow("array order") << QByteArray("[1, 2]") << QByteArray("[2, 1]") << false;
    QTest::newRow("array length") << QByteArray("[1]") << QByteArray("[1, 1]") << false;
    QTest::newRow("object key order") << QByteArray(R"({"a": 1, "b": [true, {"c": null, "d": "x"}]})")
                                      << QByteArray(R"({"b": [true, {"d": "x", "c": null}], "a": 1})") << true;
    // A comparison that merely looked up the left side's keys in the right would call these two
    // equal.
    QTest::newRow("object extra key") << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1, "b": 2})") << false;
    QTest::newRow("object value differs") << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 2})") << false;
    QTest::newRow("object key differs") << QByteArray(R"({"a": 1})") << QByteArray(R"({"A": 1})") << false;
    QTest::newRow("empty object and array") << QByteArray("{}") << QByteArray("[]") << false;
}

void StateModelsTest::jsonValueEquality()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(parsed(a) == parsed(b), equal);
    // Compared the other way round as well, since a one-sided comparison can give the right answer
    // in one direction alone.
    QCOMPARE(parsed(b) == parsed(a), equal);
}

void StateModelsTest::documentEquality()
{
    const QByteArray first = R"({"id": "1", "peer": "a", "direction": "in", "type": "t", "createdAt": "x",
        "content": {"a": 1, "b": {"c": [1, 2]}}})";
    // The same message as above with its members, and those of its content, in another order.
    const QByteArray reordered = R"({"content": {"b": {"c": [1, 2]}, "a": 1}, "createdAt": "x", "type": "t",
        "direction": "in", "peer": "a", "id": "1"})";
    const QByteArray second = R"({"id": "2", "peer": "a", "direction": "in", "type": "t", "createdAt": "x",
        "content": null})";
    const auto state = [](const QByteArray &messages) {
        // Dereferences the result at once, so the messages passed in must form a document that
        // decodes.
        return *PanelState::decode(document(R"("messages": [)" + messages + "]"));
    };
    // Member order inside a message makes no difference, but the next two lines show that the
    // order and the number of the messages do.
    QVERIFY(state(first + "," + second) == state(reordered + "," + second));
    QVERIFY(!(state(first + "," + second) == state(second + "," + first)));
    QVERIFY(!(state(first) == state(first + "," + second)));

    PanelState withStatus = state(first);
    withStatus.messages[0].status = QString();
    QVERIFY(!(withStatus == state(first))); // a present empty status is not an absent one
}

void StateModelsTest::fromNlohmannNeverFails()
{
    // 12 and 12u are stored by nlohmann as different kinds, signed and unsigned, and both must
    // come out as a number.
    QCOMPARE(fromNlohmann(nlohmann::json(12)).toDouble(), 12.0);
    QCOMPARE(fromNlohmann(nlohmann::json(12u)).type(), JSONValue::Type::Number);
    // JSON text never yields a binary value, so this one and the discarded one are built by hand
    // to reach their cases in the switch.
    QVERIFY(fromNlohmann(nlohmann::json::binary({1, 2})).isNull());
    QVERIFY(fromNlohmann(nlohmann::json(nlohmann::json::value_t::discarded)).isNull());
    QVERIFY(fromNlohmann(nlohmann::json::parse(R"({"b": [1, "x"], "a": null})")) ==
            parsed(R"({"a": null, "b": [1, "x"]})"));

    // Starts with one empty array and wraps it maximumDepth times, which makes maximumDepth + 1
    // containers, one more than fromNlohmann keeps.
    nlohmann::json deep = nlohmann::json::array();
    for (int i = 0; i < JSONValue::maximumDepth; ++i)
        deep = nlohmann::json::array({deep});
    // The innermost container lies beyond the limit and reads as null; everything above it stays.
    JSONValue value = fromNlohmann(deep);
    // Counts the arrays that survived. The walk must end on null after exactly maximumDepth of
    // them.
    int depth = 0;
    while (value.isArray()) {
        value = value.toArray().front();
        ++depth;
    }
    QCOMPARE(depth, JSONValue::maximumDepth);
    QVERIFY(value.isNull());
}

void StateModelsTest::parseReadsEveryValue()
{
    // The texts of the cases above, through the shipped reader.
    QCOMPARE(parsed("12").toDouble(), 12.0);
    QCOMPARE(parsed("12").type(), JSONValue::Type::Number);
    QVERIFY(parsed(R"({"b": [1, "x"], "a": null})") == parsed(R"({"a": null, "b": [1, "x"]})"));

    // Unlike the tree above, a text nested too deeply does not read at all; one level less reads whole.
    QVERIFY(!JSONValue::parse(nested(JSONValue::maximumDepth + 1)));
    // The temporary from nested() lives until the end of this statement, so the pointer stays
    // valid while parsed() copies the text.
    JSONValue value = parsed(nested(JSONValue::maximumDepth).constData());
    // Starts at 1 because the outermost array is already in hand. The loop stops at the innermost
    // array, which is empty, so front() is not called on it.
    int depth = 1;
    for (; !value.toArray().empty(); ++depth)
        value = value.toArray().front();
    QCOMPARE(depth, JSONValue::maximumDepth);
    // The innermost value must still be an array. Had it been cut to null, the limit would have
    // taken effect one level too early.
    QVERIFY(value.isArray());
}

// Runs the tests under a QCoreApplication, so no display is needed. The include below brings in
// the code that moc generates for a Q_OBJECT class declared in a .cpp, and it has to come after
// the class.
QTEST_GUILESS_MAIN(StateModelsTest)
#include "tst_statemodels.moc"
