#include "common/Text.h"
#include "state/ContentNormalizer.h"
#include "support/DeepContent.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <cmath>

namespace {

JSONValue parsed(const QByteArray &json)
{
    const std::optional<JSONValue> value = JSONValue::parse(json);
    if (!value)
        qFatal("test JSON does not parse: %s", json.constData());
    return *value;
}

// Compact JSON with sorted keys, so expected values can be written as one line.
QString compact(const JSONValue &value)
{
    switch (value.type()) {
    case JSONValue::Type::String:
        return u'"' + value.toString() + u'"';
    case JSONValue::Type::Number:
        return QString::number(value.toDouble());
    case JSONValue::Type::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JSONValue::Type::Null:
        return QStringLiteral("null");
    case JSONValue::Type::Array: {
        QStringList elements;
        for (const JSONValue &element : value.toArray())
            elements << compact(element);
        return u'[' + elements.join(u',') + u']';
    }
    case JSONValue::Type::Object: {
        QStringList members;
        for (const auto &[key, member] : value.toObject())
            members << u'"' + key + QStringLiteral("\":") + compact(member);
        return u'{' + members.join(u',') + u'}';
    }
    }
    return {};
}

QString text(const std::optional<QString> &value)
{
    return value ? u'"' + *value + u'"' : QStringLiteral("-");
}

QString number(const std::optional<double> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

QString json(const std::optional<JSONValue> &value)
{
    return value ? compact(*value) : QStringLiteral("-");
}

// One line per part naming its case and every field, absent fields as "-".
QString describe(const ContentPart &part)
{
    if (const auto *p = std::get_if<TextPart>(&part))
        return QStringLiteral("text ") + text(p->text);
    if (const auto *p = std::get_if<CodePart>(&part))
        return QStringLiteral("code %1 lang=%2 path=%3").arg(text(p->code), text(p->lang), text(p->path));
    if (const auto *p = std::get_if<FilePart>(&part))
        return QStringLiteral("file %1 mime=%2 bytes=%3 data=%4")
            .arg(text(p->name), text(p->mime), number(p->bytes), text(p->dataBase64));
    if (const auto *p = std::get_if<ImagePart>(&part))
        return QStringLiteral("image mime=%1 bytes=%2 data=%3 alt=%4")
            .arg(text(p->mime), number(p->bytes), text(p->dataBase64), text(p->alt));
    if (const auto *p = std::get_if<DataPart>(&part))
        return QStringLiteral("data %1 mime=%2").arg(compact(p->json), text(p->mime));
    if (const auto *p = std::get_if<ToolCallPart>(&part))
        return QStringLiteral("toolCall %1 args=%2 callId=%3").arg(text(p->name), json(p->args), text(p->callId));
    if (const auto *p = std::get_if<ToolResultPart>(&part))
        return QStringLiteral("toolResult ok=%1 callId=%2 result=%3 error=%4")
            .arg(p->ok ? QStringLiteral("true") : QStringLiteral("false"), text(p->callId), json(p->result),
                 text(p->error));
    const auto &p = std::get<UnknownPart>(part);
    return QStringLiteral("unknown %1 raw=%2").arg(text(p.kind), compact(p.raw));
}

QStringList describe(const QList<ContentPart> &parts)
{
    QStringList lines;
    for (const ContentPart &part : parts)
        lines << describe(part);
    return lines;
}

std::optional<double> fileBytes(const QByteArray &bytesJson)
{
    const QList<ContentPart> parts =
        ContentNormalizer::parts(parsed(R"({"parts": [{"kind": "file", "bytes": )" + bytesJson + "}]}"));
    return std::get<FilePart>(parts.front()).bytes;
}

} // namespace

class ContentNormalizerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parts_data();
    void parts();
    void bytes_data();
    void bytes();
    void family_data();
    void family();
    void preview_data();
    void preview();
    void searchText_data();
    void searchText();
    void pretty_data();
    void pretty();
    void prettyOfBuiltValues();
    void prettyIsBounded_data();
    void prettyIsBounded();
    void prettyStopsAtItsDepth();
    void searchTextBoundsOnlyPrettyText_data();
    void searchTextBoundsOnlyPrettyText();
};

