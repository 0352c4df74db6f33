#pragma once

#include "platform/FloatingPanel.h"

#include <QRegion>
#include <QWidget>

// The capsule's window: a frameless, translucent notification window on top of everything, shown without
// activation, on every desktop and in no taskbar, pager or switcher. It takes the pointer only over its
// content's shape, and the keyboard only when asked, handing it back to the window that had it. Where no
// compositor runs, translucent pixels would show black, so the panel then also cuts its outline to the
// content's shape and the content paints no shadow.
class NotchPanel final : public QWidget, public FloatingPanel {
    Q_OBJECT
public:
    // `content` fills the panel and is owned by it.
    NotchPanel(QWidget *content, ShapedContent *shape);
    ~NotchPanel() override;

    // Also sizes the content to the panel.
    void setGeometry(const QRect &geometry) override;
    // These hide QWidget's own, which would skip the preparation of the map and the hand-back of the keyboard.
    void show() override;
    void hide() override;
    void setKeyboardFocus(bool wanted) override;

    bool isComposited() const { return m_composited; }
    // Whether a compositing manager runs on the X display (always true on other platforms).
    static bool compositorRuns();

private:
    void prepareMap();
    void followCompositor();
    void updateShape();
    // Notes which window has the keyboard before the panel takes it.
    void rememberFocus();
    // Hands the keyboard back to that window, unless the user has moved on to another one meanwhile.
    void giveFocusBack();

    QWidget *m_content;
    ShapedContent *m_shape;
    bool m_composited = true;
    // The content's shape in device pixels, as last given to the X server.
    QRegion m_inputShape;
    // The X window that had the keyboard before the panel took it; 0 while the panel holds none.
    quint32 m_focusBefore = 0;
};
