/*
 * Draws one right-aligned line of text and shortens its middle to the current width at each paint,
 * so a resize needs no stored text brought up to date.
 */
#include "windows/MiddleElidedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

MiddleElidedText::MiddleElidedText(const QString &text, const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString MiddleElidedText::shownText() const
{
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideMiddle, width());
}

QSize MiddleElidedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up and given one spare pixel, so that at this width rounding does not cause the text
    // to be elided.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize MiddleElidedText::minimumSizeHint() const
{
    // A layout may squeeze the text down to a lone ellipsis.
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("…")))),
            sizeHint().height()};
}

void MiddleElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}
