// The command-line front's reading of name=value arguments by the declared parameter types.
#include "common/Json.h"
#include "intents/ActionCommandLine.h"

#include <QTest>

namespace {

const nlohmann::json declaration = nlohmann::json::parse(R"({
    "type": "SampleIntent",
    "parameters": [{"name": "friend", "type": "FriendEntity", "title": "好友", "optional": false},
                   {"name": "text", "type": "string", "title": "内容", "optional": false},
                   {"name": "enabled", "type": "bool", "title": "开启", "optional": false},
                   {"name": "days", "type": "int", "title": "天数", "optional": true}]})");

} // namespace

class ActionCommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parameters_data();
    void parameters();
    void listLine_data();
    void listLine();
};

void ActionCommandLineTest::parameters_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QString>("result"); // the object's compact JSON, or the user text of the problem

    QTest::newRow("value is everything after the first =")
        << QStringList{u"text=a=b c"_qs} << uR"({"text":"a=b c"})"_qs;
    QTest::newRow("empty value") << QStringList{u"text="_qs} << uR"({"text":""})"_qs;
    QTest::newRow("entity as the handle, unchanged") << QStringList{u"friend=@bob "_qs} << uR"({"friend":"@bob "})"_qs;
    QTest::newRow("true") << QStringList{u"enabled=true"_qs} << uR"({"enabled":true})"_qs;
    QTest::newRow("false") << QStringList{u"enabled=false"_qs} << uR"({"enabled":false})"_qs;
    QTest::newRow("other boolean spelling")
        << QStringList{u"enabled=True"_qs} << u"参数 enabled 应为 true 或 false。"_qs;
    QTest::newRow("integer") << QStringList{u"days=30"_qs} << uR"({"days":30})"_qs;
    QTest::newRow("negative integer") << QStringList{u"days=-7"_qs} << uR"({"days":-7})"_qs;
    QTest::newRow("not decimal") << QStringList{u"days=0x10"_qs} << u"参数 days 应为十进制整数。"_qs;
    QTest::newRow("integer too large") << QStringList{u"days=9223372036854775808"_qs}
                                       << u"参数 days 应为十进制整数。"_qs;
    QTest::newRow("empty integer") << QStringList{u"days="_qs} << u"参数 days 应为十进制整数。"_qs;
    QTest::newRow("no equals sign") << QStringList{u"text"_qs} << u"参数应写作 name=value：text"_qs;
    QTest::newRow("unknown name") << QStringList{u"to=bob"_qs} << u"未知的参数：to"_qs;
    QTest::newRow("several") << QStringList{u"friend=bob"_qs, u"days=2"_qs} << uR"({"days":2,"friend":"bob"})"_qs;
}

void ActionCommandLineTest::parameters()
{
    QFETCH(QStringList, assignments);
    QFETCH(QString, result);
    const auto parsed = ActionCommandLine::parametersObject(declaration, assignments);
    if (const auto *object = std::get_if<nlohmann::json>(&parsed))
        QCOMPARE(QString::fromStdString(object->dump()), result);
    else
        QCOMPARE(std::get<QString>(parsed), result);
}

void ActionCommandLineTest::listLine_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("line");
    QTest::newRow("every kind") << QByteArray(declaration.dump().c_str())
                                << u"SampleIntent\t\tfriend:FriendEntity text:string enabled:bool [days:int]"_qs;
    QTest::newRow("no parameters") << QByteArray(R"({"type": "DoctorIntent", "title": "诊断", "parameters": []})")
                                   << u"DoctorIntent\t诊断\t"_qs;
    QTest::newRow("parameters missing") << QByteArray(R"({"type": "X", "title": "Y"})") << u"X\tY\t"_qs;
    QTest::newRow("optional not a boolean")
        << QByteArray(R"({"type": "X", "title": "Y", "parameters": [{"name": "a", "type": "int", "optional": "yes"}]})")
        << u"X\tY\ta:int"_qs;
}

void ActionCommandLineTest::listLine()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, line);
    QCOMPARE(ActionCommandLine::listLine(nlohmann::json::parse(action.toStdString())), line);
}

QTEST_GUILESS_MAIN(ActionCommandLineTest)
#include "tst_action_command_line.moc"
