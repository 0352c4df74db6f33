#include "platform/NotchPanel.h"

#include <QGuiApplication>
#include <QPolygon>
#include <QRegion>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <memory>

namespace {

template<typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The owner of the _NET_WM_CM_S<n> selection is the compositing manager of X screen n.
bool compositorOwnsSelection(xcb_connection_t *connection, int screen)
{
    const xcb_atom_t atom = internAtom(connection, "_NET_WM_CM_S" + QByteArray::number(screen));
    if (atom == XCB_ATOM_NONE)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

// Asks the window manager, through the desktop property of an unmapped window, to show the window on
// every virtual desktop. A window manager drops the property when the window is withdrawn, so it is set
// before each map.
void requestAllDesktops(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    constexpr uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), desktop,
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
}

} // namespace

NotchPanel::NotchPanel(QWidget *content, ShapedContent *shape)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                           Qt::WindowDoesNotAcceptFocus)
    , m_content(content)
    , m_shape(shape)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // No title bar shows it; assistive technology and window lists name the panel by it.
    setWindowTitle(QStringLiteral("Quillmote 通知"));
    setMouseTracking(true);
    content->setParent(this);
    shape->setShapeObserver([this] {
        if (!m_composited)
            updateMask();
    });
}

NotchPanel::~NotchPanel()
{
    // The content outlives this part of the panel by a moment, as a child of its QWidget base.
    m_shape->setShapeObserver({});
}

void NotchPanel::setFrame(const QRect &frame)
{
    setGeometry(frame);
    m_content->setGeometry(rect());
}

void NotchPanel::orderFront()
{
    followCompositor();
    // A window shown now is mapped on top; one already shown may have been covered since.
    if (isHidden()) {
        requestAllDesktops(this);
        show();
    } else
        raise();
}

void NotchPanel::orderOut()
{
    hide();
}

void NotchPanel::setKeyboardFocus(bool wanted)
{
    // The window's own flag, not the widget's: changing the widget's flags would recreate the window.
    if (!windowHandle())
        create();
    windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, !wanted);
    if (wanted && isVisible())
        windowHandle()->requestActivate();
}

bool NotchPanel::compositorRuns()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return true;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        if (compositorOwnsSelection(connection, screen))
            return true;
    }
    return false;
}

void NotchPanel::followCompositor()
{
    m_composited = compositorRuns();
    m_shape->setShadowsVisible(m_composited);
    if (m_composited)
        clearMask();
    else
        updateMask();
}

void NotchPanel::updateMask()
{
    QRegion region;
    for (const QPolygonF &polygon : m_shape->visibleShape().toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    // An empty mask would mean no mask at all; a pixel outside the window shows nothing instead.
    if (region.isEmpty())
        region = QRegion(-1, -1, 1, 1);
    if (region != mask())
        setMask(region);
}
