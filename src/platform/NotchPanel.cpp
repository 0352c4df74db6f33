#include "platform/NotchPanel.h"

#include "platform/X11.h"

#include <QPolygon>
#include <QTransform>
#include <QWindow>

namespace {

// Window types of the X11 platform's "_q_xcb_wm_window_type" property, which Qt writes (in this order)
// into _NET_WM_WINDOW_TYPE each time it rewrites that property.
constexpr int xcbUtilityType = 0x20;
constexpr int xcbNotificationType = 0x800;

// Whether the X server gives keyboard events to `window` now.
bool holdsFocus(xcb_window_t window)
{
    return (X11::windowManagerActivates() ? X11::activeWindow() : X11::inputFocus()) == window;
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
    create();
    // A notification, which task lists and switchers leave out, and which still takes the keyboard when
    // asked; a utility window for window managers that know no notifications.
    windowHandle()->setProperty("_q_xcb_wm_window_type", xcbNotificationType | xcbUtilityType);
    X11::setWindowTypes(static_cast<xcb_window_t>(winId()),
                        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_UTILITY"});
    shape->setShapeObserver([this] { updateShape(); });
}

NotchPanel::~NotchPanel()
{
    // The content outlives this part of the panel by a moment, as a child of its QWidget base.
    m_shape->setShapeObserver({});
}

void NotchPanel::setGeometry(const QRect &geometry)
{
    QWidget::setGeometry(geometry);
    m_content->setGeometry(rect());
}

void NotchPanel::show()
{
    followCompositor();
    // A window shown now is mapped on top; one already shown may have been covered since.
    if (isHidden()) {
        prepareMap();
        QWidget::show();
        // Every virtual desktop, asked of the window manager once the window is managed: xfwm4 never maps
        // a window that asks for all desktops through its property before the map.
        X11::requestAllDesktops(static_cast<xcb_window_t>(winId()));
    } else
        raise();
}

void NotchPanel::hide()
{
    giveFocusBack();
    QWidget::hide();
}

void NotchPanel::setKeyboardFocus(bool wanted)
{
    // The window's own flag, not the widget's: changing the widget's flags would recreate the window.
    windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, !wanted);
    if (!wanted) {
        giveFocusBack();
        return;
    }
    if (isVisible()) {
        rememberFocus();
        windowHandle()->requestActivate();
    }
}

bool NotchPanel::compositorRuns()
{
    xcb_connection_t *connection = X11::connection();
    if (!connection)
        return true;
    // The owner of the _NET_WM_CM_S<n> selection is the compositing manager of X screen n.
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const xcb_atom_t selection = X11::atom("_NET_WM_CM_S" + QByteArray::number(screen));
        if (selection == XCB_ATOM_NONE)
            continue;
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (owned)
            return true;
    }
    return false;
}

void NotchPanel::prepareMap()
{
    // A window manager drops these when the window is withdrawn, so they are set before each map.
    X11::addStatesBeforeMap(static_cast<xcb_window_t>(winId()),
                            {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
}

void NotchPanel::followCompositor()
{
    m_composited = compositorRuns();
    m_shape->setShadowsVisible(m_composited);
    if (m_composited)
        clearMask();
    updateShape();
}

void NotchPanel::updateShape()
{
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    const QPainterPath shape = m_shape->visibleShape();
    const QTransform toDevice = QTransform::fromScale(devicePixelRatioF(), devicePixelRatioF());
    QRegion visible;
    QRegion device;
    for (const QPolygonF &polygon : shape.toFillPolygons()) {
        visible += QRegion(polygon.toPolygon(), Qt::WindingFill);
        device += QRegion(toDevice.map(polygon).toPolygon(), Qt::WindingFill);
    }
    // The pointer reaches the windows below everywhere but on the shape, shadows and margins included.
    if (device != m_inputShape) {
        m_inputShape = device;
        X11::setInputShape(static_cast<xcb_window_t>(winId()), device);
    }
    if (m_composited)
        return;
    // An empty mask would mean no mask at all; a pixel outside the window shows nothing instead.
    if (visible.isEmpty())
        visible = QRegion(-1, -1, 1, 1);
    if (visible != mask())
        setMask(visible);
}

void NotchPanel::rememberFocus()
{
    const auto self = static_cast<xcb_window_t>(winId());
    const xcb_window_t current = X11::windowManagerActivates() ? X11::activeWindow() : X11::inputFocus();
    // Opened again while it holds the keyboard: the window from before stays the one to go back to.
    if (current != self && current != XCB_NONE)
        m_focusBefore = current;
}

void NotchPanel::giveFocusBack()
{
    const xcb_window_t before = std::exchange(m_focusBefore, 0);
    const auto self = static_cast<xcb_window_t>(winId());
    if (before == XCB_NONE || !holdsFocus(self) || !X11::windowExists(before))
        return;
    if (X11::windowManagerActivates())
        X11::requestActivation(before, self);
    else
        X11::setInputFocus(before);
}