void ContentNormalizerTest::parts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("surviving part hides text")
        << QByteArray(R"({"parts": [{"kind": "text", "text": "hi"}, 5, {"kind": ""}, {"text": "no kind"}],
                          "text": "fallback"})")
        << QStringList{QStringLiteral("text \"hi\"")};
    QTest::newRow("no surviving part falls back to text")
        << QByteArray(R"({"parts": [5, {"kind": ""}, {"kind": 3}, "text"], "text": "fallback"})")
        << QStringList{QStringLiteral("text \"fallback\"")};
    QTest::newRow("empty parts and numeric text")
        << QByteArray(R"({"parts": [], "text": 5})")
        << QStringList{QStringLiteral("data {\"parts\":[],\"text\":5} mime=-")};
    QTest::newRow("parts not an array") << QByteArray(R"({"parts": {"kind": "text"}, "text": ""})")
                                        << QStringList{QStringLiteral("text \"\"")};
    QTest::newRow("empty object") << QByteArray("{}") << QStringList{QStringLiteral("data {} mime=-")};
    QTest::newRow("bare string") << QByteArray(R"("hello")") << QStringList{QStringLiteral("data \"hello\" mime=-")};
    QTest::newRow("number") << QByteArray("5") << QStringList{QStringLiteral("data 5 mime=-")};
    QTest::newRow("array") << QByteArray(R"([{"kind": "text"}])")
                           << QStringList{QStringLiteral("data [{\"kind\":\"text\"}] mime=-")};
    QTest::newRow("null") << QByteArray("null") << QStringList{QStringLiteral("data null mime=-")};
    QTest::newRow("file with kind only") << QByteArray(R"({"parts": [{"kind": "file"}]})")
                                         << QStringList{QStringLiteral("file \"file\" mime=- bytes=- data=-")};
    QTest::newRow("kind in other letter case")
        << QByteArray(R"({"parts": [{"kind": "Text", "text": "x"}]})")
        << QStringList{QStringLiteral("unknown \"Text\" raw={\"kind\":\"Text\",\"text\":\"x\"}")};
    QTest::newRow("every kind with every field, in order")
        << QByteArray(R"({"parts": [
            {"kind": "text", "text": "t"},
            {"kind": "code", "code": "c", "lang": "py", "path": "a.py"},
            {"kind": "file", "name": "n", "mime": "text/plain", "bytes": 12, "data": "AAA="},
            {"kind": "image", "mime": "image/png", "bytes": "3", "data": "BBB=", "alt": "cat"},
            {"kind": "data", "json": {"k": [1]}, "mime": "application/json"},
            {"kind": "tool_call", "name": "run", "args": {"x": 1}, "call_id": "c1"},
            {"kind": "tool_result", "ok": true, "call_id": "c1", "result": "done", "error": "none"},
            {"kind": "video", "src": "v"}]})")
        << QStringList{QStringLiteral("text \"t\""),
                       QStringLiteral("code \"c\" lang=\"py\" path=\"a.py\""),
                       QStringLiteral("file \"n\" mime=\"text/plain\" bytes=12 data=\"AAA=\""),
                       QStringLiteral("image mime=\"image/png\" bytes=3 data=\"BBB=\" alt=\"cat\""),
                       QStringLiteral("data {\"k\":[1]} mime=\"application/json\""),
                       QStringLiteral("toolCall \"run\" args={\"x\":1} callId=\"c1\""),
                       QStringLiteral("toolResult ok=true callId=\"c1\" result=\"done\" error=\"none\""),
                       QStringLiteral("unknown \"video\" raw={\"kind\":\"video\",\"src\":\"v\"}")};
    QTest::newRow("mistyped fields take their defaults")
        << QByteArray(R"({"parts": [
            {"kind": "text", "text": 1},
            {"kind": "code", "code": null, "lang": 2, "path": ""},
            {"kind": "file", "name": 3, "data": false},
            {"kind": "tool_call", "name": [], "call_id": 4},
            {"kind": "tool_result", "ok": 1, "error": {}}]})")
        << QStringList{QStringLiteral("text \"\""), QStringLiteral("code \"\" lang=- path=\"\""),
                       QStringLiteral("file \"file\" mime=- bytes=- data=-"),
                       QStringLiteral("toolCall \"\" args=- callId=-"),
                       QStringLiteral("toolResult ok=false callId=- result=- error=-")};
    QTest::newRow("absent and null payloads")
        << QByteArray(R"({"parts": [{"kind": "data"}, {"kind": "data", "json": null},
            {"kind": "tool_call", "args": null}, {"kind": "tool_result", "result": null}]})")
        << QStringList{QStringLiteral("data null mime=-"), QStringLiteral("data null mime=-"),
                       QStringLiteral("toolCall \"\" args=null callId=-"),
                       QStringLiteral("toolResult ok=false callId=- result=null error=-")};
}

