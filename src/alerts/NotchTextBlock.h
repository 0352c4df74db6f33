#pragma once

#include "ui/SelectableText.h"

#include <QColor>

// The capsule card's wrapped text: limited to a number of lines, the last visible line cut with "…",
// in one colour, filling the card's width.
class NotchTextBlock final : public SelectableText {
    Q_OBJECT
public:
    NotchTextBlock(const QFont &font, const QColor &color, double lineSpacing, int maxLines, QWidget *parent = nullptr);

    // The card's width before it is laid out, so that its first size is the right one.
    static constexpr int defaultWidth = 372;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
