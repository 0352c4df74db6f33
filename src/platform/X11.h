#pragma once

#include <QByteArray>
#include <QRect>
#include <QRegion>

#include <xcb/xcb.h>

#include <optional>

// The few X11 requests the desktop pieces make beyond Qt: EWMH properties and messages, window frames,
// the input shape. Every function does nothing (or answers nothing) off the xcb platform.
namespace X11 {

// Qt's connection to the X server, or nullptr on another platform.
xcb_connection_t *connection();
xcb_window_t rootWindow();
xcb_atom_t atom(const QByteArray &name);

// The window the window manager calls active (_NET_ACTIVE_WINDOW), or XCB_NONE.
xcb_window_t activeWindow();
// Whether a window manager runs that takes _NET_ACTIVE_WINDOW requests.
bool windowManagerActivates();
// The window that has the keyboard focus as the X server sees it, or XCB_NONE.
xcb_window_t inputFocus();
bool windowExists(xcb_window_t window);
// A window's rectangle in root coordinates, in device pixels.
std::optional<QRect> frame(xcb_window_t window);

// Asks the window manager to activate `window` as a pager would (source 2, which no focus-stealing
// prevention refuses), on behalf of `current`, the active window now.
void requestActivation(xcb_window_t window, xcb_window_t current);
// Asks the window manager to show a mapped window on every virtual desktop.
void requestAllDesktops(xcb_window_t window);
// Gives the keyboard focus to `window` directly, for displays without a window manager.
void setInputFocus(xcb_window_t window);

// Whether an XEmbed system tray runs on the default screen (_NET_SYSTEM_TRAY_S<n> has an owner).
bool systemTrayRuns();

// Sets a window's _NET_WM_WINDOW_TYPE, most wanted first.
void setWindowTypes(xcb_window_t window, const QList<QByteArray> &types);
// Adds EWMH states to an unmapped window's _NET_WM_STATE, keeping those already there.
void addStatesBeforeMap(xcb_window_t window, const QList<QByteArray> &states);
// Sets the region of `window` that takes the pointer (the X Shape input region), in device pixels.
void setInputShape(xcb_window_t window, const QRegion &region);

} // namespace X11