void ContentNormalizerTest::parts()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(ContentNormalizer::parts(parsed(content))), expected);
}

void ContentNormalizerTest::bytes_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("expected");
    QTest::newRow("number") << QByteArray("1536") << true << 1536.0;
    QTest::newRow("numeric string") << QByteArray(R"("1536")") << true << 1536.0;
    QTest::newRow("exponent string") << QByteArray(R"("1.536e3")") << true << 1536.0;
    QTest::newRow("fraction string") << QByteArray(R"("2.5")") << true << 2.5;
    QTest::newRow("signed string") << QByteArray(R"("+7")") << true << 7.0;
    QTest::newRow("hexadecimal string") << QByteArray(R"("0x10")") << true << 16.0;
    QTest::newRow("leading space") << QByteArray(R"(" 1536")") << false << 0.0;
    QTest::newRow("leading tab") << QByteArray(R"("\t1536")") << false << 0.0;
    QTest::newRow("leading line feed") << QByteArray(R"("\n1536")") << false << 0.0;
    QTest::newRow("trailing unit") << QByteArray(R"("1536 B")") << false << 0.0;
    QTest::newRow("trailing space") << QByteArray(R"("1536 ")") << false << 0.0;
    QTest::newRow("comma decimal") << QByteArray(R"("1,5")") << false << 0.0;
    QTest::newRow("embedded NUL") << QByteArray(R"("15\u000036")") << false << 0.0;
    QTest::newRow("empty string") << QByteArray(R"("")") << false << 0.0;
    QTest::newRow("bool") << QByteArray("true") << false << 0.0;
    QTest::newRow("null") << QByteArray("null") << false << 0.0;
    QTest::newRow("array") << QByteArray("[1]") << false << 0.0;
}

void ContentNormalizerTest::bytes()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, present);
    QFETCH(double, expected);
    const std::optional<double> read = fileBytes(value);
    QCOMPARE(read.has_value(), present);
    if (present)
        QCOMPARE(*read, expected);
}

void ContentNormalizerTest::family_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("family"); // -1: none
    QTest::newRow("finding") << QStringLiteral("agent.finding") << int(MessageTypeFamily::Finding);
    QTest::newRow("finding upper case") << QStringLiteral("AGENT.FINDING.NEW") << int(MessageTypeFamily::Finding);
    QTest::newRow("task mixed case") << QStringLiteral("Agent.Task.Created") << int(MessageTypeFamily::Task);
    QTest::newRow("task with more letters") << QStringLiteral("agent.taskforce") << int(MessageTypeFamily::Task);
    QTest::newRow("artifact") << QStringLiteral("ARTIFACT.file") << int(MessageTypeFamily::Artifact);
    QTest::newRow("bare artifact") << QStringLiteral("artifact") << -1;
    QTest::newRow("discussion") << QStringLiteral("agent.discussion.reply") << int(MessageTypeFamily::Discussion);
    QTest::newRow("chat") << QStringLiteral("chat") << -1;
    QTest::newRow("prefix not at start") << QStringLiteral("x.agent.finding") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void ContentNormalizerTest::family()
{
    QFETCH(QString, type);
    QFETCH(int, family);
    const std::optional<MessageTypeFamily::Family> found = MessageTypeFamily::of(type);
    QCOMPARE(found ? int(*found) : -1, family);
}

