#pragma once

// Chooses Qt's windowing platform before the application object exists.
namespace DisplayPlatform {

// On a Wayland session asks for XWayland (xcb), since a Wayland client cannot place the capsule at the
// top centre of the screen; a QT_QPA_PLATFORM the user set is left alone.
void preferXcbOnWayland();

} // namespace DisplayPlatform
