/*
 * Turns the arguments after the program name into one request, and turns requests, refused links
 * and a missing display into the text a terminal user sees. Parsing only sorts: it prints nothing
 * and does not judge links. Printing and the exit status come from answer() and
 * reportInvalidLinks(), the latter asking DeepLink::resolve() so that the terminal and the running
 * instance judge a link alike.
 */
#include "app/CommandLine.h"

#include "app/DeepLink.h"
#include "common/Console.h"

#include <array>
#include <string_view>

namespace {

// The options QGuiApplication and QApplication document; Qt takes them with one dash or two.
constexpr std::array<std::string_view, 12> qtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
// These take no value, so the argument after them is read on its own.
constexpr std::array<std::string_view, 3> qtFlags = {"reverse", "widgetcount", "qmljsdebugger"};

template<std::size_t N>
bool isOneOf(const QString &name, const std::array<std::string_view, N> &names)
{
    for (const std::string_view candidate : names) {
        // The size is passed along because a string_view does not promise a terminating null.
        if (name == QLatin1String(candidate.data(), qsizetype(candidate.size())))
            return true;
    }
    return false;
}

// A Qt option's name without its dashes and any "=value".
QString qtOptionName(const QString &argument)
{
    // Strips at most two dashes. "--style=fusion" gives "style"; for "-style" indexOf answers -1,
    // and left(-1) returns the whole name.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(u'='));
}

} // namespace

namespace CommandLine {

// Reads from left to right and returns at the first argument that decides, dropping the links and
// options gathered before it.
Request parse(const QStringList &arguments)
{
    Launch launch;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Keeps the links found so far and adds the rest unread, so "-- --help" yields a link
        // named "--help".
        if (argument == QLatin1String("--")) {
            launch.links += arguments.mid(i + 1);
            break;
        }
        // A lone "-" and an empty argument count as links too; whether they lead anywhere is
        // decided later.
        if (!argument.startsWith(u'-') || argument == QLatin1String("-")) {
            launch.links += argument;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Help{};
        if (argument == QLatin1String("--version"))
            return Version{};
        if (argument == QLatin1String("--open-window") || argument == QLatin1String("--preferences")) {
            // Drops the two dashes. When both options are given, the last one wins.
            launch.action = argument.mid(2);
            continue;
        }
        const QString name = qtOptionName(argument);
        // Names are compared without "=value", so a flag written with one is passed over as well.
        if (isOneOf(name, qtFlags))
            continue;
        if (isOneOf(name, qtOptionsWithValue)) {
            // "-style fusion" takes the next argument as its value; "-style=fusion" carries it. Qt reads
            // the platform and the display only in the first form.
            if (!argument.contains(u'=') && i + 1 < arguments.size()) {
                // Moves past the value, so it is not read again as a link. "-platform xcb" sets
                // platform to "xcb", and in "-style --help" the second argument is the style's
                // value and asks for no help. An option at the very end has no value to take and
                // is accepted without one.
                const QString &value = arguments.at(++i);
                if (name == QLatin1String("platform"))
                    launch.platform = value;
                else if (name == QLatin1String("display"))
                    launch.display = value;
            }
            continue;
        }
        return UnknownOption{argument};
    }
    return launch;
}

QString helpText()
{
    // Written by hand: nothing ties the options to parse() or the variables to the launch
    // switches, so a change there has to be repeated here.
    return QStringLiteral(
        "用法：quillmote-notifier [选项] [链接 …]\n"
        "      quillmote-notifier action list\n"
        "      quillmote-notifier action run <类型> [name=value …]\n"
        "\n"
        "启动 Quillmote Notifier。已有实例在运行时，把链接交给它；没有链接时打开它的对话窗口。\n"
        "\n"
        "选项：\n"
        "      --open-window  打开对话窗口\n"
        "      --preferences  打开设置窗口\n"
        "  -h, --help         显示本帮助并退出\n"
        "      --version      显示版本并退出\n"
        "  Qt 的通用选项（如 -platform、-display、-style）照常交给 Qt。\n"
        "\n"
        "链接：\n"
        "  quillmote://conversation/<handle>  打开与 <handle> 的对话\n"
        "\n"
        "动作（由正在运行的实例执行）：\n"
        "  action list                        每个动作一行：类型、标题、参数\n"
        "  action run <类型> [name=value …]   运行一个动作；参数写法见 action run --help\n"
        "\n"
        "启动时的环境变量（值为 1 时生效）：\n"
        "  QUILLMOTE_OPEN_WINDOW=1   启动后打开对话窗口\n"
        "  QUILLMOTE_OPEN_PROFILE=1  启动后打开对话窗口并显示个人资料\n"
        "  QUILLMOTE_PREVIEW=1       启动后打开预览窗口\n"
        "\n"
        "退出状态：0 成功，1 失败（如没有图形桌面），2 选项或链接无效，或没有实例在运行（action）。\n");
}

QString versionText()
{
    // The version is joined at compile time, so the macro must expand to a string literal.
    return QStringLiteral("quillmote-notifier " QUILLMOTE_VERSION "\n");
}

QString unknownOptionText(const QString &option)
{
    return QStringLiteral("quillmote-notifier：未知的选项 ") + option +
           QStringLiteral("（用法见 quillmote-notifier --help）\n");
}

QString invalidLinkText(const QString &link)
{
    // The two kinds not named below, a conversation and a legacy sender link, leave through the
    // last branch with an empty text.
    const DeepLink::Target target = DeepLink::resolve(link);
    QString reason;
    if (std::holds_alternative<DeepLink::NoURL>(target))
        reason = QStringLiteral("“") + link + QStringLiteral("”不是链接");
    else if (std::holds_alternative<DeepLink::ForeignScheme>(target))
        reason = link + QStringLiteral(" 不是 quillmote: 链接");
    else if (std::holds_alternative<DeepLink::NoTarget>(target))
        reason = QStringLiteral("链接 ") + link + QStringLiteral(" 没有指明对话");
    else
        return {};
    return QStringLiteral("quillmote-notifier：") + reason +
           QStringLiteral("（链接的写法见 quillmote-notifier --help）\n");
}

QString noDisplayText(const QString &display)
{
    const QString problem = display.isEmpty() ? QStringLiteral("没有 X 显示（DISPLAY 未设置）")
                                              : QStringLiteral("无法连接 X 显示 ") + display;
    return QStringLiteral("quillmote-notifier：") + problem +
           QStringLiteral("，而 Quillmote Notifier 需要图形桌面（X11 或 XWayland）才能启动。\n");
}

int reportInvalidLinks(const QStringList &links)
{
    QString reasons;
    for (const QString &link : links)
        reasons += invalidLinkText(link);
    Console::write(stderr, reasons);
    // Each refused link adds a line and an accepted one adds nothing, so empty text means that no
    // link was refused. With no links at all the answer is also succeeded.
    return reasons.isEmpty() ? succeeded : invalid;
}

int answer(const Request &request)
{
    if (std::holds_alternative<Help>(request)) {
        Console::write(stdout, helpText());
    } else if (std::holds_alternative<Version>(request)) {
        Console::write(stdout, versionText());
    } else if (const auto *unknown = std::get_if<UnknownOption>(&request)) {
        Console::write(stderr, unknownOptionText(unknown->option));
        // The only request that fails; help, version and a Launch all reach the end.
        return invalid;
    }
    return succeeded;
}

} // namespace CommandLine
