/*
 * Checks how JSON answers become typed records and how free-form JSON is held in AnyCodable. The
 * text goes through Json::parse into an nlohmann tree, and JsonDecode or AnyCodable::fromJson then
 * turns that tree into a value or refuses it as a whole. The record tests choose a decoder by name
 * from a table, so one data-driven test serves all the record types. The AnyCodable tests cover
 * the kind chosen for each value, the way back to text, and the bound on nesting. That bound also
 * applies to message content inside an inbox answer.
 */
#include "cli/JsonDecode.h"
#include "common/Json.h"
#include "intents/AnswerRecords.h"
#include "intents/AnyCodable.h"

#include <QTest>

#include <functional>

using namespace AnswerRecords;

namespace {

// Keeps two failures apart: text that is not JSON is a mistake in the test and aborts the run,
// while an empty result means the decoder refused well-formed JSON.
template<JsonDecodable T>
std::optional<T> decode(const char *text)
{
    const std::optional<nlohmann::json> json = Json::parse(QByteArray(text));
    if (!json)
        qFatal("test JSON does not parse: %s", text);
    return JsonDecode<T>::decode(*json);
}

// Drops the record type from the result, so that decoders of different records fit one function
// signature and can share a map.
template<JsonDecodable T>
bool decodes(const char *text)
{
    return decode<T>(text).has_value();
}

using Decodes = std::function<bool(const char *)>;

// Built once, on first use. The query and the action variants of friends and requests are separate
// types, so each has its own entry and its own rows.
const QMap<QString, Decodes> &records()
{
    static const QMap<QString, Decodes> map{
        {QStringLiteral("friends"), decodes<FriendQuery::FriendsResponse>},
        {QStringLiteral("friends action"), decodes<FriendsIntent::FriendsResponse>},
        {QStringLiteral("requests"), decodes<FriendRequestQuery::RequestsResponse>},
        {QStringLiteral("requests action"), decodes<RequestsIntent::RequestsResponse>},
        {QStringLiteral("inbox"), decodes<ListInboxIntent::InboxAnswer>},
        {QStringLiteral("claim"), decodes<ClaimIntent::ClaimResponse>},
        {QStringLiteral("connect"), decodes<ConnectIntent::ConnectResponse>},
        {QStringLiteral("share"), decodes<ShareIntent::ShareResponse>},
        {QStringLiteral("whois"), decodes<WhoisIntent::WhoisResponse>},
        {QStringLiteral("contacts"), decodes<ContactsIntent::ContactsResponse>},
        {QStringLiteral("shares"), decodes<SharesIntent::SharesResponse>},
        {QStringLiteral("devices"), decodes<DevicesIntent::DevicesResponse>},
        {QStringLiteral("doctor"), decodes<DoctorIntent::DoctorReport>},
        {QStringLiteral("whoami"), decodes<WhoamiIntent::WhoamiResponse>},
    };
    return map;
}

QString kindOf(const AnyCodable &value)
{
    // The index of the variant picks the name, so this list has to follow the order of the
    // alternatives in AnyCodable. Adding or moving an alternative there means changing it here.
    static const char *const names[] = {"null", "bool", "int", "double", "string", "array", "object"};
    return QString::fromLatin1(names[value.value().index()]);
}

} // namespace

class AnswerRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strictness_data();
    void strictness();
    void fieldValues();
    void inboxContent();

    void anyCodableKinds_data();
    void anyCodableKinds();
    void anyCodableRoundTrip_data();
    void anyCodableRoundTrip();
    void anyCodableEncoding();
    void anyCodableDepth();
};

