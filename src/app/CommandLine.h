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
    QString action; // "open-window" (--open-window) or "preferences" (--preferences); empty: none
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

// Prints what `request` asks for (help and version on standard output, the unknown option on standard
// error) and answers the exit status; a Launch prints nothing and answers succeeded.
int answer(const Request &request);

} // namespace CommandLine
