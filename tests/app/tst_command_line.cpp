// The notifier's own command line: which arguments are options, which are Qt's, which are links; why a
// link opens nothing; which windowing platform a start would ask Qt for.
#include "app/CommandLine.h"
#include "platform/DisplayPlatform.h"

#include <QTest>

namespace {

// A request as text, so that the table can say what it expects in one column.
QString describe(const CommandLine::Request &request)
{
    // Unset parts add nothing, so a row that expects "launch [a]" also asserts that action,
    // platform and display stayed empty. Set parts follow in this fixed order; the expected texts
    // must use the same one.
    if (const auto *launch = std::get_if<CommandLine::Launch>(&request))
        return QStringLiteral("launch [") + launch->links.join(QStringLiteral(", ")) + QStringLiteral("]") +
               (launch->action.isEmpty() ? QString() : QStringLiteral(" action ") + launch->action) +
               (launch->platform.isEmpty() ? QString() : QStringLiteral(" platform ") + launch->platform) +
               (launch->display.isEmpty() ? QString() : QStringLiteral(" display ") + launch->display);
    if (std::holds_alternative<CommandLine::Help>(request))
        return QStringLiteral("help");
    if (std::holds_alternative<CommandLine::Version>(request))
        return QStringLiteral("version");
    // Reached when the three tests above failed. std::get throws std::bad_variant_access for
    // anything but an UnknownOption, so a further alternative needs its own branch before this
    // line.
    return QStringLiteral("unknown ") + std::get<CommandLine::UnknownOption>(request).option;
}

} // namespace

// Qt Test pairs the slots by name: parse_data() fills the table and parse() then runs once for
// each row. Rename both together, or the rows are lost to the test. texts() has no table and runs
// once.
class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void texts();
    void invalidLinks_data();
    void invalidLinks();
    void firstPlatform_data();
    void firstPlatform();
};

