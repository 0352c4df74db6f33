#pragma once

#include <QIcon>
#include <QString>

#include <initializer_list>

// The application's icon for its windows: the scalable com.quillmote.Notifier that the install puts in
// the hicolor theme, else the copy built into the program.
namespace ApplicationIcon {

inline constexpr const char *themeName = "com.quillmote.Notifier";
inline constexpr const char *bundledPath = ":/icons/com.quillmote.Notifier.svg";

QIcon icon();

// The file "icons/hicolor/<folder>/apps/<name>.svg" in the first XDG data folder that holds one,
// trying `folders` in turn; empty when none does. Our own icons are looked up as files rather than
// through QIcon's theme lookup, which reads every icon theme's index and costs a start that opens a
// window or docks the tray several milliseconds.
QString installedInHicolor(const QString &name, std::initializer_list<QString> folders);

} // namespace ApplicationIcon
