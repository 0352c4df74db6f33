/*
 * Carries out the "action" command by asking the running notifier over D-Bus and turning its
 * answers into terminal text and an exit status. "list" fetches the declarations and prints a line
 * for each. "run" fetches the same declarations first, uses them to turn the name=value arguments
 * into typed JSON, and then sends a second call that performs the action. Both calls go through
 * call(), which writes its own failures to standard error, so its callers just pass the status on.
 */
#include "intents/ActionCommandLine.h"

#include "common/Console.h"
#include "common/Json.h"
#include "intents/ActionHost.h"
#include "platform/ApplicationService.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <cstdio>
#include <limits>

namespace {

// D-Bus takes the largest int as no time limit. An action may wait for the user for as long as it
// likes, so a NoReply error from "Run" does not come from a limit set here.
constexpr int noTimeout = std::numeric_limits<int>::max();

using Console::write;

const QString usageText = QStringLiteral("用法：quillmote-notifier action list\n"
                                         "      quillmote-notifier action run <type> [name=value …]\n");

const QString runUsageText =
    QStringLiteral("用法：quillmote-notifier action run <type> [name=value …]\n"
                   "\n"
                   "由正在运行的 Quillmote Notifier 运行动作 <type>，打印它的回答；有值时下一行是值的 JSON。\n"
                   "动作和它们的参数见 quillmote-notifier action list，[name:type] 为可选参数。\n"
                   "每个值是第一个“=”之后的文本：bool 写 true 或 false，int 写十进制整数，\n"
                   "FriendEntity 写好友的 handle，string 原样使用。\n"
                   "\n"
                   "退出状态：0 成功，1 动作失败或连不上会话总线，2 参数无效或没有实例在运行。\n");

bool asksForHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// For arguments that fit no command: the text goes to standard error with a failing status,
// whereas help that was asked for goes to standard output and succeeds.
int usage()
{
    write(stderr, usageText);
    return ActionCommandLine::invalid;
}

QString noInstanceText()
{
    return QStringLiteral("Quillmote Notifier 没有在运行。\n");
}

// The errors that mean nothing serves the actions here.
bool meansNoInstance(const QString &errorName)
{
    static const QStringList names = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
    };
    return names.contains(errorName);
}

// The errors that mean the instance went away before it answered.
bool meansInstanceGone(const QString &errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

// Calls the host and answers its JSON text, or writes the failure and sets `status`.
std::optional<nlohmann::json> call(const QString &method, const QVariantList &arguments, int timeout, int &status)
{
    // `status` is written on failure only, so callers set it to `succeeded` beforehand and read it
    // when nothing comes back.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Whether an instance runs cannot be known without the bus.
        write(stderr, QStringLiteral("无法连接会话总线（D-Bus），联系不到 Quillmote Notifier：") +
                          bus.lastError().message() + u'\n');
        status = ActionCommandLine::failed;
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ApplicationService::serviceName),
                                                          QLatin1String(ActionHost::objectPath),
                                                          QLatin1String(ActionHost::interfaceName), method);
    message.setArguments(arguments);
    // Where the notifier is installed, the bus starts it for this call (D-Bus activation).
    // The front has nothing else to do while the instance asks the user and runs the tool.
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeout);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        if (meansNoInstance(name)) {
            write(stderr, noInstanceText());
            status = ActionCommandLine::invalid;
        } else if (meansInstanceGone(name)) {
            write(stderr, QStringLiteral("Quillmote Notifier 在回答前退出了。\n"));
            status = ActionCommandLine::invalid;
        } else {
            write(stderr, reply.errorMessage() + u'\n');
            // The host's own error for invalid arguments gets the same status as arguments refused
            // here; other errors count as a failed action.
            status = name == QLatin1String(ActionHost::invalidArgumentsError) ? ActionCommandLine::invalid
                                                                              : ActionCommandLine::failed;
        }
        return std::nullopt;
    }
    const QList<QVariant> values = reply.arguments();
    // A usable reply has exactly one argument, whose text is a valid JSON document. Another
    // argument count ends in the same message as text that does not parse.
    std::optional<nlohmann::json> json =
        values.size() == 1 ? Json::parse(values.first().toString().toUtf8()) : std::nullopt;
    if (!json) {
        write(stderr, QStringLiteral("Quillmote Notifier 的回答无法解析。\n"));
        status = ActionCommandLine::failed;
    }
    return json;
}

