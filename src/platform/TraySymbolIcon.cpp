#include "platform/TraySymbolIcon.h"

#include <QGuiApplication>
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
    SymbolEngine(QString path, std::optional<QColor> colour) : m_path(std::move(path)), m_colour(colour) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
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
        return QPixmap::fromImage(render(size, scale > 0 ? scale : 1.0, mode));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)};
    }

    QIconEngine *clone() const override { return new SymbolEngine(m_path, m_colour); }
    QString key() const override { return QStringLiteral("TraySymbolIcon"); }

private:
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

    QImage render(const QSize &devicePixels, qreal ratio, QIcon::Mode mode) const
    {
        QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(m_path);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint(mode));
        painter.end();
        image.setDevicePixelRatio(ratio);
        return image;
    }

    QString m_path;
    std::optional<QColor> m_colour;
};

QString resourcePath(const QString &name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }

} // namespace

QIcon make(const QString &name) { return QIcon(new SymbolEngine(resourcePath(name), std::nullopt)); }

QIcon make(const QString &name, const QColor &colour) { return QIcon(new SymbolEngine(resourcePath(name), colour)); }

} // namespace TraySymbolIcon
