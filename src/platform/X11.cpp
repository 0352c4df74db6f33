/*
 * Talks to the X server over Qt's own xcb connection. Most functions fetch that connection first
 * and stop when there is none; the property helpers in the unnamed namespace don't, so their
 * callers must check. Queries send a request and block for its reply, and a missing reply becomes
 * an empty answer. Changes wait for no reply, so a caller doesn't learn whether the server or the
 * window manager carried them out.
 */
#include "platform/X11.h"

#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace X11 {

namespace {

template<typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb allocates replies with malloc and leaves freeing them to the caller. A null reply is fine
// here: the pointer is then empty, and callers test it.
template<typename Reply>
XcbReply<Reply> own(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

// Keeps the order of the names, which matters where the first atom is the preferred one.
QList<xcb_atom_t> atomsOf(const QList<QByteArray> &names)
{
    QList<xcb_atom_t> atoms;
    for (const QByteArray &name : names)
        atoms.append(atom(name));
    return atoms;
}

// A window-valued property of a window; XCB_NONE when it is not set.
xcb_window_t windowProperty(xcb_window_t window, const QByteArray &name)
{
    xcb_connection_t *x = connection();
    // The length counts 32-bit units, so 1 asks for a single window id.
    const auto reply =
        own(xcb_get_property_reply(x, xcb_get_property(x, 0, window, atom(name), XCB_ATOM_WINDOW, 0, 1), nullptr));
    // An unset property comes back with type None, and one of another type with that type and no
    // value, so the type must match before the value is read.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

QList<xcb_atom_t> atomProperty(xcb_window_t window, const QByteArray &name)
{
    xcb_connection_t *x = connection();
    // Reads at most 1024 atoms; a longer list is cut there.
    const auto reply =
        own(xcb_get_property_reply(x, xcb_get_property(x, 0, window, atom(name), XCB_ATOM_ATOM, 0, 1024), nullptr));
    QList<xcb_atom_t> atoms;
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return atoms;
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four: 12 bytes are 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        atoms.append(values[i]);
    return atoms;
}

void setAtomProperty(xcb_window_t window, const QByteArray &name, const QList<xcb_atom_t> &atoms)
{
    // Replaces the whole list, so a caller that wants to keep old atoms must pass them too. The
    // request is only queued, but the server handles one connection's requests in order: a map
    // sent later on it finds the property set.
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.constData());
}

} // namespace

xcb_connection_t *connection()
{
    // The application object is tested first, as these functions may be called before it exists.
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    xcb_connection_t *x = connection();
    if (!x)
        return XCB_NONE;
    return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
}

bool systemTrayRuns()
{
    xcb_connection_t *x = connection();
    if (!x)
        return false;
    // The first screen, as rootWindow() takes it.
    const auto reply =
        own(xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, atom("_NET_SYSTEM_TRAY_S0")), nullptr));
    // The tray announces itself by owning this selection; no owner means no tray.
    return reply && reply->owner != XCB_NONE;
}