// A missing key, a value that is not a string and an `object` that is no JSON object all give an
// empty string, so callers can read an answer without checking its shape first.
QString textOf(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? Json::toQt(it->get<std::string>()) : QString();
}

// The declarations the instance lists, or nothing with the failure written and `status` set.
std::optional<nlohmann::json> listedActions(int &status)
{
    const std::optional<nlohmann::json> listed = call(QStringLiteral("ListActions"), {}, -1, status);
    if (!listed)
        return std::nullopt;
    // An answer without an "actions" array counts as an empty list, not as a failure: "list" then
    // prints nothing and "run" reports the type as unknown.
    const auto actions = listed->is_object() ? listed->find("actions") : listed->end();
    return actions != listed->end() && actions->is_array() ? *actions : nlohmann::json::array();
}

int list()
{
    int status = ActionCommandLine::succeeded;
    const std::optional<nlohmann::json> actions = listedActions(status);
    if (!actions)
        return status;
    QString lines;
    for (const nlohmann::json &action : *actions)
        lines += ActionCommandLine::listLine(action) + u'\n';
    write(stdout, lines);
    return ActionCommandLine::succeeded;
}

// The result points into `actions`, which must outlive it; nullptr when no declaration has this
// type. The first match wins.
const nlohmann::json *declarationOf(const nlohmann::json &actions, const QString &type)
{
    if (!actions.is_array())
        return nullptr;
    for (const nlohmann::json &action : actions) {
        if (textOf(action, "type") == type)
            return &action;
    }
    return nullptr;
}

int runAction(const QString &type, const QStringList &assignments)
{
    int status = ActionCommandLine::succeeded;
    // Kept until the end of the function, since `declaration` points into it.
    const std::optional<nlohmann::json> actions = listedActions(status);
    if (!actions)
        return status;
    const nlohmann::json *declaration = declarationOf(*actions, type);
    if (!declaration) {
        write(stderr, QStringLiteral("未知的动作：") + type + u'\n');
        return ActionCommandLine::invalid;
    }
    // Checked before the second call, so a mistyped argument is reported without starting the
    // action.
    const auto parameters = ActionCommandLine::parametersObject(*declaration, assignments);
    if (const QString *problem = std::get_if<QString>(&parameters)) {
        write(stderr, *problem + u'\n');
        return ActionCommandLine::invalid;
    }
    const QString parametersText = QString::fromUtf8(Json::encode(std::get<nlohmann::json>(parameters)));
    const std::optional<nlohmann::json> answer = call(QStringLiteral("Run"), {type, parametersText}, noTimeout, status);
    if (!answer)
        return status;
    // The dialog line is printed even when the text is empty, so a value, if there is one, is on
    // the line after the dialog. It is written as JSON, which keeps a string value in its quotes.
    QString output = textOf(*answer, "dialog") + u'\n';
    if (answer->is_object() && answer->contains("value"))
        output += QString::fromUtf8(Json::encode(answer->at("value"))) + u'\n';
    write(stdout, output);
    return ActionCommandLine::succeeded;
}

} // namespace

