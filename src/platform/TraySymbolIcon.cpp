/*
 * Draws SVG symbols in a single colour and hands them out as icons. The make() and themed()
 * functions go through one process-wide table, so equal requests share an icon, its engine and the
 * engine's finished drawings. When Qt asks an engine for pixels, the engine picks a colour from
 * the mode, looks for a kept drawing and otherwise renders the SVG and recolours it. The theme
 * name travels beside the pixels and does not affect them.
 */
#include "platform/TraySymbolIcon.h"

#include "platform/ApplicationIcon.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <memory>
#include <optional>

namespace TraySymbolIcon {

namespace {

class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString path, std::optional<QColor> colour, QString themeName = {})
        : m_path(std::move(path))
        , m_colour(colour)
        , m_themeName(std::move(themeName))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Renders at the device's resolution: a 22x22 rectangle at ratio 2 gives a 44x44 image
        // marked with ratio 2, which fills the rectangle without being scaled up.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, render(rect.size() * ratio, ratio, mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A scale of 0 or less would be no valid pixel ratio, so it counts as 1.
        return QPixmap::fromImage(render(size, scale > 0 ? scale : 1.0, mode));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)};
    }

    // The copy gets only the description; its SVG renderer and drawings start empty and are made
    // again when needed.
    QIconEngine *clone() const override { return new SymbolEngine(m_path, m_colour, m_themeName); }
    QString key() const override { return QStringLiteral("TraySymbolIcon"); }
    QString iconName() override { return m_themeName; }

private:
    // A fixed colour wins over the mode, so such a symbol looks the same when disabled or
    // selected. Otherwise the palette is read on each call, which lets a changed palette take
    // effect at the next drawing.
    QColor tint(QIcon::Mode mode) const
    {
        if (m_colour)
            return *m_colour;
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    struct Rendering {
        QSize devicePixels;
        qreal ratio;
        QRgb tint;
        bool operator==(const Rendering &) const = default;
        friend size_t qHash(const Rendering &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.devicePixels.width(), key.devicePixels.height(), key.ratio, key.tint);
        }
    };

    // Each size, ratio and colour is drawn once; the menus ask again on every show and export.
    QImage render(const QSize &devicePixels, qreal ratio, QIcon::Mode mode)
    {
        // The key holds the resolved colour, not the mode: Normal and Active share one drawing,
        // and a new palette colour misses the old entries by itself.
        const Rendering key{devicePixels, ratio, tint(mode).rgba()};
        if (const auto kept = m_renderings.constFind(key); kept != m_renderings.cend())
            return *kept;
        QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The SVG is loaded at the first drawing, so an icon that is never shown costs no parsing.
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(m_path);
        QPainter painter(&image);
        m_renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        // SourceIn keeps the alpha already drawn and replaces the colour: a half-covered edge
        // pixel becomes the tint at half strength, and empty pixels stay empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), QColor::fromRgba(key.tint));
        painter.end();
        // Set only after painting, so that the painter above worked in plain device pixels; set
        // earlier, it would scale the coordinates by the ratio.
        image.setDevicePixelRatio(ratio);
        m_renderings.insert(key, image);
        return image;
    }

    QString m_path;
    std::optional<QColor> m_colour;
    QString m_themeName;
    std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<Rendering, QImage> m_renderings;
};

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// One icon, and so one engine with its drawings, per symbol, colour and theme name.
QIcon shared(const QString &name, std::optional<QColor> colour, const QString &themeName = {})
{
    static QHash<QString, QIcon> icons;
    // For example, "bell" gives "bell@", and in opaque red "bell##ffff0000@". The alpha is part of
    // the key, so two strengths of one colour stay apart.
    const QString key = (colour ? name + u'#' + colour->name(QColor::HexArgb) : name) + u'@' + themeName;
    if (const auto kept = icons.constFind(key); kept != icons.cend())
        return *kept;
    // The QIcon owns the engine; the copies returned share it.
    return *icons.insert(key, QIcon(new SymbolEngine(resourcePath(name), colour, themeName)));
}

} // namespace

QIcon make(const QString &name)
{
    return shared(name, std::nullopt);
}

QIcon make(const QString &name, const QColor &colour)
{
    return shared(name, colour);
}

QIcon themed(const QString &themeName, const QString &name)
{
    const bool installed =
        !ApplicationIcon::installedInHicolor(themeName, {QStringLiteral("symbolic"), QStringLiteral("scalable")})
             .isEmpty();
    // Without the installed file the theme name is empty, which gives the very icon make(name)
    // returns. The check runs at each call, so a file installed later leads to a separate, named
    // icon.
    return shared(name, std::nullopt, installed ? themeName : QString());
}

} // namespace TraySymbolIcon
