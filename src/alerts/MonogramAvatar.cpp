/*
 * Turns a handle into a round monogram picture. pngData() calls image(), which paints a disc on a
 * transparent canvas and puts the result of initials() in its middle in white, using the font that
 * monogramFont() picks. The picture is not cached, so each call draws it again. Failure travels
 * outwards as a null image and then as empty bytes.
 */
#include "alerts/MonogramAvatar.h"

#include "common/Text.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

namespace MonogramAvatar {

namespace {

constexpr qreal fontSize = 0.42 * pixelSize;
// 72 dots per inch, so that one point of a font is one pixel of the canvas.
constexpr int dotsPerMeter = 2835;

// Takes the first of the preferred families that is installed, else the system's fixed font made
// semi-bold. The size is 0.42 * 176 = 73.92 points, which are pixels at the canvas's resolution.
QFont monogramFont()
{
    const QStringList preferred = {QStringLiteral("SF Mono"), QStringLiteral("SFMono-Semibold"),
                                   QStringLiteral("Menlo")};
    for (const QString &family : preferred) {
        if (QFontDatabase::hasFamily(family)) {
            QFont font(family);
            font.setPointSizeF(fontSize);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(fontSize);
    return font;
}

} // namespace

const QColor &brandGreen()
{
    static const QColor green = QColor::fromRgb(40, 200, 64);
    return green;
}

// Splits at separators first: "@dev.bot" loses the @ and gives "DB", while "bot" has one piece and
// gives "BO". A handle of nothing but @ and spaces gives "?".
QString initials(const QString &handle)
{
    const QString trimmed = Text::trimCharacters(handle, QStringLiteral("@ "));
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    static const QRegularExpression separators(QStringLiteral("[.\\-_ ]"));
    const QStringList pieces = trimmed.split(separators, Qt::SkipEmptyParts);
    if (pieces.size() >= 2)
        return (Text::firstGrapheme(pieces.at(0)) + Text::firstGrapheme(pieces.at(1))).toUpper();
    return Text::graphemePrefix(trimmed, 2).toUpper();
}

QImage image(const QString &handle)
{
    QImage canvas(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.setDotsPerMeterX(dotsPerMeter);
    canvas.setDotsPerMeterY(dotsPerMeter);
    canvas.fill(Qt::transparent);

    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brandGreen());
    painter.drawEllipse(QRectF(0, 0, pixelSize, pixelSize));

    const QString letters = initials(handle);
    const QFont font = monogramFont();
    // Measured against the canvas, since font metrics depend on the device's resolution.
    const QSizeF natural = QFontMetricsF(font, &canvas).size(Qt::TextSingleLine, letters);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF((pixelSize - natural.width()) / 2, (pixelSize - natural.height()) / 2, natural.width(),
                            natural.height()),
                     Qt::AlignCenter, letters);
    painter.end();
    return canvas;
}

QByteArray pngData(const QString &handle)
{
    const QImage monogram = image(handle);
    if (monogram.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!monogram.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace MonogramAvatar
