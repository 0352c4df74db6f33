/*
 * Paints a rounded tile with a letter and a count badge, straight into a painter, into an image,
 * or behind a QIcon. The drawing itself is done in TrayTile::paint; image() runs it on a fresh
 * transparent image, while icon() wraps a copy of the tile in an engine that goes through
 * paintAsIcon, which shrinks the tile to leave room for the bounce. Sizes are fractions of the
 * requested side, so nothing is cached or scaled from a bitmap.
 */
#include "alerts/TrayTile.h"

#include "common/Text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

const QColor tileFill(18, 48, 31);
const QColor tileStroke(28, 74, 34);
const QColor initialColour(40, 200, 64);
const QColor badgeRed(255, 59, 48);

// Fonts are sized in pixels of the tile; the painter's device decides how many points that is.
QFont fontOfPixelSize(QFont font, qreal pixels, const QPaintDevice *device)
{
    // The painter turns points back into pixels with the same dpi, so the two conversions cancel
    // out: 48 pixels at 96 dpi become 36 points. A missing device, or one that reports no dpi,
    // counts as 96.
    const qreal dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setBold(true);
    return font;
}

// A transparent square image of `size` device-independent pixels with what `paint` draws into it.
QImage render(int size, qreal devicePixelRatio, const std::function<void(QPainter &, qreal)> &paint)
{
    QImage image(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that `paint` works in device-independent units: size 22 at
    // ratio 2 gives 44 by 44 pixels, drawn as 0 to 22.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, size);
    return image;
}

// Holds its own copy of the tile and repaints it for each request. Mode and state are ignored, so
// a disabled or selected icon looks like a normal one.
class TileEngine final : public QIconEngine {
public:
    explicit TileEngine(TrayTile tile)
        : m_tile(std::move(tile))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // The tile is square: in a wider or taller rectangle it takes the shorter side and is
        // centred along the longer one.
        const qreal size = qMin(rect.width(), rect.height());
        painter->save();
        painter->translate(rect.x() + (rect.width() - size) / 2.0, rect.y() + (rect.height() - size) / 2.0);
        m_tile.paintAsIcon(*painter, size);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        const qreal ratio = scale > 0 ? scale : 1.0;
        // Back to device-independent units, as render() multiplies by the ratio again: 44 device
        // pixels at ratio 2 give side 22 and a 44-pixel image.
        const int side = qRound(qMin(size.width(), size.height()) / ratio);
        return QPixmap::fromImage(
            render(side, ratio, [this](QPainter &painter, qreal at) { m_tile.paintAsIcon(painter, at); }));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

    QIconEngine *clone() const override { return new TileEngine(m_tile); }
    QString key() const override { return QStringLiteral("TrayTile"); }

private:
    TrayTile m_tile;
};

} // namespace

QString TrayTile::badgeText(qint64 count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QRectF TrayTile::badgeRect(qreal size, const QString &text)
{
    const qsizetype characters = Text::graphemeCount(text);
    // The badge widens with its text: on a tile of 100, "7" gets 42 by 42, a circle, "12" gets 50
    // and "99+" gets 62, starting at x = 38.
    const qreal width = size * (characters <= 1 ? 0.42 : characters == 2 ? 0.5 : 0.62);
    const qreal height = size * 0.42;
    return QRectF(size - width, 0, width, height);
}

void TrayTile::paint(QPainter &painter, qreal size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    const QPointF centre(size / 2.0, size / 2.0);
    // Moves the centre to the origin, scales, and moves back, so the centre stays put while the
    // tile grows or shrinks.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const qreal side = size - 1.0;
    // The one-unit stroke straddles the outline; the half-unit inset keeps its outer half inside
    // the square.
    const QRectF tile(0.5, 0.5, side, side);
    painter.setPen(QPen(tileStroke, 1.0));
    painter.setBrush(tileFill);
    painter.drawRoundedRect(tile, 0.26 * side, 0.26 * side);

    if (!initial.isEmpty()) {
        const QFont font =
            fontOfPixelSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), 0.48 * side, painter.device());
        const QFontMetricsF metrics(font, painter.device());
        const QSizeF natural(metrics.horizontalAdvance(initial), metrics.height());
        const QPointF origin = tile.center() - QPointF(natural.width() / 2.0, natural.height() / 2.0);
        painter.setFont(font);
        painter.setPen(initialColour);
        // drawText takes the baseline here, hence the ascent added to the top of the centred text
        // box.
        painter.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()), initial);
    }

    if (count >= 1) {
        const QString text = badgeText(count);
        const QRectF badge = badgeRect(size, text);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeRed);
        painter.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        painter.setFont(fontOfPixelSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 0.66 * badge.height(),
                                        painter.device()));
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    painter.restore();
}

void TrayTile::paintAsIcon(QPainter &painter, qreal size) const
{
    // For size 59 the tile is 50 with an inset of 4.5; at scale 1.18 it grows to exactly 59.
    const qreal tileSize = size / peakScale;
    const qreal inset = (size - tileSize) / 2.0;
    painter.save();
    painter.translate(inset, inset);
    paint(painter, tileSize);
    painter.restore();
}

QImage TrayTile::image(int size, qreal devicePixelRatio) const
{
    return render(size, devicePixelRatio, [this](QPainter &painter, qreal at) { paint(painter, at); });
}

QIcon TrayTile::icon() const
{
    // QIcon owns the engine, and the engine its copy: later changes to this tile need a new icon.
    return QIcon(new TileEngine(*this));
}