void CommandLineTest::parse_data()
{
    // QFETCH finds a column by this name and checks its type, so the variables in parse() must
    // agree with both. The list holds the arguments without the program's name: a bare start is
    // the empty list.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("request");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("launch []");
    // Parsing keeps a word without a leading dash as a link, in the given order, and does not
    // judge it: "x" is no quillmote: link and still comes through. Judging is left to
    // invalidLinkText().
    QTest::newRow("links") << QStringList{QStringLiteral("quillmote://conversation/a"), QStringLiteral("x")}
                           << QStringLiteral("launch [quillmote://conversation/a, x]");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QStringLiteral("help");
    QTest::newRow("short help") << QStringList{QStringLiteral("-h")} << QStringLiteral("help");
    // Options are recognised after a link too. The answer is then help alone, and the link
    // collected before it is dropped.
    QTest::newRow("help after a link") << QStringList{QStringLiteral("quillmote://x"), QStringLiteral("--help")}
                                       << QStringLiteral("help");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringLiteral("version");
    // Reading from the left, the first option that settles the request wins: --version answers
    // before --bogus can be refused. The next row has the unknown option first, and there it beats
    // --help.
    QTest::newRow("first decides") << QStringList{QStringLiteral("--version"), QStringLiteral("--bogus")}
                                   << QStringLiteral("version");
    QTest::newRow("unknown before help") << QStringList{QStringLiteral("--bogus"), QStringLiteral("--help")}
                                         << QStringLiteral("unknown --bogus");
    QTest::newRow("unknown with a link") << QStringList{QStringLiteral("quillmote://x"), QStringLiteral("-x")}
                                         << QStringLiteral("unknown -x");
    QTest::newRow("no abbreviations") << QStringList{QStringLiteral("--vers")} << QStringLiteral("unknown --vers");
    QTest::newRow("help takes no value") << QStringList{QStringLiteral("--help=all")}
                                         << QStringLiteral("unknown --help=all");
    // The value has to be consumed together with its option, or "offscreen" would turn up among
    // the links. The platform is kept in the request, in the form that firstPlatform() takes as
    // its argument.
    QTest::newRow("Qt option and its value")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("quillmote://x")}
        << QStringLiteral("launch [quillmote://x] platform offscreen");
    QTest::newRow("Qt option with two dashes")
        << QStringList{QStringLiteral("--platform"), QStringLiteral("xcb")} << QStringLiteral("launch [] platform xcb");
    // The value sits in the same argument, so the following "a" must not be swallowed as the
    // style. The style itself leaves no trace in the request.
    QTest::newRow("Qt option with =") << QStringList{QStringLiteral("-style=fusion"), QStringLiteral("a")}
                                      << QStringLiteral("launch [a]");
    QTest::newRow("the display") << QStringList{QStringLiteral("-display"), QStringLiteral(":3"), QStringLiteral("a")}
                                 << QStringLiteral("launch [a] display :3");
    // Qt reads neither from the "=" form.
    QTest::newRow("platform and display with =")
        << QStringList{QStringLiteral("-platform=xcb"), QStringLiteral("--display=:3")} << QStringLiteral("launch []");
    // With no argument left to serve as the value, the option is still recognised as Qt's, so the
    // result is a launch without a display and not an unknown option.
    QTest::newRow("Qt option at the end") << QStringList{QStringLiteral("-display")} << QStringLiteral("launch []");
    // Neither argument takes the next one as its value; if one did, "a" would be missing from the
    // links.
    QTest::newRow("Qt flags") << QStringList{QStringLiteral("-reverse"), QStringLiteral("-qmljsdebugger=port:1"),
                                             QStringLiteral("a")}
                              << QStringLiteral("launch [a]");
    // Position counts before appearance: what follows an option that takes a value is that value,
    // even if it looks like an option of the notifier's own.
    QTest::newRow("a Qt option's value is no option")
        << QStringList{QStringLiteral("-qwindowtitle"), QStringLiteral("--help")} << QStringLiteral("launch []");
    // The separator itself is not listed as a link, and behind it even -x, which is refused
    // elsewhere, passes as one.
    QTest::newRow("after -- only links") << QStringList{QStringLiteral("--"), QStringLiteral("--help"),
                                                        QStringLiteral("-x")}
                                         << QStringLiteral("launch [--help, -x]");
    QTest::newRow("open the window") << QStringList{QStringLiteral("--open-window")}
                                     << QStringLiteral("launch [] action open-window");
    // Unlike --help and --version, an action does not replace the launch: the link given before it
    // is kept beside it.
    QTest::newRow("settings with a link")
        << QStringList{QStringLiteral("quillmote://x"), QStringLiteral("--preferences")}
        << QStringLiteral("launch [quillmote://x] action preferences");
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, request);
    // Comparing the texts lets a failure print both sides, which QCOMPARE could not do for a bare
    // variant.
    QCOMPARE(describe(CommandLine::parse(arguments)), request);
}

void CommandLineTest::texts()
{
    // The adjacent literals are joined while compiling, so QUILLMOTE_VERSION has to be defined as
    // a quoted string.
    QCOMPARE(CommandLine::versionText(), QStringLiteral("quillmote-notifier " QUILLMOTE_VERSION "\n"));
    const QString unknown = CommandLine::unknownOptionText(QStringLiteral("--bogus"));
    // Together with the next check this pins a single line: the one newline there is stands at the
    // end.
    QCOMPARE(unknown.count(u'\n'), 1);
    QVERIFY(unknown.endsWith(u'\n'));
    QVERIFY(unknown.contains(QStringLiteral("--bogus")));
    QVERIFY(unknown.contains(QStringLiteral("--help")));
    const QString help = CommandLine::helpText();
    // Fragments are checked rather than the whole text, so the wording may change as long as these
    // remain. The fragment is also the failure message and names what is missing.
    for (const QString &mention :
         {QStringLiteral("quillmote://"), QStringLiteral("action list"), QStringLiteral("action run"),
          QStringLiteral("QUILLMOTE_OPEN_WINDOW=1"), QStringLiteral("QUILLMOTE_OPEN_PROFILE=1"),
          QStringLiteral("QUILLMOTE_PREVIEW=1"), QStringLiteral("--version")})
        QVERIFY2(help.contains(mention), qPrintable(mention));
}

