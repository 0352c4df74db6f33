#include "common/Json.h"

#include <QTest>

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void parseRejectsAllButOneDocument();
};

void JsonTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("slash") << u"a/b"_qs << QByteArray(R"({"k":"a\/b"})");
    QTest::newRow("chinese raw") << u"你好"_qs << QByteArray("{\"k\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}");
    QTest::newRow("quote, backslash, control") << u"\"\\\n\u0001"_qs << QByteArray(R"({"k":"\"\\\n\u0001"})");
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
    QVERIFY(!Json::parse(R"({"a":"\xff"})"));
}

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
