#include "alerts/NotchCompactCapsule.h"

#include "alerts/NotchPaint.h"
#include "alerts/NotchText.h"
#include "alerts/NotchViewModel.h"
#include "app/DesignSystem.h"
#include "ui/Fonts.h"
#include "ui/StyledText.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

constexpr int wingBudget = 20;
constexpr int pillBudget = 35;

QFont lineFont()
{
    return Fonts::monospace(11, QFont::Medium);
}

// Lays pieces of the given widths out from `x`, `spacing` apart, centred on `middle`; empty widths skip.
struct Row {
    double x;
    double middle;
    double spacing;
    bool first = true;

    // Spacing goes before a piece and not after it, so x ends at the right edge of the last piece
    // placed. With x 13 and spacing 8, an avatar of 19 takes 13 to 32 and the next piece starts at
    // 40. A skipped piece costs no spacing.
    QRectF place(double width, double height)
    {
        if (width <= 0)
            return {};
        if (!first)
            x += spacing;
        first = false;
        const QRectF rect(x, middle - height / 2, width, height);
        x += width;
        return rect;
    }
};

// The square around `centre` that reaches `extent` in every direction, in whole pixels.
QRect square(const QPointF &centre, double extent)
{
    return QRectF(centre.x() - extent, centre.y() - extent, 2 * extent, 2 * extent).toAlignedRect();
}

} // namespace