void ContentNormalizerTest::preview_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QString chat = QStringLiteral("chat");

    QTest::newRow("finding empty title uses name")
        << QStringLiteral("agent.finding") << QByteArray(R"({"title": "", "name": "Leak"})")
        << QStringLiteral("\u26A0 Leak");
    QTest::newRow("finding numeric title without name")
        << QStringLiteral("agent.finding") << QByteArray(R"({"title": 5})") << QStringLiteral("\u26A0 Finding");
    QTest::newRow("finding ignores parts")
        << QStringLiteral("agent.finding") << QByteArray(R"({"parts": [{"kind": "text", "text": "x"}]})")
        << QStringLiteral("\u26A0 Finding");
    QTest::newRow("task key order") << QStringLiteral("agent.task") << QByteArray(R"({"title": "T", "task": "K"})")
                                    << QStringLiteral("\u2611 K");
    QTest::newRow("artifact filename") << QStringLiteral("artifact.saved") << QByteArray(R"({"filename": "a.txt"})")
                                       << QStringLiteral("\u25A3 a.txt");
    QTest::newRow("artifact not an object")
        << QStringLiteral("artifact.saved") << QByteArray("[]") << QStringLiteral("\u25A3 Artifact");
    QTest::newRow("discussion text") << QStringLiteral("agent.discussion")
                                     << QByteArray(R"({"content": "c", "message": "m"})") << QStringLiteral("m");
    QTest::newRow("discussion bare string")
        << QStringLiteral("agent.discussion") << QByteArray(R"("hello")") << QStringLiteral("Discussion");
    QTest::newRow("text") << chat << QByteArray(R"({"text": "line one\nline two"})")
                          << QStringLiteral("line one\nline two");
    QTest::newRow("empty text, data, code without path")
        << chat << QByteArray(R"({"parts": [{"kind": "text", "text": ""}, {"kind": "data", "json": 1},
                          {"kind": "code", "code": "x"}]})")
        << QStringLiteral("\u2039\u203A code");
    QTest::newRow("code with empty path")
        << chat << QByteArray(R"({"parts": [{"kind": "code", "path": ""}]})") << QStringLiteral("\u2039\u203A ");
    QTest::newRow("code with path") << chat << QByteArray(R"({"parts": [{"kind": "code", "path": "src/a.cpp"}]})")
                                    << QStringLiteral("\u2039\u203A src/a.cpp");
    QTest::newRow("file") << chat << QByteArray(R"({"parts": [{"kind": "file"}]})") << QStringLiteral("\u25A3 file");
    QTest::newRow("image without alt") << chat << QByteArray(R"({"parts": [{"kind": "image"}]})")
                                       << QStringLiteral("\u25A2 image");
    QTest::newRow("image with empty alt")
        << chat << QByteArray(R"({"parts": [{"kind": "image", "alt": ""}]})") << QStringLiteral("\u25A2 ");
    QTest::newRow("tool call with empty name")
        << chat << QByteArray(R"({"parts": [{"kind": "tool_call", "name": ""}]})")
        << QStringLiteral("\u2699 tool call");
    QTest::newRow("tool call") << chat << QByteArray(R"({"parts": [{"kind": "tool_call", "name": "grep"}]})")
                               << QStringLiteral("\u2699 grep");
    QTest::newRow("tool result ok") << chat << QByteArray(R"({"parts": [{"kind": "tool_result", "ok": true}]})")
                                    << QStringLiteral("\u2713 tool result");
    QTest::newRow("tool result not ok") << chat << QByteArray(R"({"parts": [{"kind": "tool_result", "ok": "yes"}]})")
                                        << QStringLiteral("\u2715 tool result");
    QTest::newRow("only silent parts do not fall back to text")
        << chat << QByteArray(R"({"parts": [{"kind": "data"}, {"kind": "video"}], "text": "hidden"})")
        << QStringLiteral("{ } structured data");
    QTest::newRow("empty object") << chat << QByteArray("{}") << QStringLiteral("{ } structured data");
    QTest::newRow("bare string") << chat << QByteArray(R"("hello")") << QStringLiteral("{ } structured data");
    QTest::newRow("number") << chat << QByteArray("5") << QStringLiteral("{ } structured data");
    QTest::newRow("array") << chat << QByteArray("[1]") << QStringLiteral("{ } structured data");
}

void ContentNormalizerTest::preview()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(ContentNormalizer::preview(type, parsed(content)), expected);
}

