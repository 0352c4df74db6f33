#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

// `quillmote-notifier action …`: the command-line front of the running instance's action host. It never
// runs an action itself.
//   action list                            one line per action: <type>\t<title>\t<parameters>
//   action run <type> [name=value …]       the dialog, then the value as JSON when the action has one
//   action --help, action run --help       the usage on standard output
// Exit status 0 on success (and for the help texts), 1 when the action fails (its user text on standard
// error) or the session bus cannot be reached, 2 for invalid arguments or when no instance runs.
namespace ActionCommandLine {

enum ExitStatus { succeeded = 0, failed = 1, invalid = 2 };

// `arguments` are those after "action". Talks to the session bus and writes to standard output and error.
int run(const QStringList &arguments);

// The line `action list` prints for one declaration (an element of the actions ListActions gives): its type, its title
// and its parameters as name:type, an optional one in brackets, separated by spaces.
QString listLine(const nlohmann::json &declaration);

// The parameters object of `action run`: each value is the text after the first "=", read by the type
// the declaration (an element of the actions ListActions gives) gives its parameter. The user text of the first problem
// otherwise.
std::variant<nlohmann::json, QString> parametersObject(const nlohmann::json &declaration,
                                                       const QStringList &assignments);

} // namespace ActionCommandLine
