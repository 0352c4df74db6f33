#pragma once

#include <QIcon>

// The application's icon for its windows: the icon theme's com.quillmote.Notifier where one is
// installed, else the copy built into the program.
namespace ApplicationIcon {

inline constexpr const char *themeName = "com.quillmote.Notifier";
inline constexpr const char *bundledPath = ":/icons/com.quillmote.Notifier.svg";

QIcon icon();

} // namespace ApplicationIcon