void ContentNormalizerTest::searchText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text lower-cased") << QByteArray(R"({"text": "Hello WORLD ÄÖ"})")
                                      << QStringLiteral("hello world äö");
    QTest::newRow("code without lang") << QByteArray(
                                              R"({"parts": [{"kind": "code", "code": "X = 1", "path": "A.py"}]})")
                                       << QStringLiteral("x = 1 a.py");
    QTest::newRow("present empty strings keep their place")
        << QByteArray(R"({"parts": [{"kind": "code", "code": "c", "lang": "", "path": "p"}]})")
        << QStringLiteral("c  p");
    QTest::newRow("file name and mime, never data")
        << QByteArray(R"({"parts": [{"kind": "file", "name": "N", "mime": "M", "data": "SECRET", "bytes": 9}]})")
        << QStringLiteral("n m");
    QTest::newRow("image alt only")
        << QByteArray(R"({"parts": [{"kind": "image", "mime": "image/png", "alt": "Cat"}, {"kind": "image"}]})")
        << QStringLiteral("cat");
    QTest::newRow("tool call with null args")
        << QByteArray(R"({"parts": [{"kind": "tool_call", "name": "Run", "args": null, "call_id": "ID"}]})")
        << QStringLiteral("run <null>");
    QTest::newRow("tool call without args")
        << QByteArray(R"({"parts": [{"kind": "tool_call", "name": "Run"}]})") << QStringLiteral("run");
    QTest::newRow("tool result") << QByteArray(R"({"parts": [{"kind": "tool_result", "ok": true, "result": 2,
                                                 "error": "Boom"}]})")
                                 << QStringLiteral("{\n  \"value\" : 2\n} boom");
    QTest::newRow("data part pretty") << QByteArray(R"({"parts": [{"kind": "data", "json": {"b": 1, "A": "X/Y"}}]})")
                                      << QStringLiteral("{\n  \"a\" : \"x\\/y\",\n  \"b\" : 1\n}");
    QTest::newRow("unknown part kind and raw")
        << QByteArray(R"({"parts": [{"kind": "Video"}]})") << QStringLiteral("video {\n  \"kind\" : \"video\"\n}");
    QTest::newRow("parts joined in order")
        << QByteArray(R"({"parts": [{"kind": "text", "text": "One"}, {"kind": "text", "text": "Two"}]})")
        << QStringLiteral("one two");
    QTest::newRow("whole content as data")
        << QByteArray(R"({"Title": "T"})") << QStringLiteral("{\n  \"title\" : \"t\"\n}");
}

void ContentNormalizerTest::searchText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(ContentNormalizer::searchText(parsed(content)), expected);
}

void ContentNormalizerTest::pretty_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("top-level null") << QByteArray("null") << QStringLiteral("<null>");
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("{\n  \"value\" : true\n}");
    QTest::newRow("3.0 as integer") << QByteArray("3.0") << QStringLiteral("{\n  \"value\" : 3\n}");
    QTest::newRow("2.5") << QByteArray("2.5") << QStringLiteral("{\n  \"value\" : 2.5\n}");
    QTest::newRow("negative zero") << QByteArray("-0.0") << QStringLiteral("{\n  \"value\" : 0\n}");
    QTest::newRow("negative integer") << QByteArray("-7") << QStringLiteral("{\n  \"value\" : -7\n}");
    QTest::newRow("2^53") << QByteArray("9007199254740992") << QStringLiteral("{\n  \"value\" : 9007199254740992\n}");
    QTest::newRow("beyond 64 bits") << QByteArray("1e20") << QStringLiteral("{\n  \"value\" : 1e+20\n}");
    QTest::newRow("tenth") << QByteArray("0.1") << QStringLiteral("{\n  \"value\" : 0.1\n}");
    QTest::newRow("string escapes") << QByteArray(R"("a/b \"q\" \\ \n\t\u0001 中")")
                                    << QStringLiteral("{\n  \"value\" : \"a\\/b \\\"q\\\" \\\\ \\n\\t\\u0001 中\"\n}");
    QTest::newRow("nested, keys sorted") << QByteArray(R"({"b": [1, null, "x"], "a": {"z": true, "y": {}}, "c": []})")
                                         << QStringLiteral("{\n"
                                                           "  \"a\" : {\n"
                                                           "    \"y\" : {\n\n    },\n"
                                                           "    \"z\" : true\n"
                                                           "  },\n"
                                                           "  \"b\" : [\n"
                                                           "    1,\n"
                                                           "    null,\n"
                                                           "    \"x\"\n"
                                                           "  ],\n"
                                                           "  \"c\" : [\n\n  ]\n"
                                                           "}");
    QTest::newRow("empty array") << QByteArray("[]") << QStringLiteral("[\n\n]");
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("{\n\n}");
}

void ContentNormalizerTest::pretty()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(parsed(value).pretty(), expected);
}

void ContentNormalizerTest::prettyOfBuiltValues()
{
    // Values built in code can hold what no JSON text can; they show as a description, never fail.
    QCOMPARE(JSONValue::fromNumber(std::nan("")).pretty(), QStringLiteral("nan"));
    QCOMPARE(JSONValue::fromNumber(-INFINITY).pretty(), QStringLiteral("-inf"));
    QCOMPARE(JSONValue::fromArray({JSONValue::fromNumber(INFINITY)}).pretty(), QStringLiteral("[\n  inf\n]"));
}