void CommandLineTest::invalidLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("why"); // empty: the link opens or wakes something
    QTest::newRow("conversation") << QStringLiteral("quillmote://conversation/alice") << QString();
    QTest::newRow("open a conversation") << QStringLiteral("quillmote://open?conversation=alice") << QString();
    QTest::newRow("legacy sender") << QStringLiteral("quillmote://open?sender=bob") << QString();
    // The host matches in any case, but the scheme does not: QUILLMOTE: is refused further down.
    QTest::newRow("capital host") << QStringLiteral("quillmote://CONVERSATION/alice") << QString();
    QTest::newRow("other host") << QStringLiteral("quillmote://nonsense/x")
                                << QStringLiteral("链接 quillmote://nonsense/x 没有指明对话");
    // Without the two slashes, "conversation/alice" is the URL's path and the host is empty, so
    // nothing says that a conversation is meant.
    QTest::newRow("no host") << QStringLiteral("quillmote:conversation/alice")
                             << QStringLiteral("链接 quillmote:conversation/alice 没有指明对话");
    // A parameter that is present but empty names nobody and counts as absent.
    QTest::newRow("empty sender") << QStringLiteral("quillmote://open?sender=")
                                  << QStringLiteral("链接 quillmote://open?sender= 没有指明对话");
    QTest::newRow("no scheme") << QStringLiteral("notalink") << QStringLiteral("notalink 不是 quillmote: 链接");
    QTest::newRow("web") << QStringLiteral("http://example.com/")
                         << QStringLiteral("http://example.com/ 不是 quillmote: 链接");
    QTest::newRow("capital scheme") << QStringLiteral("QUILLMOTE://conversation/alice")
                                    << QStringLiteral("QUILLMOTE://conversation/alice 不是 quillmote: 链接");
    QTest::newRow("empty") << QString() << QStringLiteral("“”不是链接");
    // The unclosed bracket makes the host malformed, so this fails as a URL before the question of
    // a conversation arises, although the scheme is right.
    QTest::newRow("no URL") << QStringLiteral("quillmote://[x") << QStringLiteral("“quillmote://[x”不是链接");
}

void CommandLineTest::invalidLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, why);
    const QString text = CommandLine::invalidLinkText(link);
    if (why.isEmpty()) {
        QCOMPARE(text, QString());
        return;
    }
    // Rows carry the bare reason; the program's name, the hint at --help and the newline are the
    // same around each and are added here.
    QCOMPARE(text, QStringLiteral("quillmote-notifier：") + why +
                       QStringLiteral("（链接的写法见 quillmote-notifier --help）\n"));
}

void CommandLineTest::firstPlatform_data()
{
    QTest::addColumn<QString>("requested");   // the -platform option's value
    QTest::addColumn<QString>("environment"); // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QString>("first");
    QTest::newRow("Qt's default") << QString() << QString() << QStringLiteral("xcb");
    QTest::newRow("the environment") << QString() << QStringLiteral("offscreen") << QStringLiteral("offscreen");
    QTest::newRow("the option wins") << QStringLiteral("xcb") << QStringLiteral("offscreen") << QStringLiteral("xcb");
    QTest::newRow("first of a list") << QString() << QStringLiteral("wayland;xcb") << QStringLiteral("wayland");
    // Two cuts in one value: the list ends its first item at the semicolon, giving
    // "offscreen:freetype", and the item's own arguments go from the colon on.
    QTest::newRow("without its arguments")
        << QStringLiteral("offscreen:freetype;xcb") << QString() << QStringLiteral("offscreen");
}

void CommandLineTest::firstPlatform()
{
    QFETCH(QString, requested);
    QFETCH(QString, environment);
    QFETCH(QString, first);
    // The environment belongs to the whole process, so the value is taken before the row changes
    // it.
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    if (environment.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", environment.toUtf8());
    // The variable must be read anew on each call: rows in this same process set it to different
    // values and expect different answers.
    const QString chosen = DisplayPlatform::firstPlatform(requested);
    // Stands before the comparison because a failing QCOMPARE returns from the slot at once and
    // would skip it.
    qputenv("QT_QPA_PLATFORM", saved);
    QCOMPARE(chosen, first);
}

// A QCoreApplication is enough, since platforms are handled here as names and none is loaded; the
// test runs without a display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
