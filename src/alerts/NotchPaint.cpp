#include "alerts/NotchPaint.h"

#include "alerts/NotchText.h"
#include "app/DesignSystem.h"
#include "ui/Fonts.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <vector>

namespace NotchPaint {

namespace {

// One box-blur pass over rows (or columns when `vertical`) of an 8-bit alpha image.
void boxBlur(QImage &image, int radius, bool vertical)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    // The line is copied first because the sliding window still needs the original values of
    // pixels that have already been overwritten.
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int lineIndex = 0; lineIndex < lines; ++lineIndex) {
        auto at = [&](int i) -> uchar & {
            return vertical ? image.scanLine(i)[lineIndex] : image.scanLine(lineIndex)[i];
        };
        for (int i = 0; i < length; ++i)
            source[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            // Moves the window on by one pixel: one sample enters, one leaves, so the cost per
            // pixel does not grow with the radius.
            sum +=
                (in < length ? source[static_cast<size_t>(in)] : 0) - (out >= 0 ? source[static_cast<size_t>(out)] : 0);
        }
    }
}

// The box size of the three box-blur passes that approach a Gaussian blur over `radius` device pixels.
int blurBox(double radius, double ratio)
{
    // Three box passes of radius r have the variance ((2r + 1)² - 1) / 4; setting that equal to
    // sigma² and solving for r gives the next line. Radius 4 at ratio 2 has sigma 4, so r = (√65 -
    // 1) / 2 = 3.53, rounded to 4.
    const double sigma = radius / 2 * ratio;
    return std::max(0, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

// The shadow's coverage blurred with `box`, in opaque `color`; painting it with an opacity gives any alpha.
QImage blurredShadow(const QPainterPath &path, const QColor &color, int box, double ratio)
{
    // Each pass can spread coverage by `box` pixels, so three need 3 * box on every side; two more
    // are spare. A box of 2 gives a margin of 8.
    const int margin = 3 * box + 2;
    const QRectF bounds = path.boundingRect();
    QImage alpha(QSize(static_cast<int>(std::ceil(bounds.width() * ratio)) + 2 * margin,
                       static_cast<int>(std::ceil(bounds.height() * ratio)) + 2 * margin),
                 QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The block ends this painter before the blur writes to the image's pixels directly.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        // Points pass through these transforms from the last to the first: the outline moves to
        // the origin, is scaled to device pixels, then shifted by the margin, which is already in
        // device pixels.
        painter.translate(margin, margin);
        painter.scale(ratio, ratio);
        painter.translate(-bounds.topLeft());
        painter.fillPath(path, Qt::black);
    }
    // A box of 0 leaves the antialiased silhouette as it is.
    for (int pass = 0; pass < 3 && box > 0; ++pass) {
        boxBlur(alpha, box, false);
        boxBlur(alpha, box, true);
    }
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    painter.drawImage(0, 0, alpha);
    // SourceIn keeps the alpha already in the image and replaces the colour, so the blurred
    // coverage becomes the alpha of `color`.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), color);
    painter.end();
    shadow.setDevicePixelRatio(ratio);
    // The image carries its margin, in device pixels, so that drawShadow can step back by it.
    shadow.setOffset(QPoint(margin, margin));
    return shadow;
}

// Blurred shadows by outline, blur and colour. Fades and pulses change only the opacity they are painted
// with, and blurs come in whole box sizes, so a handful of images serve every frame of an animation.
QCache<size_t, QImage> &shadowCache()
{
    // Costs are image sizes in bytes, so the limit is 8 MiB of pixels and not a number of shadows.
    static QCache<size_t, QImage> cache(8 * 1024 * 1024);
    return cache;
}

// Draws a short text in bold monospace centred in `rect`, shaped once per text and size: badges and
// initials repaint with every frame of the animations beside them.
void drawCentred(QPainter &painter, const QRectF &rect, const QString &text, double pixelSize)
{
    const QFont font = Fonts::monospace(pixelSize, QFont::Bold);
    static QCache<QString, QStaticText> shaped(64);
    // The zero character keeps size and text apart: without it, size 1 with "0A" and size 10 with
    // "A" would share a key.
    const QString key = QString::number(pixelSize) + QChar(0) + text;
    QStaticText *line = shaped.object(key);
    if (!line) {
        line = new QStaticText(text);
        line->setTextFormat(Qt::PlainText);
        line->setPerformanceHint(QStaticText::AggressiveCaching);
        // Laying the text out now makes its size valid for the centring below. The painter must
        // then use this same font, or the text is laid out again when drawn.
        line->prepare(QTransform(), font);
        shaped.insert(key, line);
    }
    const QFontMetricsF metrics(font);
    const QPointF topLeft(rect.center().x() - line->size().width() / 2, rect.center().y() - metrics.height() / 2);
    painter.setFont(font);
    painter.drawStaticText(topLeft, *line);
}

} // namespace

void drawShadow(QPainter &painter, const QPainterPath &path, const QColor &color, double radius, const QPointF &offset,
                const QRegion &within)
{
    if (path.isEmpty() || color.alpha() == 0)
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int box = blurBox(radius, ratio);
    const QColor opaque = QColor::fromRgb(color.rgb());
    const QRectF bounds = path.boundingRect();
    size_t hash = qHash(opaque.rgba()) ^ qHash(box) ^ qHash(ratio);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        hash = hash * 31 + qHash(element.x - bounds.left()) * 7 + qHash(element.y - bounds.top());
    }
    QCache<size_t, QImage> &cache = shadowCache();
    const size_t key = hash;
    QImage *image = cache.object(key);
    if (!image) {
        image = new QImage(blurredShadow(path, opaque, box, ratio));
        const qsizetype cost = image->sizeInBytes();
        cache.insert(key, image, cost);
        image = cache.object(key);
        if (!image)
            return;
    }
    const QPointF origin = bounds.topLeft() + offset - QPointF(image->offset()) / ratio;
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    // The blur fades to nothing at the image's edges: antialiasing them adds nothing, and under a scale
    // it cuts each row into spans enough for the raster engine to hand them to threads.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Pieces in whole device pixels need a whole scale: at 1.5 a rectangle's edges fall inside pixels,
    // where two pieces would both blend their share.
    if (within.isEmpty() || ratio != std::round(ratio)) {
        if (!within.isEmpty())
            painter.setClipRegion(within, Qt::IntersectClip);
        painter.drawImage(origin, *image);
    } else {
        // Where the whole image would land, so that the pieces meet exactly.
        const QPoint deviceOrigin = (origin * ratio).toPoint();
        const QRect area(deviceOrigin, image->size());
        for (const QRect &rect : within) {
            const QRect part =
                area & QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
            if (!part.isEmpty())
                painter.drawImage(QRectF(QPointF(part.topLeft()) / ratio, QSizeF(part.size()) / ratio), *image,
                                  QRectF(part.translated(-deviceOrigin)));
        }
    }
    painter.restore();
}

