#include "platform/ApplicationIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QString>

#include <optional>

namespace ApplicationIcon {

namespace {

// Looks the icon up in the icon theme when it is first drawn, not when it is made: the lookup reads the
// icon themes' indexes, which a start that opens no window does not need.
class ThemeLookupOnUse final : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels; QIcon asks for device-independent ones.
        return resolved().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().availableSizes(mode, state);
    }
    QString iconName() override { return resolved().name(); }
    bool isNull() override { return resolved().isNull(); }
    QIconEngine *clone() const override { return new ThemeLookupOnUse(*this); }
    QString key() const override { return QStringLiteral("ApplicationIcon"); }

private:
    const QIcon &resolved()
    {
        if (!m_icon)
            m_icon = QIcon::fromTheme(QLatin1String(themeName), QIcon(QLatin1String(bundledPath)));
        return *m_icon;
    }

    std::optional<QIcon> m_icon;
};

} // namespace

QIcon icon()
{
    return QIcon(new ThemeLookupOnUse);
}

} // namespace ApplicationIcon
