/*
 * Draws the strip along the top of the notch card: a gradient cut to the card's outline, three
 * dots and an elided title. The first dot is a child button with its own painting and hover state;
 * the bar paints the other two itself. resizeEvent places the button, and paintEvent measures the
 * remaining dots and the title from the button's left edge, so moving the button moves them all.
 * The setters only store a value and request a repaint.
 */
#include "alerts/NotchTitleBar.h"

#include "alerts/NotchShape.h"
#include "app/DesignSystem.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double dot = 8;
constexpr double spacing = 6;
constexpr double paddingX = 12;
constexpr double paddingY = 6;
// Room kept free at the right, inside the padding; the bar paints only its gradient there.
constexpr double trailingBlock = 36;

QFont titleFont()
{
    return Fonts::monospace(10);
}

} // namespace

NotchCloseDot::NotchCloseDot(QWidget *parent)
    : QAbstractButton(parent)
{
    setToolTip(QStringLiteral("关闭"));
    setAccessibleName(QStringLiteral("关闭通知"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void NotchCloseDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::tlRed());
    painter.drawEllipse(QRectF(rect()).adjusted(0, 0, 0, 0));
    if (m_hovering) {
        QColor mark = Qt::black;
        mark.setAlphaF(0.6);
        const double size = 6;
        // In a dot 8 wide the mark of 6 starts at (8 - 6) / 2 = 1 on both axes.
        painter.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                           Icons::tinted(QStringLiteral("xmark"), size, mark, devicePixelRatioF()));
    }
}

void NotchCloseDot::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NotchCloseDot::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

NotchTitleBar::NotchTitleBar(QWidget *parent)
    : QWidget(parent)
    , m_close(new NotchCloseDot(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NotchTitleBar::setTitle(const QString &title)
{
    m_title = title;
    update();
}

QString NotchTitleBar::text() const
{
    return m_title + QStringLiteral(" · quillmote");
}

void NotchTitleBar::setTopRadius(double radius)
{
    m_topRadius = radius;
    update();
}

QSize NotchTitleBar::sizeHint() const
{
    // The taller of dot and text line decides the height. A line of 13.2 gives 12 + 13.2 = 25.2,
    // rounded up to 26 so that the text is not clipped.
    const double height = paddingY * 2 + std::max(dot, QFontMetricsF(titleFont()).height());
    return {400, static_cast<int>(std::ceil(height))};
}

void NotchTitleBar::resizeEvent(QResizeEvent *event)
{
    m_close->setGeometry(static_cast<int>(paddingX), (height() - static_cast<int>(dot)) / 2, static_cast<int>(dot),
                         static_cast<int>(dot));
    QWidget::resizeEvent(event);
}

void NotchTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, DS::tbarTop());
    gradient.setColorAt(1, DS::tbarBottom());
    painter.fillPath(NotchShape{m_topRadius, 0}.path(rect()), gradient);

    const double middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    // With the button at 12, the yellow dot starts at 12 + 8 + 6 = 26 and the green one at 12 + 2
    // * 14 = 40.
    const double closeLeft = m_close->geometry().left();
    painter.setBrush(DS::tlYellow());
    painter.drawEllipse(QRectF(closeLeft + dot + spacing, middle - dot / 2, dot, dot));
    painter.setBrush(DS::green());
    painter.drawEllipse(QRectF(closeLeft + 2 * (dot + spacing), middle - dot / 2, dot, dot));

    // The title is centred between the dots and the trailing block, cut to one line.
    const double start = closeLeft + 3 * dot + 3 * spacing;
    // For a bar 400 wide the title runs from 54 to 400 - 12 - 36 - 6 = 346. In a very narrow bar
    // end falls before start, hence the clamps to 0 below.
    const double end = width() - paddingX - trailingBlock - spacing;
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QString title = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, end - start));
    painter.setFont(font);
    painter.setPen(DS::tbarTitle());
    painter.drawText(QRectF(start, 0, std::max(0.0, end - start), height()), Qt::AlignCenter, title);
}
