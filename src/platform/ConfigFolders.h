#pragma once

#include <QString>
#include <QStringList>

// The configuration folders of the XDG base directories, as QStandardPaths finds them.
namespace ConfigFolders {

// The user's own: $XDG_CONFIG_HOME, or ~/.config where that is unset, empty or not an absolute path.
QString user();
// Where a setting is looked up, the most important first: user(), then each folder of $XDG_CONFIG_DIRS
// (/etc/xdg where that is unset or empty).
QStringList all();

} // namespace ConfigFolders
