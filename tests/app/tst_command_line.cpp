// The notifier's own command line: which arguments are options, which are Qt's, which are links.
#include "app/CommandLine.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A request as text, so that the table can say what it expects in one column.
QString describe(const CommandLine::Request &request)
{
    if (const auto *launch = std::get_if<CommandLine::Launch>(&request))
        return u"launch ["_s + launch->links.join(u", "_s) + u"]"_s
               + (launch->action.isEmpty() ? QString() : u" action "_s + launch->action);
    if (std::holds_alternative<CommandLine::Help>(request))
        return u"help"_s;
    if (std::holds_alternative<CommandLine::Version>(request))
        return u"version"_s;
    return u"unknown "_s + std::get<CommandLine::UnknownOption>(request).option;
}

} // namespace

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
    QTest::newRow("nothing") << QStringList{} << u"launch []"_s;
    QTest::newRow("links") << QStringList{u"quillmote://conversation/a"_s, u"x"_s}
                           << u"launch [quillmote://conversation/a, x]"_s;
    QTest::newRow("help") << QStringList{u"--help"_s} << u"help"_s;
    QTest::newRow("short help") << QStringList{u"-h"_s} << u"help"_s;
    QTest::newRow("help after a link") << QStringList{u"quillmote://x"_s, u"--help"_s} << u"help"_s;
    QTest::newRow("version") << QStringList{u"--version"_s} << u"version"_s;
    QTest::newRow("first decides") << QStringList{u"--version"_s, u"--bogus"_s} << u"version"_s;
    QTest::newRow("unknown before help") << QStringList{u"--bogus"_s, u"--help"_s} << u"unknown --bogus"_s;
    QTest::newRow("unknown with a link") << QStringList{u"quillmote://x"_s, u"-x"_s} << u"unknown -x"_s;
    QTest::newRow("no abbreviations") << QStringList{u"--vers"_s} << u"unknown --vers"_s;
    QTest::newRow("help takes no value") << QStringList{u"--help=all"_s} << u"unknown --help=all"_s;
    QTest::newRow("Qt option and its value")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"quillmote://x"_s} << u"launch [quillmote://x]"_s;
    QTest::newRow("Qt option with two dashes")
        << QStringList{u"--platform"_s, u"xcb"_s} << u"launch []"_s;
    QTest::newRow("Qt option with =") << QStringList{u"-style=fusion"_s, u"a"_s} << u"launch [a]"_s;
    QTest::newRow("Qt option at the end") << QStringList{u"-display"_s} << u"launch []"_s;
    QTest::newRow("Qt flags") << QStringList{u"-reverse"_s, u"-qmljsdebugger=port:1"_s, u"a"_s}
                              << u"launch [a]"_s;
    QTest::newRow("a Qt option's value is no option")
        << QStringList{u"-qwindowtitle"_s, u"--help"_s} << u"launch []"_s;
    QTest::newRow("after -- only links") << QStringList{u"--"_s, u"--help"_s, u"-x"_s} << u"launch [--help, -x]"_s;
    QTest::newRow("open the window") << QStringList{u"--open-window"_s} << u"launch [] action open-window"_s;
    QTest::newRow("settings with a link")
        << QStringList{u"quillmote://x"_s, u"--preferences"_s} << u"launch [quillmote://x] action preferences"_s;
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, request);
    QCOMPARE(describe(CommandLine::parse(arguments)), request);
}

void CommandLineTest::texts()
{
    QCOMPARE(CommandLine::versionText(), u"quillmote-notifier " QUILLMOTE_VERSION "\n"_s);
    const QString unknown = CommandLine::unknownOptionText(u"--bogus"_s);
    QCOMPARE(unknown.count(u'\n'), 1);
    QVERIFY(unknown.endsWith(u'\n'));
    QVERIFY(unknown.contains(u"--bogus"_s));
    QVERIFY(unknown.contains(u"--help"_s));
    const QString help = CommandLine::helpText();
    for (const QString &mention : {u"quillmote://"_s, u"action list"_s, u"action run"_s, u"QUILLMOTE_OPEN_WINDOW=1"_s,
                                   u"QUILLMOTE_OPEN_PROFILE=1"_s, u"QUILLMOTE_PREVIEW=1"_s, u"--version"_s})
        QVERIFY2(help.contains(mention), qPrintable(mention));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