xcb_atom_t atom(const QByteArray &name)
{
    // Atoms live as long as the server; one round trip per name is enough.
    static QHash<QByteArray, xcb_atom_t> known;
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    xcb_connection_t *x = connection();
    if (!x)
        return XCB_ATOM_NONE;
    // The 0 lets the server create a name it doesn't know yet, so XCB_ATOM_NONE here means a
    // failed request, not an unused name.
    const auto reply = own(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // A failure is not remembered, so a name asked for too early can still be resolved later.
    if (value != XCB_ATOM_NONE)
        known.insert(name, value);
    return value;
}

xcb_window_t activeWindow()
{
    return connection() ? windowProperty(rootWindow(), "_NET_ACTIVE_WINDOW") : xcb_window_t{XCB_NONE};
}

bool windowManagerActivates()
{
    if (!connection())
        return false;
    // A window manager that left the supporting-check window behind has gone.
    const xcb_window_t check = windowProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK");
    // Cheapest test first, and each further one costs a round trip: the window must be named,
    // still exist, and the manager must list the request as supported.
    return check != XCB_NONE && windowExists(check) &&
           atomProperty(rootWindow(), "_NET_SUPPORTED").contains(atom("_NET_ACTIVE_WINDOW"));
}

xcb_window_t inputFocus()
{
    xcb_connection_t *x = connection();
    if (!x)
        return XCB_NONE;
    const auto reply = own(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    // The X server may also answer 1 (PointerRoot), which means that the focus follows the pointer
    // and names no window.
    return reply ? reply->focus : xcb_window_t{XCB_NONE};
}

bool windowExists(xcb_window_t window)
{
    xcb_connection_t *x = connection();
    if (!x || window == XCB_NONE)
        return false;
    // For an id that no longer exists the server sends an error, which arrives here as a null
    // reply.
    return own(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr)) != nullptr;
}

std::optional<QRect> frame(xcb_window_t window)
{
    xcb_connection_t *x = connection();
    if (!x || window == XCB_NONE)
        return std::nullopt;
    // Used for the size alone: its position is relative to the parent, which is often a frame the
    // window manager put around the window. Translating the window's corner (0, 0) to the root
    // gives the real place: a window at (4, 28) inside a frame at (100, 50) yields (104, 78).
    const auto geometry = own(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
    const auto origin =
        own(xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, rootWindow(), 0, 0), nullptr));
    // The window can vanish between the two requests, so both replies are checked.
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Sends a window manager an EWMH request about `window`.
static void sendToWindowManager(xcb_window_t window, const QByteArray &message, std::array<uint32_t, 3> data)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    // Zeroed first, because the message carries five data words and only three are filled below.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(message);
    std::copy(data.begin(), data.end(), event.data.data32);
    // EWMH requests go to the root window with these two masks, which reach the window manager
    // since it listens there for its clients' changes. The target window is named inside the
    // event.
    xcb_send_event(x, 0, rootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    // Without the flush the event could sit in the output buffer until something else is sent.
    xcb_flush(x);
}

void requestActivation(xcb_window_t window, xcb_window_t current)
{
    // No user event of ours stands behind the request: the current time, which pagers send too.
    sendToWindowManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, current});
}

void requestAllDesktops(xcb_window_t window)
{
    // The EWMH value for "on all desktops"; the 2 after it is the source, a pager, as in
    // requestActivation().
    constexpr uint32_t allDesktops = 0xFFFFFFFF;
    sendToWindowManager(window, "_NET_WM_DESKTOP", {allDesktops, 2, 0});
}

void setInputFocus(xcb_window_t window)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    // If `window` goes away, the focus reverts to the pointer's root. X refuses the request for a
    // window that is not viewable, so map it first.
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(x);
}

void setWindowTypes(xcb_window_t window, const QList<QByteArray> &types)
{
    if (connection())
        setAtomProperty(window, "_NET_WM_WINDOW_TYPE", atomsOf(types));
}

void addStatesBeforeMap(xcb_window_t window, const QList<QByteArray> &states)
{
    if (!connection())
        return;
    // Reads, extends and writes back the list: with A set, adding A and B stores A, B. This suits
    // an unmapped window only, since after mapping the window manager keeps the property itself
    // and expects messages instead.
    QList<xcb_atom_t> atoms = atomProperty(window, "_NET_WM_STATE");
    for (const xcb_atom_t state : atomsOf(states)) {
        if (!atoms.contains(state))
            atoms.append(state);
    }
    setAtomProperty(window, "_NET_WM_STATE", atoms);
}

void setInputShape(xcb_window_t window, const QRegion &region)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    QList<xcb_rectangle_t> rectangles;
    // X Shape takes 16-bit numbers, so positions must lie within -32768 to 32767 and sizes within
    // 65535.
    for (const QRect &rect : region)
        rectangles.append({static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                           static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height())});
    // Replaces the former input region and leaves the visible shape alone. An empty region sends
    // no rectangles, and the pointer then passes through the whole window.
    xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<uint32_t>(rectangles.size()), rectangles.constData());
    xcb_flush(x);
}

} // namespace X11
