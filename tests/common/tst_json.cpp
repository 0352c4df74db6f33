/*
 * Pins down the exact bytes of Json::encode and the inputs that Json::parse turns into a value or
 * refuses. Qt Test runs the private slots, and a slot ending in _data first fills a table whose
 * rows the slot of the same stem fetches by column name. The nesting test builds its input from
 * Json::maximumDepth, so it follows a change of that limit.
 */
#include "common/Json.h"

#include <QTest>

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void parseRejectsAllButOneDocument();
    void parseRefusesWhatFollowsTheDocument_data();
    void parseRefusesWhatFollowsTheDocument();
    void parseNestsAtMost512Deep();
};

void JsonTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    // nlohmann's own dump leaves a slash bare, so this row fails if encode becomes a plain dump.
    QTest::newRow("slash") << QStringLiteral("a/b") << QByteArray(R"({"k":"a\/b"})");
    QTest::newRow("chinese raw") << QStringLiteral("你好") << QByteArray("{\"k\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}");
    QTest::newRow("quote, backslash, control")
        << QStringLiteral("\"\\\n\u0001") << QByteArray(R"({"k":"\"\\\n\u0001"})");
}

void JsonTest::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Json::encode(nlohmann::json{{"k", text.toStdString()}}), encoded);
}

void JsonTest::parseRejectsAllButOneDocument()
{
    QVERIFY(Json::parse(R"({"a":1})"));
    QVERIFY(!Json::parse(R"({"a":1} {"b":2})"));
    QVERIFY(!Json::parse(""));
    QVERIFY(!Json::parse("\xff\xfe"));
    // In a raw literal \xff stays four characters, so the parser meets an unknown escape here, not
    // a stray byte.
    QVERIFY(!Json::parse(R"({"a":"\xff"})"));
}

void JsonTest::parseRefusesWhatFollowsTheDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::newRow("white space after") << QByteArray("{\"a\":1} \t\r\n") << true;
    QTest::newRow("white space before") << QByteArray(" \n{\"a\":1}") << true;
    // The length is needed because QByteArray would otherwise stop at the NUL: 7 bytes of
    // document, 1 NUL and 4 letters make 12.
    QTest::newRow("NUL and junk after") << QByteArray("{\"a\":1}\0junk", 12) << false;
    QTest::newRow("NUL at the end") << QByteArray("{\"a\":1}\0", 8) << false;
    QTest::newRow("NUL before the document") << QByteArray("\0{\"a\":1}", 8) << false;
    QTest::newRow("NUL inside a text") << QByteArray("{\"a\":\"x\0y\"}", 11) << false;
    QTest::newRow("escaped NUL inside a text") << QByteArray(R"({"a":"x\u0000y"})") << true;
    QTest::newRow("letters after") << QByteArray("{\"a\":1}x") << false;
    // JSON white space is space, tab, line feed and carriage return; a form feed is none of them,
    // though isspace accepts it.
    QTest::newRow("form feed after") << QByteArray("{\"a\":1}\f") << false;
}

void JsonTest::parseRefusesWhatFollowsTheDocument()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QCOMPARE(Json::parse(text).has_value(), read);
}

void JsonTest::parseNestsAtMost512Deep()
{
    // nested(2) gives [[]].
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    QVERIFY(Json::parse(nested(Json::maximumDepth)));
    QVERIFY(!Json::parse(nested(Json::maximumDepth + 1)));
    // Objects count towards the depth as arrays do.
    QVERIFY(!Json::parse(QByteArray("{\"a\":").repeated(Json::maximumDepth + 1) + "1" +
                         QByteArray(Json::maximumDepth + 1, '}')));
    // Deep beyond any stack: refused, not a crash.
    QVERIFY(!Json::parse(nested(1000000)));
}

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
