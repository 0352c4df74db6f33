// The command-line front's reading of name=value arguments by the declared parameter types.
#include "common/Json.h"
#include "intents/ActionCommandLine.h"

#include <QTest>

namespace {

// Tables of inputs and expected texts for two functions of the command-line front.
// parametersObject turns name=value strings into a JSON object, or into a message for the user
// when one cannot be read; listLine writes one action as tab-separated text. This declaration
// serves both: it supplies the types by which values are read, and it is itself the first row of
// the listing test. It has no title of its own, so that row expects an empty second field.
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

    // The name ends at the first equals sign, so the value is "a=b c". The required friend and
    // enabled are absent, and the result is still an object: a missing parameter is not reported
    // here.
    QTest::newRow("value is everything after the first =")
        << QStringList{QStringLiteral("text=a=b c")} << QStringLiteral(R"({"text":"a=b c"})");
    QTest::newRow("empty value") << QStringList{QStringLiteral("text=")} << QStringLiteral(R"({"text":""})");
    // Both the leading @ and the trailing space stay in the value.
    QTest::newRow("entity as the handle, unchanged")
        << QStringList{QStringLiteral("friend=@bob ")} << QStringLiteral(R"({"friend":"@bob "})");
    QTest::newRow("true") << QStringList{QStringLiteral("enabled=true")} << QStringLiteral(R"({"enabled":true})");
    QTest::newRow("false") << QStringList{QStringLiteral("enabled=false")} << QStringLiteral(R"({"enabled":false})");
    // Only the exact lower-case words count as booleans.
    QTest::newRow("other boolean spelling")
        << QStringList{QStringLiteral("enabled=True")} << QStringLiteral("参数 enabled 应为 true 或 false。");
    QTest::newRow("integer") << QStringList{QStringLiteral("days=30")} << QStringLiteral(R"({"days":30})");
    QTest::newRow("negative integer") << QStringList{QStringLiteral("days=-7")} << QStringLiteral(R"({"days":-7})");
    QTest::newRow("not decimal") << QStringList{QStringLiteral("days=0x10")}
                                 << QStringLiteral("参数 days 应为十进制整数。");
    // This is 2 to the power of 63, one more than a signed 64-bit integer holds; it gets the same
    // message as text that is no number.
    QTest::newRow("integer too large") << QStringList{QStringLiteral("days=9223372036854775808")}
                                       << QStringLiteral("参数 days 应为十进制整数。");
    QTest::newRow("empty integer") << QStringList{QStringLiteral("days=")}
                                   << QStringLiteral("参数 days 应为十进制整数。");
    QTest::newRow("no equals sign") << QStringList{QStringLiteral("text")}
                                    << QStringLiteral("参数应写作 name=value：text");
    QTest::newRow("unknown name") << QStringList{QStringLiteral("to=bob")} << QStringLiteral("未知的参数：to");
    // The default nlohmann::json object keeps its keys sorted, so days comes before friend
    // although it was given second.
    QTest::newRow("several") << QStringList{QStringLiteral("friend=bob"), QStringLiteral("days=2")}
                             << QStringLiteral(R"({"days":2,"friend":"bob"})");
}

void ActionCommandLineTest::parameters()
{
    QFETCH(QStringList, assignments);
    QFETCH(QString, result);
    const auto parsed = ActionCommandLine::parametersObject(declaration, assignments);
    // A row expecting a message fails if an object comes back, and the reverse, because the text
    // of the one does not equal the other.
    if (const auto *object = std::get_if<nlohmann::json>(&parsed))
        QCOMPARE(QString::fromStdString(object->dump()), result);
    else
        QCOMPARE(std::get<QString>(parsed), result);
}

void ActionCommandLineTest::listLine_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("line");
    // Brackets mark the parameter whose optional is true. The two tabs in a row enclose the
    // missing title.
    QTest::newRow("every kind") << QByteArray(declaration.dump().c_str())
                                << QStringLiteral(
                                       "SampleIntent\t\tfriend:FriendEntity text:string enabled:bool [days:int]");
    QTest::newRow("no parameters") << QByteArray(R"({"type": "DoctorIntent", "title": "诊断", "parameters": []})")
                                   << QStringLiteral("DoctorIntent\t诊断\t");
    // A missing list reads like an empty one, and the tab before the empty field stays.
    QTest::newRow("parameters missing") << QByteArray(R"({"type": "X", "title": "Y"})") << QStringLiteral("X\tY\t");
    // Only a JSON true makes a parameter optional; the string "yes" leaves it without brackets.
    QTest::newRow("optional not a boolean")
        << QByteArray(R"({"type": "X", "title": "Y", "parameters": [{"name": "a", "type": "int", "optional": "yes"}]})")
        << QStringLiteral("X\tY\ta:int");
}

void ActionCommandLineTest::listLine()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, line);
    QCOMPARE(ActionCommandLine::listLine(nlohmann::json::parse(action.toStdString())), line);
}

QTEST_GUILESS_MAIN(ActionCommandLineTest)
#include "tst_action_command_line.moc"