// The rows follow a few rules. A required field must be present with the right type; an optional
// one may be absent or null, but a wrong type fails the record. One bad element fails the whole
// list, and unknown keys are ignored.
void AnswerRecordsTest::strictness_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    const auto row = [](const char *name, const char *record, const char *json, bool decodes) {
        QTest::newRow(name) << QString::fromLatin1(record) << QByteArray(json) << decodes;
    };
    row("claim without from", "claim", R"({"ok":true})", true);
    row("claim ok as string", "claim", R"({"ok":"true"})", false);
    // No conversion between types: neither the number 1 nor the string "true" passes for a
    // boolean.
    row("claim ok as number", "claim", R"({"ok":1})", false);
    // Null counts as absent only for optional fields, so it fails the required ok here, while a
    // null state is accepted below.
    row("claim ok null", "claim", R"({"ok":null,"from":"a"})", false);
    row("claim from as number", "claim", R"({"ok":true,"from":5})", false);
    row("connect with state", "connect", R"({"ok":false,"state":"pending"})", true);
    row("connect null state", "connect", R"({"ok":true,"state":null})", true);
    row("whois null kind", "whois", R"({"handle":"bob","kind":null})", true);
    row("whois all fields", "whois", R"({"handle":"bob","kind":"agent","verification":"v","keyFingerprint":"ab"})",
        true);
    row("whois without handle", "whois", R"({"kind":"agent"})", false);
    row("share without url", "share", R"({"id":"s1","code":"c"})", false);
    row("share complete", "share", R"({"id":"s1","code":"c","url":"https://q/s1"})", true);
    // The first contact is fine, but the second lacks its handle, and the answer is refused
    // instead of being shortened to one contact.
    row("contacts one without handle", "contacts", R"({"contacts":[{"handle":"a"},{"online":true}]})", false);
    row("contacts online absent", "contacts", R"({"contacts":[{"handle":"a"}]})", true);
    row("contacts online as string", "contacts", R"({"contacts":[{"handle":"a","online":"yes"}]})", false);
    row("contacts element null", "contacts", R"({"contacts":[null]})", false);
    // Inside a message both id and content are optional, yet the message object itself is
    // required, as a later row shows.
    row("inbox message without id and content", "inbox", R"([{"sender":{"handle":"a"},"message":{}}])", true);
    row("inbox content as string", "inbox", R"([{"sender":{"handle":"a"},"message":{"content":"hi"}}])", false);
    row("inbox content as array", "inbox", R"([{"sender":{"handle":"a"},"message":{"content":[]}}])", false);
    row("inbox id as number", "inbox", R"([{"sender":{"handle":"a"},"message":{"id":7}}])", false);
    row("inbox element without sender", "inbox", R"([{"sender":{"handle":"a"},"message":{}},{"message":{}}])", false);
    row("inbox sender without handle", "inbox", R"([{"sender":{},"message":{}}])", false);
    row("inbox without message", "inbox", R"([{"sender":{"handle":"a"}}])", false);
    // An inbox answer is a bare array at the top level, unlike the other lists here, which sit
    // under a key.
    row("inbox empty", "inbox", "[]", true);
    row("inbox as object", "inbox", R"({"items":[]})", false);
    row("friends empty list", "friends", R"({"friends":[]})", true);
    row("friends null", "friends", R"({"friends":null})", false);
    // A missing list is refused and not read as an empty one.
    row("friends empty object", "friends", "{}", false);
    row("friends element number", "friends", R"({"friends":["a",1]})", false);
    row("friends action as top-level array", "friends action", R"(["a"])", false);
    row("requests list", "requests", R"({"requests":["a","b"]})", true);
    row("requests action string", "requests action", R"({"requests":"a"})", false);
    row("shares revoked absent", "shares", R"({"shares":[{"id":"s"},{"id":"t","revoked":true}]})", true);
    row("shares without id", "shares", R"({"shares":[{"revoked":false}]})", false);
    row("devices", "devices", R"({"devices":[{"label":"mac","online":false}]})", true);
    row("devices online null", "devices", R"({"devices":[{"label":"mac","online":null}]})", true);
    row("devices without label", "devices", R"({"devices":[{"online":true}]})", false);
    // The elements of checks can be numbers without failing the record; ok is still held to its
    // type.
    row("doctor", "doctor", R"({"ok":false,"checks":[1,2]})", true);
    row("doctor ok as string", "doctor", R"({"ok":"false"})", false);
    row("whoami extra keys", "whoami", R"({"handle":"me","account":"a","relay":"r","x":{"y":1}})", true);
    row("whoami only handle", "whoami", R"({"handle":"me"})", true);
    row("whoami as string", "whoami", R"("me")", false);
}

void AnswerRecordsTest::strictness()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    // Looking up an unknown name would give an empty std::function, and calling that throws. This
    // check turns a misspelt record name into a plain test failure.
    QVERIFY(records().contains(record));
    QCOMPARE(records().value(record)(json.constData()), decodes);
}