int cachedShadowCount()
{
    return static_cast<int>(shadowCache().count());
}

// Measures with the bold 10 px font that drawBadge paints with; the two must stay the same. The
// additions leave 5.5 px at each side of the text and 1.5 px above and below.
QSizeF badgeSize(const QString &text)
{
    const QFontMetricsF metrics(Fonts::monospace(10, QFont::Bold));
    return {metrics.horizontalAdvance(text) + 11, metrics.height() + 3};
}

void drawBadge(QPainter &painter, const QRectF &rect, const QString &text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the 1 px border covers whole pixels and stays inside `rect`.
    const QRectF frame = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(DS::greenBorder(), 1));
    painter.setBrush(DS::greenBg());
    painter.drawRoundedRect(frame, 6, 6);
    painter.setPen(DS::green());
    drawCentred(painter, rect, text, 10);
    painter.restore();
}

namespace {

// Serves both the tile's fill and its glow, so the two keep the same corners.
QPainterPath tileShape(const QRectF &tile)
{
    QPainterPath shape;
    shape.addRoundedRect(tile, tile.width() * 0.26, tile.width() * 0.26);
    return shape;
}

// Both the stored tile's resolution and the scale in drawAvatar come from this value, so at full
// attention the stored pixels are shown at about their own size.
constexpr double largestAttentionScale = 1.12;

double attentionScale(double attention)
{
    return 1 + (largestAttentionScale - 1) * attention;
}

QColor glowColor(double attention)
{
    QColor glow = DS::green();
    glow.setAlphaF(0.65 * attention);
    return glow;
}

double glowRadius(double attention)
{
    return 4 * attention;
}

// The initial's size at the tile's `scale`, in steps of a quarter of a device pixel from its size at rest:
// a letter laid out at its own size stays sharp, and a few sizes serve a whole pulse.
double initialSize(double size, double scale, double ratio)
{
    const double rest = size * 0.48;
    return rest + std::round(rest * (scale - 1) * ratio * 4) / (ratio * 4);
}

// The tile of `size` without its initial, centred on the painter's origin.
void drawTileBody(QPainter &painter, double size)
{
    const QRectF tile(-size / 2, -size / 2, size, size);
    const double corner = size * 0.26;
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, DS::avatarTop());
    gradient.setColorAt(1, DS::avatarBottom());
    painter.fillPath(tileShape(tile), gradient);
    painter.setPen(QPen(DS::greenBorder(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), corner - 0.5, corner - 0.5);
}

// The tile's body drawn once at its largest pulse size: a pulsing tile is this image scaled down, which
// costs less than filling its gradient afresh at every frame.
const QPixmap &pulsingTileBody(double size, double ratio)
{
    static QCache<QString, QPixmap> bodies(4);
    const QString key = QStringLiteral("%1/%2").arg(size).arg(ratio);
    if (const QPixmap *body = bodies.object(key))
        return *body;
    const int pixels = static_cast<int>(std::ceil(size * largestAttentionScale * ratio));
    auto *body = new QPixmap(pixels, pixels);
    body->fill(Qt::transparent);
    {
        QPainter painter(body);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(pixels / 2.0, pixels / 2.0);
        painter.scale(largestAttentionScale * ratio, largestAttentionScale * ratio);
        drawTileBody(painter, size);
    }
    bodies.insert(key, body);
    return *body;
}

double deviceRatio(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

void drawAvatar(QPainter &painter, const QRectF &rect, const QString &handle, double attention)
{
    const double size = rect.width();
    const double ratio = deviceRatio(painter);
    const double scale = attentionScale(attention);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    if (attention <= 0) {
        drawTileBody(painter, size);
    } else {
        painter.save();
        painter.scale(scale, scale);
        drawShadow(painter, tileShape(QRectF(-size / 2, -size / 2, size, size)), glowColor(attention),
                   glowRadius(attention), {});
        const QPixmap &body = pulsingTileBody(size, ratio);
        const double drawn = body.width() / (largestAttentionScale * ratio);
        // The image's own edges are antialiased already; antialiasing them again only splits the work.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(-drawn / 2, -drawn / 2, drawn, drawn), body, QRectF(body.rect()));
        painter.restore();
    }
    // The initial is laid out at its own size, not scaled: glyphs scaled from another size blur.
    painter.setPen(DS::green());
    drawCentred(painter, QRectF(-size * scale / 2, -size * scale / 2, size * scale, size * scale),
                NotchText::avatarInitial(handle), initialSize(size, scale, ratio));
    painter.restore();
}

double avatarReach(double size, double attention, double ratio)
{
    // Antialiasing spills a device pixel; the glow's three box blurs spread three boxes beyond that.
    double spill = 1 / ratio;
    if (attention > 0 && glowColor(attention).alpha() > 0)
        spill += 3 * blurBox(glowRadius(attention), ratio) / ratio;
    // The scaled glow is drawn with one device pixel of filtering around it.
    return (size / 2 + spill) * attentionScale(attention) - size / 2 + 1 / ratio;
}

} // namespace NotchPaint