NotchCompactCapsule::NotchCompactCapsule(NotchViewModel *model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_frames(new QTimer(this))
{
    m_attention.setActive(true);
    m_frames->setInterval(frameInterval);
    connect(m_frames, &QTimer::timeout, this, &NotchCompactCapsule::nextFrame);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(NotchText::compactAccessibleHint());
    for (auto signal :
         {&NotchViewModel::itemChanged, &NotchViewModel::unreadChanged, &NotchViewModel::isPulseChanged,
          &NotchViewModel::hasNotchChanged, &NotchViewModel::notchWidthChanged, &NotchViewModel::notchHeightChanged})
        connect(model, signal, this, &NotchCompactCapsule::modelChanged);
    connect(model, &NotchViewModel::queuedChanged, this, &NotchCompactCapsule::queuedChanged);
    modelChanged();
}

NotchCompactCapsule::Layout NotchCompactCapsule::layOut() const
{
    Layout layout;
    if (!m_model || !m_model->item())
        return layout;
    const NotchItem &item = *m_model->item();
    const bool pulse = m_model->isPulse();
    const QFont font = lineFont();
    const double lineHeight = QFontMetricsF(font).height();
    const QString queued = NotchText::queuedBadgeText(m_model->queued());
    const QString unread = NotchText::unreadBadgeText(m_model->unread());
    const QSizeF queuedSize = queued.isEmpty() ? QSizeF() : NotchPaint::badgeSize(queued);
    const QSizeF unreadSize = unread.isEmpty() ? QSizeF() : NotchPaint::badgeSize(unread);

    if (m_model->hasNotch()) {
        const double height = m_model->notchHeight() + 8;
        const double middle = height / 2;
        const double leftWidth = pulse ? 60 : 190;
        Row left{13, middle, 7};
        layout.avatar = left.place(avatarSize, avatarSize);
        if (!pulse) {
            layout.lineText = NotchText::compactLine(item, wingBudget);
            layout.line = left.place(std::ceil(Styled::width(layout.lineText, font)), lineHeight);
        }
        layout.leftWing = QRectF(0, 0, leftWidth, height);

        const double rightContent = (queuedSize.isEmpty() ? 0 : queuedSize.width() + 6) + LiveDot::diameter +
                                    (unreadSize.isEmpty() ? 0 : unreadSize.width() + 6);
        const double rightWidth = std::max(44.0, 9 + rightContent + 13);
        const double rightLeft = leftWidth + m_model->notchWidth();
        Row right{rightLeft + rightWidth - 13 - rightContent, middle, 6};
        layout.queuedBadge = right.place(queuedSize.width(), queuedSize.height());
        layout.queuedText = queued;
        layout.dot = right.place(LiveDot::diameter, LiveDot::diameter);
        layout.unreadBadge = right.place(unreadSize.width(), unreadSize.height());
        layout.rightWing = QRectF(rightLeft, 0, rightWidth, height);
        layout.size = QSizeF(rightLeft + rightWidth, height);
        return layout;
    }

    const double tallest = std::max({avatarSize, pulse ? 0.0 : lineHeight, queuedSize.height(), unreadSize.height()});
    const double height = 8 + tallest + 8;
    Row row{13, height / 2, 8};
    layout.avatar = row.place(avatarSize, avatarSize);
    if (!pulse) {
        layout.lineText = NotchText::compactLine(item, pillBudget);
        layout.line = row.place(std::ceil(Styled::width(layout.lineText, font)), lineHeight);
    }
    layout.queuedBadge = row.place(queuedSize.width(), queuedSize.height());
    layout.queuedText = queued;
    layout.dot = row.place(LiveDot::diameter, LiveDot::diameter);
    layout.unreadBadge = row.place(unreadSize.width(), unreadSize.height());
    layout.size = QSizeF(row.x + 13, height);
    return layout;
}

// The reference points at the cached member, so its content changes at the next call after a model
// change.
const NotchCompactCapsule::Layout &NotchCompactCapsule::pieces() const
{
    if (m_layoutStale) {
        m_layout = layOut();
        m_layoutStale = false;
    }
    return m_layout;
}

QPainterPath NotchCompactCapsule::outline() const
{
    const QRectF bounds(QPointF(), pieces().size);
    if (m_model && m_model->hasNotch())
        return NotchShape{0, 14}.path(bounds);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    return capsule;
}

double NotchCompactCapsule::contentOpacity() const
{
    return m_model && m_model->isPulse() ? 0.95 : 1.0;
}

QSize NotchCompactCapsule::sizeHint() const
{
    const QSizeF size = pieces().size;
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

const QPixmap &NotchCompactCapsule::body()
{
    const double ratio = devicePixelRatioF();
    if (!m_body.isNull() && m_body.devicePixelRatio() == ratio)
        return m_body;
    const Layout &layout = pieces();
    m_body = QPixmap((QSizeF(size()) * ratio).toSize());
    m_body.setDevicePixelRatio(ratio);
    m_body.fill(Qt::transparent);
    QPainter painter(&m_body);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    painter.fillPath(shape, Qt::black);
    painter.setPen(QPen(DS::line(), 1));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on the outline; inset by half its width so none of it is clipped.
    painter.save();
    painter.translate(0.5, 0.5);
    painter.scale((layout.size.width() - 1) / layout.size.width(), (layout.size.height() - 1) / layout.size.height());
    painter.drawPath(shape);
    painter.restore();
    if (!layout.line.isEmpty()) {
        painter.save();
        if (!layout.leftWing.isEmpty())
            painter.setClipRect(layout.leftWing);
        Styled::draw(painter, layout.line.topLeft(), layout.lineText, lineFont());
        painter.restore();
    }
    if (!layout.unreadBadge.isEmpty())
        NotchPaint::drawBadge(painter, layout.unreadBadge, NotchText::unreadBadgeText(m_model->unread()));
    return m_body;
}

void NotchCompactCapsule::paintEvent(QPaintEvent *event)
{
    if (!m_model || !m_model->item())
        return;
    QPainter painter(this);
    painter.setOpacity(contentOpacity());
    // Only the parts asked for: the whole body drawn under the clip of a few small rectangles costs about
    // as much as drawing all of it, on threads of its own at scale 2.
    const QPixmap &pixmap = body();
    const double ratio = pixmap.devicePixelRatio();
    for (const QRect &rect : event->region())
        painter.drawPixmap(rect, pixmap, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
    const Layout &layout = pieces();
    // Not part of the body: a burst changes the waiting count many times a second.
    if (!layout.queuedBadge.isEmpty() && event->rect().intersects(layout.queuedBadge.toAlignedRect()))
        NotchPaint::drawBadge(painter, layout.queuedBadge, layout.queuedText);
    painter.setRenderHint(QPainter::Antialiasing);
    const double phase = m_attention.phase();
    NotchPaint::drawAvatar(painter, layout.avatar, m_model->item()->sender, phase);
    m_dot.paint(painter, layout.dot.center());

    // What the moving pieces cover now, where this paint reached all that they covered before.
    const auto painted = [this, event](double &covered, const QPointF &centre, double extent) {
        const bool whole = QRegion(square(centre, covered) & rect()).subtracted(event->region()).isEmpty();
        covered = whole ? extent : std::max(covered, extent);
    };
    painted(m_dotCovered, layout.dot.center(), m_dot.extent());
    painted(m_avatarCovered, layout.avatar.center(), avatarExtent(phase));
}

double NotchCompactCapsule::avatarExtent(double phase) const
{
    return avatarSize / 2 + NotchPaint::avatarReach(avatarSize, phase, devicePixelRatioF());
}

void NotchCompactCapsule::showEvent(QShowEvent *event)
{
    m_dot.start();
    m_attention.start();
    // Without a running animation there is nothing to repaint, so the timer stays off.
    if (m_dot.pulsing() || m_attention.isRunning())
        m_frames->start();
    QAbstractButton::showEvent(event);
}

void NotchCompactCapsule::hideEvent(QHideEvent *event)
{
    m_frames->stop();
    m_dot.stop();
    m_attention.stop();
    QAbstractButton::hideEvent(event);
}

void NotchCompactCapsule::resizeEvent(QResizeEvent *event)
{
    m_body = QPixmap();
    QAbstractButton::resizeEvent(event);
}

void NotchCompactCapsule::nextFrame()
{
    // Each piece repaints what it covers now and what it covered at the frames before; the paint comes a
    // moment after this tick, so half a pixel more, within the most a piece ever covers. Two small
    // rectangles: one region of both would be repainted as the rectangle around them.
    const Layout &layout = pieces();
    if (m_dot.pulsing()) {
        const double extent = std::min(m_dot.extent() + 0.5, LiveDot::reach);
        update(square(layout.dot.center(), std::max(m_dotCovered, extent)));
    }
    if (m_attention.isRunning()) {
        const double extent =
            std::min(avatarExtent(m_attention.phase()) + 0.5, avatarSize / 2 + AvatarAttention::reach);
        update(square(layout.avatar.center(), std::max(m_avatarCovered, extent)));
    }
}

void NotchCompactCapsule::nameForAccessibility()
{
    if (m_model && m_model->item())
        setAccessibleName(NotchText::compactAccessibleName(*m_model->item(), m_model->unread(), m_model->queued()));
}

void NotchCompactCapsule::queuedChanged()
{
    // A new count in a badge of the same size moves nothing: only the badge is painted again, and only
    // when it reads differently (past 99 it reads +99 all through a burst).
    const QString badge = m_model ? NotchText::queuedBadgeText(m_model->queued()) : QString();
    if (m_layoutStale || badge.isEmpty() || NotchPaint::badgeSize(badge) != m_layout.queuedBadge.size()) {
        modelChanged();
        return;
    }
    nameForAccessibility();
    if (std::exchange(m_layout.queuedText, badge) != badge)
        update(m_layout.queuedBadge.toAlignedRect());
}

void NotchCompactCapsule::modelChanged()
{
    m_body = QPixmap();
    nameForAccessibility();
    // The layout was asked for since the last change: its size may differ now.
    if (!m_layoutStale) {
        m_layoutStale = true;
        updateGeometry();
    }
    update();
}