void AnswerRecordsTest::fieldValues()
{
    QCOMPARE(decode<ClaimIntent::ClaimResponse>(R"({"ok":true})"), (ClaimIntent::ClaimResponse{true, std::nullopt}));
    // A null kind and an absent verification both come out as no value.
    QCOMPARE(decode<WhoisIntent::WhoisResponse>(R"({"handle":"bob","kind":null,"keyFingerprint":"ab:cd"})"),
             (WhoisIntent::WhoisResponse{QStringLiteral("bob"), std::nullopt, std::nullopt, QStringLiteral("ab:cd")}));
    // An absent online stays unknown and is not turned into false.
    QCOMPARE(decode<ContactsIntent::ContactsResponse>(R"({"contacts":[{"handle":"a","online":true},{"handle":"b"}]})"),
             (ContactsIntent::ContactsResponse{{{QStringLiteral("a"), true}, {QStringLiteral("b"), std::nullopt}}}));
    // The JSON keys come in a different order from the struct members, which shows that fields are
    // matched by name.
    QCOMPARE(decode<ShareIntent::ShareResponse>(R"({"url":"u","code":"c","id":"i"})"),
             (ShareIntent::ShareResponse{QStringLiteral("i"), QStringLiteral("c"), QStringLiteral("u")}));
    QCOMPARE(decode<FriendQuery::FriendsResponse>(R"({"friends":["ann","李雷"]})"),
             (FriendQuery::FriendsResponse{{QStringLiteral("ann"), QStringLiteral("李雷")}}));
}

void AnswerRecordsTest::inboxContent()
{
    const auto items = decode<ListInboxIntent::InboxAnswer>(
        R"([{"sender":{"handle":"a","x":1},"message":{"id":"m1","content":{"text":42,"n":null,"parts":[{"k":1.5}]}}},
            {"sender":{"handle":"b"},"message":{"id":null,"content":null}}])");
    // Needed before the dereferences below, as are the checks on the size and on the content.
    QVERIFY(items);
    QCOMPARE(items->size(), 2);
    const ListInboxIntent::InboxItem::Message &first = items->at(0).message;
    QCOMPARE(first.id, std::optional(QStringLiteral("m1")));
    QVERIFY(first.content);
    QCOMPARE(first.content->value(QStringLiteral("text")), AnyCodable(qint64(42)));
    QVERIFY(first.content->value(QStringLiteral("n")).isNull());
    // Tells a stored null apart from a key that was dropped while decoding; comparing the value
    // alone might not.
    QVERIFY(first.content->contains(QStringLiteral("n")));
    QCOMPARE(first.content->value(QStringLiteral("parts")),
             AnyCodable(AnyCodable::Array{AnyCodable(AnyCodable::Object{{QStringLiteral("k"), AnyCodable(1.5)}})}));
    // Null for the whole content means no content, whereas a null inside content, as in the first
    // message, is kept as a value.
    QCOMPARE(items->at(1).message, (ListInboxIntent::InboxItem::Message{std::nullopt, std::nullopt}));
}

void AnswerRecordsTest::anyCodableKinds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("kind");
    QTest::newRow("null") << QByteArray("null") << QStringLiteral("null");
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("bool");
    QTest::newRow("false") << QByteArray("false") << QStringLiteral("bool");
    QTest::newRow("7") << QByteArray("7") << QStringLiteral("int");
    QTest::newRow("-7") << QByteArray("-7") << QStringLiteral("int");
    QTest::newRow("0") << QByteArray("0") << QStringLiteral("int");
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << QStringLiteral("int");
    QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << QStringLiteral("int");
    // One past the largest int64, so it no longer fits the integer kind and becomes a double.
    QTest::newRow("beyond int64") << QByteArray("9223372036854775808") << QStringLiteral("double");
    // The value decides, not the spelling: 7.0 has no fractional part and is held as an integer,
    // while 7.5 stays a double.
    QTest::newRow("integral spelt with a fraction") << QByteArray("7.0") << QStringLiteral("int");
    QTest::newRow("7.5") << QByteArray("7.5") << QStringLiteral("double");
    QTest::newRow("exponent") << QByteArray("1e-3") << QStringLiteral("double");
    QTest::newRow("string") << QByteArray(R"("7")") << QStringLiteral("string");
    QTest::newRow("array") << QByteArray("[1,true]") << QStringLiteral("array");
    QTest::newRow("object") << QByteArray(R"({"a":[{"b":null}]})") << QStringLiteral("object");
}

