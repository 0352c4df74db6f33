/*
 * Runs the refresh callback at once unless the view's window counts as closed; requests made then
 * collapse into one flag, which the view's next Show event turns into a single refresh.
 */
#include "windows/ShownRefresh.h"

#include <QEvent>
#include <QWidget>

namespace {

// Shown once and hidden since: closed by the user or the application.
bool isClosed(const QWidget &window)
{
    // A window not shown yet is hidden too, but lacks the explicit show/hide attribute, so it does
    // not count as closed.
    return window.isHidden() && window.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

ShownRefresh::ShownRefresh(QWidget &view, std::function<void()> refresh)
    : QObject(&view)
    , m_view(view)
    , m_refresh(std::move(refresh))
{
    m_view.installEventFilter(this);
}

void ShownRefresh::request()
{
    if (isClosed(*m_view.window())) {
        m_pending = true;
        return;
    }
    m_pending = false;
    m_refresh();
}

bool ShownRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && event->type() == QEvent::Show && m_pending) {
        m_pending = false;
        m_refresh();
    }
    return QObject::eventFilter(watched, event);
}
