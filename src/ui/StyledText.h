#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

// One run of a text painted in several colours.
struct StyledRun {
    QString text;
    QColor color;
    friend bool operator==(const StyledRun &, const StyledRun &) = default;
};
using StyledText = QList<StyledRun>;

// Measuring and painting a text of coloured runs on one line.
namespace Styled {

QString plainText(const StyledText &text);
double width(const StyledText &text, const QFont &font);

// Draws the runs on one line whose top-left corner is `topLeft`, optionally elided to `maxWidth`.
void draw(QPainter &painter, const QPointF &topLeft, const StyledText &text, const QFont &font, double maxWidth = -1);

} // namespace Styled
