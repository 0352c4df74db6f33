/*
 * Measures and paints coloured runs as one line in a single font. Width and cutting are worked out
 * on the joined text, and the cut is then mapped back onto the runs so that they keep their
 * colours.
 */
#include "ui/StyledText.h"

#include "app/DesignSystem.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Styled {

QString plainText(const StyledText &text)
{
    QString plain;
    for (const StyledRun &run : text)
        plain += run.text;
    return plain;
}

double width(const StyledText &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(plainText(text));
}

void draw(QPainter &painter, const QPointF &topLeft, const StyledText &text, const QFont &font, double maxWidth)
{
    const QFontMetricsF metrics(font);
    StyledText runs = text;
    // A negative maxWidth means no limit.
    if (maxWidth >= 0 && metrics.horizontalAdvance(plainText(text)) > maxWidth) {
        // Keep the colours of the runs that stay, cutting the text as a whole at its tail.
        const QString elided = metrics.elidedText(plainText(text), Qt::ElideRight, maxWidth);
        qsizetype left = elided.size() - 1; // without the ellipsis
        StyledText cut;
        // With runs "Hello " and "world" cut to "Hello w…", left starts at 7: the first run stays
        // whole and leaves 1, the second keeps "w".
        for (const StyledRun &run : text) {
            if (left <= 0)
                break;
            cut.append({run.text.left(left), run.color});
            left -= run.text.size();
        }
        // When only the ellipsis fits, no run is left to carry it, so an empty one is added.
        if (cut.isEmpty())
            cut.append({QString(), DS::fg()});
        cut.last().text += elided.right(1);
        runs = cut;
    }
    painter.save();
    painter.setFont(font);
    double x = topLeft.x();
    // drawText() takes the baseline, not the top edge.
    const double baseline = topLeft.y() + metrics.ascent();
    for (const StyledRun &run : runs) {
        painter.setPen(run.color);
        painter.drawText(QPointF(x, baseline), run.text);
        x += metrics.horizontalAdvance(run.text);
    }
    painter.restore();
}

} // namespace Styled
