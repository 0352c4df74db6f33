#pragma once

#include <QPainterPath>
#include <QRect>

#include <functional>
#include <memory>

class QWidget;
class ShapedContent;

// A borderless window that floats above every other window without taking the application forward.
class FloatingPanel {
public:
    virtual ~FloatingPanel() = default;

    // Moves and sizes the panel, in Qt's global coordinates.
    virtual void setGeometry(const QRect &geometry) = 0;
    // Shows the panel in front of every window without activating the application; no-op when shown.
    virtual void show() = 0;
    virtual void hide() = 0;
    // True: the panel may take the keyboard, and takes it now. False: it refuses the keyboard again.
    virtual void setKeyboardFocus(bool wanted) = 0;
};

// What a panel asks of its content where it has to cut its own outline: the shape drawn now, in the
// content's coordinates, word of each change of it, and whether to paint shadows beyond it.
class ShapedContent {
public:
    virtual ~ShapedContent() = default;
    virtual QPainterPath visibleShape() const = 0;
    virtual void setShapeObserver(std::function<void()> changed) = 0;
    virtual void setShadowsVisible(bool visible) = 0;
};

// Builds a panel around `content`, which the panel then owns; `shape` is that same content's outline.
using FloatingPanelFactory = std::function<std::unique_ptr<FloatingPanel>(QWidget *content, ShapedContent *shape)>;
