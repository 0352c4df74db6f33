/*
 * Answers repeated height questions from a small ring of results, emptied when text, font, style
 * or contents margins change.
 */
#include "ui/WrappingLabel.h"

#include <QEvent>

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int WrappingLabel::heightForWidth(int width) const
{
    // A new text is noticed here, at the next question, rather than when it is set.
    if (text() != m_measuredText) {
        forget();
        m_measuredText = text();
    }
    for (const Height &known : m_heights) {
        if (known.width == width)
            return known.height;
    }
    const int height = QLabel::heightForWidth(width);
    // Once all four places are taken, the oldest answer gives way.
    m_heights[m_next] = {width, height};
    m_next = (m_next + 1) % m_heights.size();
    return height;
}

void WrappingLabel::forget() const
{
    m_heights.fill({});
    m_next = 0;
}

void WrappingLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forget();
    QLabel::changeEvent(event);
}

bool WrappingLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ContentsRectChange)
        forget();
    return QLabel::event(event);
}