// Three fields separated by tabs: type, title and the parameters joined by spaces. An optional
// parameter "on" of type "bool" appears as "[on:bool]", a required one as "on:bool". Without
// parameters the third field is empty but its tab stays, so the field count holds.
QString ActionCommandLine::listLine(const nlohmann::json &declaration)
{
    QStringList parameters;
    const auto found = declaration.find("parameters");
    if (found != declaration.end() && found->is_array()) {
        for (const nlohmann::json &parameter : *found) {
            const QString text = textOf(parameter, "name") + u':' + textOf(parameter, "type");
            const auto optional = parameter.find("optional");
            // Only a JSON true marks a parameter as optional; a missing or differently typed
            // "optional" reads as required.
            const bool isOptional = optional != parameter.end() && optional->is_boolean() && optional->get<bool>();
            parameters += isOptional ? u'[' + text + u']' : text;
        }
    }
    return textOf(declaration, "type") + u'\t' + textOf(declaration, "title") + u'\t' + parameters.join(u' ');
}

// Answers the JSON object to send, or the text of the first problem met. Only the assignments
// given are checked against the declaration: a parameter left out has no key in the object and is
// not reported here.
std::variant<nlohmann::json, QString> ActionCommandLine::parametersObject(const nlohmann::json &declaration,
                                                                          const QStringList &assignments)
{
    const auto found = declaration.find("parameters");
    const nlohmann::json parameters =
        found != declaration.end() && found->is_array() ? *found : nlohmann::json::array();
    nlohmann::json object = nlohmann::json::object();
    for (const QString &assignment : assignments) {
        // The first "=" divides name from value, so "note=a=b" gives "note" and "a=b", and "note="
        // gives an empty value.
        const qsizetype equals = assignment.indexOf(u'=');
        if (equals < 0)
            return QStringLiteral("参数应写作 name=value：") + assignment;
        const QString name = assignment.left(equals);
        const QString value = assignment.mid(equals + 1);
        // Points into the local `parameters` copy. The loop runs to its end, so the last
        // declaration of a repeated name counts.
        const nlohmann::json *parameter = nullptr;
        for (const nlohmann::json &candidate : parameters) {
            if (textOf(candidate, "name") == name)
                parameter = &candidate;
        }
        if (!parameter)
            return QStringLiteral("未知的参数：") + name;
        const QString type = textOf(*parameter, "type");
        if (type == QLatin1String("bool")) {
            // Matched exactly: "True" and "1" are refused rather than read as false.
            if (value != QLatin1String("true") && value != QLatin1String("false"))
                return QStringLiteral("参数 ") + name + QStringLiteral(" 应为 true 或 false。");
            object[Json::toStd(name)] = value == QLatin1String("true");
        } else if (type == QLatin1String("int")) {
            bool ok = false;
            // Base 10 is fixed, so "0x10" is refused; so are an empty value and a number beyond 64
            // bits.
            const qint64 number = value.toLongLong(&ok, 10);
            if (!ok)
                return QStringLiteral("参数 ") + name + QStringLiteral(" 应为十进制整数。");
            // Stored as a number, not as text. As with the other types, a name given twice keeps
            // its last value.
            object[Json::toStd(name)] = number;
        } else {
            // A string, or a FriendEntity given as its handle.
            object[Json::toStd(name)] = Json::toStd(value);
        }
    }
    return object;
}

int ActionCommandLine::run(const QStringList &arguments)
{
    if (arguments.size() == 1 && asksForHelp(arguments.at(0))) {
        write(stdout, usageText);
        return succeeded;
    }
    // Has to come before the general "run" case below, which would take "--help" for an action
    // type and ask the instance about it.
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("run") && asksForHelp(arguments.at(1))) {
        write(stdout, runUsageText);
        return succeeded;
    }
    // value(0) gives an empty string for an empty argument list, where at(0) would be out of
    // range; no arguments thus end in the usage text, as does "list" with anything after it.
    if (arguments.value(0) == QLatin1String("list") && arguments.size() == 1)
        return list();
    if (arguments.value(0) == QLatin1String("run") && arguments.size() >= 2)
        return runAction(arguments.at(1), arguments.mid(2));
    return usage();
}