void AnswerRecordsTest::anyCodableKinds()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, kind);
    // Json::parse is dereferenced unchecked, so each row must hold valid JSON.
    const std::optional<AnyCodable> value = AnyCodable::fromJson(*Json::parse(json));
    QVERIFY(value);
    QCOMPARE(kindOf(*value), kind);
}

void AnswerRecordsTest::anyCodableRoundTrip_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("scalars") << QByteArray(R"([null,true,false,0,-12,3.25,"s",""])");
    QTest::newRow("nested objects") << QByteArray(R"({"a":[{"b":[1,{"c":"d"}]},[]],"e":{},"f":null})");
    // In a raw string the backslashes reach the parser as they stand, so it is the JSON escapes
    // that are tested, not those of C++.
    QTest::newRow("unicode and escapes") << QByteArray(R"({"t":"李雷 😀 \"q\" \\ \n\t\u0001"})");
    // Both ends of the int64 range. Passing through a double would change the first one to
    // 9223372036854775808.
    QTest::newRow("large integers") << QByteArray("[9223372036854775807,-9223372036854775808]");
}

void AnswerRecordsTest::anyCodableRoundTrip()
{
    QFETCH(QByteArray, json);
    // The tree is kept for comparison because the encoded text may differ from the input in
    // spacing and escapes while meaning the same.
    const nlohmann::json original = *Json::parse(json);
    const std::optional<AnyCodable> value = AnyCodable::fromJson(original);
    QVERIFY(value);
    const std::optional<QByteArray> encoded = value->encode();
    QVERIFY(encoded);
    const std::optional<nlohmann::json> reread = Json::parse(*encoded);
    QVERIFY(reread);
    QVERIFY(*reread == original);
    // Every kind survives, not only the values: true stays apart from 1, 1 from 1.5.
    QCOMPARE(AnyCodable::fromJson(*reread), value);
}

void AnswerRecordsTest::anyCodableEncoding()
{
    const AnyCodable value(AnyCodable::Object{{QStringLiteral("url"), AnyCodable(QStringLiteral("https://q.io/a"))},
                                              {QStringLiteral("n"), AnyCodable(qint64(7))},
                                              {QStringLiteral("b"), AnyCodable(true)}});
    // The encoded form is fixed byte for byte: keys sorted rather than in the order given, no
    // spaces, and each slash written as \/.
    QCOMPARE(value.encode(), std::optional(QByteArray(R"({"b":true,"n":7,"url":"https:\/\/q.io\/a"})")));
    // A double built in code keeps its fraction when written, although reading the text 7.0 back
    // gives the integer kind.
    QCOMPARE(AnyCodable(7.0).encode(), std::optional(QByteArray("7.0")));
    // JSON has no way to write infinity. One such number makes the whole encoding fail, even
    // inside an array, instead of being replaced by something else.
    QCOMPARE(AnyCodable(AnyCodable::Array{AnyCodable(std::numeric_limits<double>::infinity())}).encode(), std::nullopt);
}

void AnswerRecordsTest::anyCodableDepth()
{
    // Nesting a JSON reader refuses fails the value instead of exhausting the stack. The shared reader
    // already refuses such a text; a tree built by other means meets the same bound here.
    const auto tree = [](const QByteArray &text) { return nlohmann::json::parse(text.cbegin(), text.cend()); };
    // 500 levels must pass and 100000 must fail; the exact bound lies somewhere between and is not
    // fixed by this test.
    const QByteArray shallow = QByteArray(500, '[') + QByteArray(500, ']');
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QVERIFY(AnyCodable::fromJson(*Json::parse(shallow)));
    QVERIFY(!Json::parse(deep));
    QVERIFY(!AnyCodable::fromJson(tree(deep)));
    // The deep array sits under a key in the message content, so the refusal has to travel up
    // through the message and the item until the whole answer is refused.
    const QByteArray inbox = R"([{"sender":{"handle":"a"},"message":{"content":{"x":)" + deep + "}}}]";
    QVERIFY(!JsonDecode<ListInboxIntent::InboxAnswer>::decode(tree(inbox)));
}

// Runs with a QCoreApplication and no display. The moc include that follows is needed because the
// Q_OBJECT class is defined in a source file rather than in a header.
QTEST_GUILESS_MAIN(AnswerRecordsTest)
#include "tst_answerrecords.moc"
