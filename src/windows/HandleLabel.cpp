/*
 * Wraps a handle text in a widget whose size hints, painting and accessible name all come from
 * that text. Measuring and painting both start from the widget's own font, so they agree.
 */
#include "windows/HandleLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

HandleLabel::HandleLabel(const HandleText &text, const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(font);
    // A layout may squeeze the width down to the minimum hint, but the height stays at the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text.plainText());
}

void HandleLabel::setText(const HandleText &text)
{
    m_text = text;
    setAccessibleName(m_text.plainText());
    // A new text can change the width hint, so the layout must ask again; update() repaints even
    // when the size stays the same.
    updateGeometry();
    update();
}

QSize HandleLabel::sizeHint() const
{
    const QFont shown = m_text.font(font());
    return {static_cast<int>(std::ceil(m_text.width(font()))),
            static_cast<int>(std::ceil(QFontMetricsF(shown).height()))};
}

QSize HandleLabel::minimumSizeHint() const
{
    // Room for "@…" at least; the rest is cut.
    const QFontMetricsF metrics(m_text.font(font()));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("@…")))), sizeHint().height()};
}

void HandleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double top = (height() - QFontMetricsF(m_text.font(font())).height()) / 2;
    m_text.draw(painter, QPointF(0, top), font(), palette(), width());
}
