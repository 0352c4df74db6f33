/*
 * Draws a flat capsule button by hand: a tinted icon and a short title centred together on a
 * rounded frame. The size hints, the elision and the painting share the same box, spacing and
 * padding constants, so a change to one of those moves them together. Pointer enter and leave set
 * a hover flag and ask for a repaint, and the paint pass picks its colours from that flag and the
 * primary flag.
 */
#include "alerts/DSActionButton.h"

#include "app/DesignSystem.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double iconBox = 9;
constexpr double spacing = 4;
constexpr double paddingX = 9;
constexpr double paddingY = 5;

QFont titleFont()
{
    return Fonts::monospace(11, QFont::Medium);
}

// The width left for the title in a button `width` wide.
double titleRoom(double width)
{
    // For a width of 100 this leaves 100 - 18 - 9 - 4 = 69 for the title.
    return width - paddingX * 2 - iconBox - spacing;
}

} // namespace

DSActionButton::DSActionButton(const QString &title, const QString &system, const QString &a11y, bool primary,
                               QWidget *parent)
    : QAbstractButton(parent)
    , m_system(system)
    , m_primary(primary)
{
    setText(title);
    setAccessibleName(a11y);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DSActionButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    const double width = paddingX * 2 + iconBox + spacing + metrics.horizontalAdvance(text());
    const double height = paddingY * 2 + std::max(iconBox, metrics.height());
    // Rounding up matters: a title 40.2 wide needs 71.2, so the hint is 72 and titleRoom(72) is
    // 41. Truncating to 71 would leave 40 and elide the title.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize DSActionButton::minimumSizeHint() const
{
    // A crowded row may cut the title, never the icon.
    const QFontMetricsF metrics(titleFont());
    const double width = paddingX * 2 + iconBox + spacing + metrics.horizontalAdvance(QStringLiteral("\u2026"));
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

QString DSActionButton::shownTitle() const
{
    return QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRoom(width()));
}

DSActionButton::Colors DSActionButton::colors(bool primary, bool hovering)
{
    if (primary)
        return {DS::green(), hovering ? DS::greenBgHover() : DS::greenBg(), DS::greenBorder()};
    return {hovering ? DS::fg() : DS::mut(), hovering ? DS::hover() : QColor(Qt::black), DS::line2()};
}

void DSActionButton::paintEvent(QPaintEvent *)
{
    const Colors palette = colors(m_primary, m_hovering);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke
    // inside the widget and on the pixel grid.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.stroke, 1));
    painter.setBrush(palette.fill);
    painter.drawRoundedRect(frame, 7, 7);

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const double available = titleRoom(width());
    const QString title = shownTitle();
    // Measured from the title as elided, so icon and title stay centred as a pair when the title
    // is cut.
    const double contentWidth = iconBox + spacing + metrics.horizontalAdvance(title);
    const double left = (width() - contentWidth) / 2;
    const double middle = height() / 2.0;
    painter.drawPixmap(QPointF(left, middle - iconBox / 2),
                       Icons::tinted(m_system, iconBox, palette.label, devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(palette.label);
    painter.drawText(QRectF(left + iconBox + spacing, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

void DSActionButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DSActionButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
