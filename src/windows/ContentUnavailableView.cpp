/*
 * Paints a symbol, a title and a description as one column, centred in the widget. sizeHint() and
 * paintEvent() add up the same sizes and gaps, and painting uses the hint's height to centre the
 * column, so a change to one must be made in the other.
 */
#include "windows/ContentUnavailableView.h"

#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double symbolSize = 44;
constexpr double titleGap = 12;
constexpr double descriptionGap = 6;
constexpr double textWidth = 360;

QFont titleFont()
{
    return Palette::font(Palette::TextStyle::title2, QFont::Bold);
}

QRectF descriptionBounds(const QString &description)
{
    if (description.isEmpty())
        return {};
    // The height of 1000 only gives the wrapped text room to be measured; the result is as tall as
    // the lines need.
    return QFontMetricsF(Palette::font(Palette::TextStyle::body))
        .boundingRect(QRectF(0, 0, textWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, description);
}

} // namespace

ContentUnavailableView::ContentUnavailableView(const QString &title, const QString &symbol, const QString &description,
                                               QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_description(description)
{
    // The texts are painted, not held by child labels, so the accessible name is what carries them
    // to assistive technology.
    setAccessibleName(description.isEmpty() ? title : title + u'\n' + description);
}

QSize ContentUnavailableView::sizeHint() const
{
    // Without a description its gap is dropped too. The sum is rounded up so that a fraction of a
    // pixel does not cut the last line.
    const double height = symbolSize + titleGap + QFontMetricsF(titleFont()).height() +
                          (m_description.isEmpty() ? 0 : descriptionGap + descriptionBounds(m_description).height());
    return {static_cast<int>(textWidth), static_cast<int>(std::ceil(height))};
}

void ContentUnavailableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = Palette::secondary(palette());
    // With a hint of 76 in a widget 200 high, the column starts at 62.
    double top = (height() - sizeHint().height()) / 2.0;
    const QRectF symbolRect((width() - symbolSize) / 2.0, top, symbolSize, symbolSize);
    painter.drawPixmap(symbolRect.topLeft(), Icons::tinted(m_symbol, symbolSize, secondary, devicePixelRatioF()));
    top += symbolSize + titleGap;

    const QFontMetricsF titleMetrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(Palette::primary(palette()));
    painter.drawText(QRectF(0, top, width(), titleMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, width()));
    if (m_description.isEmpty())
        return;
    top += titleMetrics.height() + descriptionGap;
    painter.setFont(Palette::font(Palette::TextStyle::body));
    painter.setPen(secondary);
    // Wrapping at textWidth, whatever the widget's width, gives the same line breaks that
    // descriptionBounds() measured.
    painter.drawText(QRectF((width() - textWidth) / 2.0, top, textWidth, height() - top),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_description);
}
