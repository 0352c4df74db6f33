/*
 * Paints one conversation entry straight onto a QPainter, without a widget of its own, and tells a
 * list how much height to reserve for it. On both text lines the right end is measured first, the
 * time above and the badge below, and the handle or the preview gets the width that is left.
 * height() and paint() each name the preview's font, so a change of that font has to be made in
 * both.
 */
#include "windows/Native/NativeSessionRow.h"

#include "common/Text.h"
#include "ui/Palette.h"
#include "windows/SharedUI.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

using Palette::TextStyle;

namespace {

constexpr double avatarSize = 36;
constexpr double avatarGap = 10;
constexpr double lineGap = 2;
constexpr double verticalPadding = 2;
// Between a line's text and what stands at its end: the stack's spacing on both sides of a spacer of
// at least 4.
constexpr double trailingGap = 6 + 4 + 6;

// Asks handleText() for its font with an empty handle, so that the line is measured in the font it
// derives from the body style.
QFont handleFont()
{
    return handleText(QString(), QFont::DemiBold).font(Palette::font(TextStyle::body));
}

QFont badgeFont()
{
    return Palette::font(TextStyle::caption2, QFont::DemiBold);
}

QSizeF badgeSize(const QString &text)
{
    // Leaves 6 at each side and 2 above and below: a text 14 wide and 13 high gets a box of 26 by
    // 17.
    const QFontMetricsF metrics(badgeFont());
    return {metrics.horizontalAdvance(text) + 2 * 6, metrics.height() + 2 * 2};
}

// The text's first line on one line of `width`, cut at its end; a text of several lines shows that it
// goes on.
QString oneLine(const QString &text, const QFontMetricsF &metrics, double width)
{
    const QStringList lines = Text::splitLines(text);
    // value(0) gives an empty string if there are no lines at all, where at(0) would be out of
    // range.
    const QString first = lines.value(0);
    if (lines.size() > 1 && metrics.horizontalAdvance(first + u'…') <= width)
        return first + u'…';
    return metrics.elidedText(first, Qt::ElideRight, width);
}

} // namespace

QString NativeSessionRow::accessibleLabel() const
{
    if (unread < 1)
        return peer;
    return peer + QStringLiteral("，") + QString::number(unread) + QStringLiteral(" 条未读");
}

QString NativeSessionRow::badgeText(int unread)
{
    if (unread < 1)
        return {};
    return unread < 100 ? QString::number(unread) : QStringLiteral("99+");
}

double NativeSessionRow::height()
{
    const double lines =
        QFontMetricsF(handleFont()).height() + lineGap + QFontMetricsF(Palette::font(TextStyle::callout)).height();
    // The taller of the avatar and the text counts. With line heights of 17 and 15 the text takes
    // 34, the avatar's 36 decides, and the row is 40 high.
    return std::max(avatarSize, lines) + 2 * verticalPadding;
}

void NativeSessionRow::paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const
{
    const QRectF content = rect.adjusted(0, verticalPadding, 0, -verticalPadding);
    AgentAvatar::paint(painter, QRectF(content.left(), content.center().y() - avatarSize / 2, avatarSize, avatarSize),
                       peer, palette);

    const QFont timeFont = Palette::font(TextStyle::caption);
    const QFont previewFont = Palette::font(TextStyle::callout);
    const QFontMetricsF handleMetrics(handleFont());
    const QFontMetricsF timeMetrics(timeFont);
    const QFontMetricsF previewMetrics(previewFont);
    const double left = content.left() + avatarSize + avatarGap;
    const double width = std::max(0.0, content.right() - left);
    const double firstHeight = handleMetrics.height();
    // Both lines are centred as one block on the avatar's middle, so they stay level with it in a
    // rectangle higher than height().
    const double top = content.center().y() - (firstHeight + lineGap + previewMetrics.height()) / 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double timeWidth = timeMetrics.horizontalAdvance(timeLabel);
    // The time keeps its full width and the handle gives way: of 200, a time 40 wide and the gap
    // of 16 leave 144. The gap is taken off even when the time is empty.
    handleText(peer, QFont::DemiBold)
        .draw(painter, QPointF(left, top), Palette::font(TextStyle::body), palette,
              std::max(0.0, width - trailingGap - timeWidth));
    painter.setFont(timeFont);
    painter.setPen(Palette::secondary(palette));
    painter.drawText(QRectF(content.right() - timeWidth, top, timeWidth, firstHeight),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, timeLabel);

    const double secondTop = top + firstHeight + lineGap;
    const QString badge = badgeText(unread);
    const QSizeF badgeBox = badge.isEmpty() ? QSizeF() : badgeSize(badge);
    // Without a badge the preview runs to the right edge. A badge 26 wide leaves 158 of 200. In a
    // very narrow row the width stops at 0 and does not turn negative.
    const double previewWidth = std::max(0.0, badge.isEmpty() ? width : width - trailingGap - badgeBox.width());
    painter.setFont(previewFont);
    painter.setPen(Palette::secondary(palette));
    // This form of drawText() takes the baseline, so the ascent is added to the top of the line.
    painter.drawText(QPointF(left, secondTop + previewMetrics.ascent()),
                     oneLine(preview, previewMetrics, previewWidth));
    if (!badge.isEmpty()) {
        const double middle = secondTop + previewMetrics.height() / 2;
        paintUnreadBadge(painter,
                         QRectF(QPointF(content.right() - badgeBox.width(), middle - badgeBox.height() / 2), badgeBox),
                         badge, palette);
    }
    painter.restore();
}

void NativeSessionRow::paintUnreadBadge(QPainter &painter, const QRectF &rect, const QString &text,
                                        const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent(palette));
    // A radius of half the height rounds the ends completely.
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}
