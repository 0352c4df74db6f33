#pragma once

#include <QString>

// Chooses Qt's windowing platform before the application object exists.
namespace DisplayPlatform {

// On a Wayland session asks for XWayland (xcb), since a Wayland client cannot place the capsule at the
// top centre of the screen; a QT_QPA_PLATFORM the user set is left alone.
void preferXcbOnWayland();

// The platform Qt tries first: `requested` (the value of the -platform option) when given, else
// QT_QPA_PLATFORM, else Qt's default here, "xcb". Of a list ("wayland;xcb") the first, without its
// ":arguments".
QString firstPlatform(const QString &requested);

// Whether an X server takes a connection at `display` (the value of the -display option), or at $DISPLAY
// when it is empty.
bool xServerAnswers(const QString &display);

} // namespace DisplayPlatform