void ContentNormalizerTest::prettyIsBounded_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("cut");
    // Found by fuzzing: 94 nested empty arrays, whose indentation grew with the square of the depth.
    QTest::newRow("94 nested arrays") << QByteArray(94, '[') + QByteArray(94, ']') << false;
    QTest::newRow("41 KB, 500 deep") << DeepContent::nestedNumbers(500, 40) << true;
    QTest::newRow("401 KB, 500 deep") << DeepContent::nestedNumbers(500, 400) << true;
    QTest::newRow("one long string") << '"' + QByteArray(200000, 'x') + '"' << true;
    QTest::newRow("a wide flat array") << '[' + QByteArray("1,").repeated(100000) + "1]" << true;
}

void ContentNormalizerTest::prettyIsBounded()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, cut);
    const JSONValue json = parsed(value);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString text = json.pretty();
    QVERIFY2(elapsed.elapsed() < 10000, "pretty text must end within 10 s");
    QVERIFY2(text.size() <= JSONValue::prettyMaximumLength + 1, qPrintable(QString::number(text.size())));
    QCOMPARE(text.endsWith(Text::ellipsis), cut);
    if (cut)
        QCOMPARE(text.size(), JSONValue::prettyMaximumLength + 1);
}

void ContentNormalizerTest::prettyStopsAtItsDepth()
{
    // Levels 0 to 63 are written out; the containers below them show as a marker.
    const int depth = JSONValue::prettyMaximumDepth;
    const QString arrays = parsed(QByteArray(depth + 1, '[') + QByteArray(depth + 1, ']')).pretty();
    QVERIFY(arrays.contains(QString(depth * 2, u' ') + QStringLiteral("[\u2026]")));
    QCOMPARE(arrays.count(u'['), depth + 1);
    QVERIFY(!arrays.endsWith(Text::ellipsis));
    const QString objects =
        parsed(QByteArray("{\"a\":").repeated(depth + 1) + "{}" + QByteArray(depth + 1, '}')).pretty();
    QVERIFY(objects.contains(QStringLiteral("\"a\" : {\u2026}")));
    // One level less is written whole.
    QVERIFY(!parsed(QByteArray(depth, '[') + QByteArray(depth, ']')).pretty().contains(Text::ellipsis));
}

void ContentNormalizerTest::searchTextBoundsOnlyPrettyText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("cut");
    const qsizetype bound = ContentNormalizer::searchTextMaximumPrettyLength;
    const QByteArray deep = DeepContent::nestedNumbers(500, 400);
    QTest::newRow("401 KB, 500 deep") << deep << bound + 1 << true;
    QTest::newRow("many data parts")
        << R"({"parts":[)" + QByteArray(R"({"kind":"data","json":{"a":"abcdefghij"}},)").repeated(20000) +
               R"({"kind":"data","json":1}]})"
        << bound + 1 << true;
    // Plain text is searchable to its last word.
    QTest::newRow("a long text") << R"({"text":")" + QByteArray(100000, 'A') + R"( needle"})" << qsizetype(100007)
                                 << false;
    QTest::newRow("many parts") << R"({"parts":[)" +
                                       QByteArray(R"({"kind":"text","text":"abcdefghij"},)").repeated(20000) +
                                       R"({"kind":"text","text":"end"}]})"
                                << qsizetype(20000 * 11 + 3) << false;
    QTest::newRow("a long text beside deep data") << R"({"parts":[{"kind":"text","text":")" + QByteArray(100000, 'A') +
                                                         R"("},{"kind":"data","json":)" + deep + "}]}"
                                                  << 100000 + 1 + bound + 1 << true;
}

void ContentNormalizerTest::searchTextBoundsOnlyPrettyText()
{
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, length);
    QFETCH(bool, cut);
    const JSONValue json = parsed(content);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString text = ContentNormalizer::searchText(json);
    QVERIFY2(elapsed.elapsed() < 10000, "search text must end within 10 s");
    QCOMPARE(text.endsWith(Text::ellipsis), cut);
    QCOMPARE(text.size(), length);
    QCOMPARE(text, text.toLower());
}

QTEST_GUILESS_MAIN(ContentNormalizerTest)
#include "tst_contentnormalizer.moc"
