// The notifier's own command line: which arguments are options, which are Qt's, which are links.
#include "app/CommandLine.h"

#include <QTest>

namespace {

// A request as text, so that the table can say what it expects in one column.
QString describe(const CommandLine::Request &request)
{
    // get_if gives null for the other alternatives. The action is appended only when set, so a
    // plain start without links reads "launch []".
    if (const auto *launch = std::get_if<CommandLine::Launch>(&request))
        return QStringLiteral("launch [") + launch->links.join(QStringLiteral(", ")) + QStringLiteral("]") +
               (launch->action.isEmpty() ? QString() : QStringLiteral(" action ") + launch->action);
    if (std::holds_alternative<CommandLine::Help>(request))
        return QStringLiteral("help");
    if (std::holds_alternative<CommandLine::Version>(request))
        return QStringLiteral("version");
    // Relies on the three checks above: std::get throws if the request holds any other
    // alternative.
    return QStringLiteral("unknown ") + std::get<CommandLine::UnknownOption>(request).option;
}

} // namespace

// Table-driven: each row pairs an argument list, without the program name, with the text that
// describe() makes of the parsed request. Comparing text lets one column cover the kind of
// request, its links, its action and the rejected option.
class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void texts();
};

void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("request");
    // No arguments at all is still a launch, with no links and no action.
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("launch []");
    // Arguments without a leading dash are kept as links in their order; "x" shows that parsing
    // does not check their form.
    QTest::newRow("links") << QStringList{QStringLiteral("quillmote://conversation/a"), QStringLiteral("x")}
                           << QStringLiteral("launch [quillmote://conversation/a, x]");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QStringLiteral("help");
    QTest::newRow("short help") << QStringList{QStringLiteral("-h")} << QStringLiteral("help");
    // A link does not end the search for options, and the links gathered before --help are
    // dropped.
    QTest::newRow("help after a link") << QStringList{QStringLiteral("quillmote://x"), QStringLiteral("--help")}
                                       << QStringLiteral("help");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringLiteral("version");
    // Parsing stops at the first option that settles the request, so the unknown one after it goes
    // unreported.
    QTest::newRow("first decides") << QStringList{QStringLiteral("--version"), QStringLiteral("--bogus")}
                                   << QStringLiteral("version");
    // The reverse case: the unknown option comes first and wins over --help.
    QTest::newRow("unknown before help") << QStringList{QStringLiteral("--bogus"), QStringLiteral("--help")}
                                         << QStringLiteral("unknown --bogus");
    QTest::newRow("unknown with a link") << QStringList{QStringLiteral("quillmote://x"), QStringLiteral("-x")}
                                         << QStringLiteral("unknown -x");
    QTest::newRow("no abbreviations") << QStringList{QStringLiteral("--vers")} << QStringLiteral("unknown --vers");
    // The whole argument has to match, so an attached value makes it unknown, and it is reported
    // with that value.
    QTest::newRow("help takes no value") << QStringList{QStringLiteral("--help=all")}
                                         << QStringLiteral("unknown --help=all");
    // -platform takes the next argument as its value, so "offscreen" must not turn up among the
    // links.
    QTest::newRow("Qt option and its value")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("quillmote://x")}
        << QStringLiteral("launch [quillmote://x]");
    QTest::newRow("Qt option with two dashes")
        << QStringList{QStringLiteral("--platform"), QStringLiteral("xcb")} << QStringLiteral("launch []");
    // With = the value sits in the same argument, so the following "a" is left as a link.
    QTest::newRow("Qt option with =") << QStringList{QStringLiteral("-style=fusion"), QStringLiteral("a")}
                                      << QStringLiteral("launch [a]");
    // An option missing its value at the end of the list is accepted, and nothing is read past the
    // end.
    QTest::newRow("Qt option at the end") << QStringList{QStringLiteral("-display")} << QStringLiteral("launch []");
    // Neither argument takes the next one: -reverse has no value and the other brings its own, so
    // "a" stays a link.
    QTest::newRow("Qt flags") << QStringList{QStringLiteral("-reverse"), QStringLiteral("-qmljsdebugger=port:1"),
                                             QStringLiteral("a")}
                              << QStringLiteral("launch [a]");
    // The value is consumed before it could be read as an option, so --help here does not ask for
    // help.
    QTest::newRow("a Qt option's value is no option")
        << QStringList{QStringLiteral("-qwindowtitle"), QStringLiteral("--help")} << QStringLiteral("launch []");
    // The -- itself is dropped; everything after it is a link, even with a leading dash.
    QTest::newRow("after -- only links") << QStringList{QStringLiteral("--"), QStringLiteral("--help"),
                                                        QStringLiteral("-x")}
                                         << QStringLiteral("launch [--help, -x]");
    QTest::newRow("open the window") << QStringList{QStringLiteral("--open-window")}
                                     << QStringLiteral("launch [] action open-window");
    // An action does not displace the links: one launch carries both, even when the link comes
    // first.
    QTest::newRow("settings with a link")
        << QStringList{QStringLiteral("quillmote://x"), QStringLiteral("--preferences")}
        << QStringLiteral("launch [quillmote://x] action preferences");
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, request);
    QCOMPARE(describe(CommandLine::parse(arguments)), request);
}

void CommandLineTest::texts()
{
    // QUILLMOTE_VERSION has to be a string literal, since it is joined to its neighbours at
    // compile time.
    QCOMPARE(CommandLine::versionText(), QStringLiteral("quillmote-notifier " QUILLMOTE_VERSION "\n"));
    const QString unknown = CommandLine::unknownOptionText(QStringLiteral("--bogus"));
    // One newline in total, together with the check that it comes last, means the message is a
    // single complete line.
    QCOMPARE(unknown.count(u'\n'), 1);
    QVERIFY(unknown.endsWith(u'\n'));
    QVERIFY(unknown.contains(QStringLiteral("--bogus")));
    QVERIFY(unknown.contains(QStringLiteral("--help")));
    const QString help = CommandLine::helpText();
    // Only these mentions are fixed, so the rest of the help can be reworded; a failure prints the
    // one that is absent.
    for (const QString &mention :
         {QStringLiteral("quillmote://"), QStringLiteral("action list"), QStringLiteral("action run"),
          QStringLiteral("QUILLMOTE_OPEN_WINDOW=1"), QStringLiteral("QUILLMOTE_OPEN_PROFILE=1"),
          QStringLiteral("QUILLMOTE_PREVIEW=1"), QStringLiteral("--version")})
        QVERIFY2(help.contains(mention), qPrintable(mention));
}

// No display is needed, and the Qt options in the table are plain data that never reach an
// application object.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
