/*
 * Sets up selectable text with a fixed colour, line spacing and line limit, whose height follows
 * from its width.
 */
#include "alerts/NotchTextBlock.h"

NotchTextBlock::NotchTextBlock(const QFont &font, const QColor &color, double lineSpacing, int maxLines,
                               QWidget *parent)
    : SelectableText(QString(), font, parent)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    // A selection tints the text's ground and keeps its colour.
    QColor selection = colours.color(QPalette::Highlight);
    selection.setAlphaF(0.45);
    colours.setColor(QPalette::Highlight, selection);
    colours.setColor(QPalette::HighlightedText, color);
    setPalette(colours);
    setLineSpacing(lineSpacing);
    setLineLimit(maxLines);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Layouts ask for a height by width only when the policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize NotchTextBlock::sizeHint() const
{
    // Before the first layout the width can be 0, so the default width stands in.
    const int width = this->width() > 0 ? this->width() : defaultWidth;
    return {width, heightForWidth(width)};
}

QSize NotchTextBlock::minimumSizeHint() const
{
    // Lets a layout make the block narrower than its hint.
    return {0, 0};
}
