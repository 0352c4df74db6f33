#pragma once

#include <QString>
#include <QStringList>

#include <variant>

// The notifier's own command line (everything but `action …`): GNU-style --help and --version, Qt's
// own options passed on to Qt, every other argument a link for the running instance.
namespace CommandLine {

enum ExitStatus { succeeded = 0, invalid = 2 };

struct Launch {
    QStringList links;
    QString action;   // "open-window" (--open-window) or "preferences" (--preferences); empty: none
    QString platform; // the value of Qt's -platform option; empty: not given
    QString display;  // the value of Qt's -display option; empty: not given
};
struct Help {};
struct Version {};
struct UnknownOption {
    QString option;
};

using Request = std::variant<Launch, Help, Version, UnknownOption>;

// `arguments` are those after the program name. The first --help, --version or unknown option decides;
// after "--" every argument is a link.
Request parse(const QStringList &arguments);

QString helpText();
QString versionText();
QString unknownOptionText(const QString &option);
// Why `link` opens nothing in the running instance, as one line; empty for a link it takes.
QString invalidLinkText(const QString &link);
// The one line for a start without a display; `display` is the X display asked for (empty: none set).
QString noDisplayText(const QString &display);

// Writes on standard error why each link that opens nothing does so, and answers invalid when there was
// one, else succeeded. The links are handed over all the same: the running instance logs its refusals.
int reportInvalidLinks(const QStringList &links);

// Prints what `request` asks for (help and version on standard output, the unknown option on standard
// error) and answers the exit status; a Launch prints nothing and answers succeeded.
int answer(const Request &request);

} // namespace CommandLine
