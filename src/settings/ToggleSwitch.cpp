/*
 * Paints a sliding switch over QAbstractButton, which supplies the clicks, the keyboard handling
 * and the toggled signal. Only the size, the setup and the drawing are added here.
 */
#include "settings/ToggleSwitch.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QStyle>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // Without this, setChecked would have no effect and a click would not change the state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(38, 22);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2.0;
    QColor fill = isChecked() ? palette().color(QPalette::Highlight) : Palette::separator(palette());
    if (!isEnabled())
        fill.setAlphaF(0.5);
    painter.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight).darker(130), 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // At 38 x 22 the track is 36 x 20 and the knob 16 wide. Its left edge is at 3 when off and 19
    // when on, 2 pixels inside the track either way.
    const qreal knob = track.height() - 4.0;
    const qreal x = isChecked() ? track.right() - 2.0 - knob : track.left() + 2.0;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2.0, knob, knob));
}
