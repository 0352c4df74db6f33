#pragma once

#include "platform/FloatingPanel.h"

#include <QWidget>

// The capsule's window: a frameless, translucent tool window on top of everything, shown without
// activation, taking the keyboard only when asked. Where no compositor runs, translucent pixels would
// show black, so the panel then cuts itself to its content's shape and the content paints no shadow.
class NotchPanel final : public QWidget, public FloatingPanel {
    Q_OBJECT
public:
    // `content` fills the panel and is owned by it.
    NotchPanel(QWidget *content, ShapedContent *shape);
    ~NotchPanel() override;

    void setFrame(const QRect &frame) override;
    void orderFront() override;
    void orderOut() override;
    void setKeyboardFocus(bool wanted) override;

    bool isComposited() const { return m_composited; }
    // Whether a compositing manager runs on the X display (always true on other platforms).
    static bool compositorRuns();

private:
    void followCompositor();
    void updateMask();

    QWidget *m_content;
    ShapedContent *m_shape;
    bool m_composited = true;
};
