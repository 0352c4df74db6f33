#pragma once

#include <QProxyStyle>

// Draws a tray menu row whose text holds a line break as two lines: the title in the menu font and the
// body below it, smaller and dimmer; rows of read messages dimmer still.
class TrayMenuStyle final : public QProxyStyle {
public:
    // The action property that marks a row of a read message.
    static constexpr const char *readProperty = "quillmoteRead";

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
};
