#include "alerts/NotchTextBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace {

// Lays `text` out at `width`, calling `line` with each line's start and length.
template<typename Visit> void wrap(const QString &text, const QFont &font, double width, Visit line) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
        textLine.setLineWidth(width);
        if (!line(textLine.textStart(), textLine.textLength()))
            break;
    }
    layout.endLayout();
}

} // namespace

NotchTextBlock::NotchTextBlock(const QFont &font, const QColor &color, double lineSpacing, int maxLines,
                               QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_color(color)
    , m_lineSpacing(lineSpacing)
    , m_maxLines(maxLines) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NotchTextBlock::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    m_anchor = m_cursor = -1;
    relayout();
    updateGeometry();
}

void NotchTextBlock::setSelectable(bool selectable) {
    m_selectable = selectable;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

QStringList NotchTextBlock::visibleLines(double width) const {
    QStringList lines;
    if (m_text.isEmpty())
        return lines;
    // Hard line breaks end lines; the layout engine only wraps.
    QString text = m_text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = text.split(u'\n');
    bool more = false;
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            if (lines.size() == m_maxLines) {
                more = true;
                break;
            }
            lines << QString();
            continue;
        }
        wrap(paragraph, m_font, width, [&](int start, int length) {
            if (lines.size() == m_maxLines) {
                more = true;
                return false;
            }
            lines << paragraph.mid(start, length);
            return true;
        });
        if (more)
            break;
    }
    if (more && !lines.isEmpty()) {
        const QFontMetricsF metrics(m_font);
        const QString last = lines.last().trimmed();
        QString cut = metrics.elidedText(last + QStringLiteral("\u2026"), Qt::ElideRight, width);
        // elidedText keeps a text that fits whole; make sure the cut shows.
        if (!cut.endsWith(QStringLiteral("\u2026")))
            cut += QStringLiteral("\u2026");
        lines.last() = cut;
    }
    return lines;
}

QString NotchTextBlock::selectedText() const {
    if (m_anchor < 0 || m_cursor < 0 || m_anchor == m_cursor)
        return {};
    return m_shown.mid(std::min(m_anchor, m_cursor), std::abs(m_cursor - m_anchor));
}

int NotchTextBlock::heightForWidth(int width) const {
    const int lines = static_cast<int>(visibleLines(width).size());
    if (lines == 0)
        return 0;
    const QFontMetricsF metrics(m_font);
    return static_cast<int>(std::ceil(lines * metrics.height() + (lines - 1) * m_lineSpacing));
}

QSize NotchTextBlock::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 372;
    return {width, heightForWidth(width)};
}

QSize NotchTextBlock::minimumSizeHint() const {
    return {0, 0};
}

void NotchTextBlock::relayout() {
    const QStringList lines = visibleLines(width());
    m_shown = lines.join(u'\n');
    m_lineTops.clear();
    const QFontMetricsF metrics(m_font);
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_lineTops << i * (metrics.height() + m_lineSpacing);
    update();
}

int NotchTextBlock::positionAt(const QPointF &point) const {
    const QFontMetricsF metrics(m_font);
    const QStringList lines = m_shown.split(u'\n');
    qsizetype index = 0;
    for (; index + 1 < m_lineTops.size() && point.y() >= m_lineTops.at(index + 1); ++index) {
    }
    int offset = 0;
    for (qsizetype i = 0; i < index; ++i)
        offset += static_cast<int>(lines.at(i).size()) + 1;
    if (index >= lines.size())
        return offset;
    const QString &line = lines.at(index);
    // The nearest character boundary to the pointer on that line.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype best = 0;
    double bestDistance = std::abs(point.x());
    for (qsizetype boundary = finder.toNextBoundary(); boundary >= 0; boundary = finder.toNextBoundary()) {
        const double distance = std::abs(metrics.horizontalAdvance(line.left(boundary)) - point.x());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = boundary;
        }
    }
    return offset + static_cast<int>(best);
}

void NotchTextBlock::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const QStringList lines = m_shown.split(u'\n');
    const int from = std::min(m_anchor, m_cursor);
    const int to = std::max(m_anchor, m_cursor);
    int offset = 0;
    for (qsizetype i = 0; i < lines.size() && i < m_lineTops.size(); ++i) {
        const QString &line = lines.at(i);
        const double top = m_lineTops.at(i);
        const int lineStart = offset;
        const int lineEnd = offset + static_cast<int>(line.size());
        if (from >= 0 && from < to && from < lineEnd && to > lineStart) {
            const int a = std::max(from, lineStart) - lineStart;
            const int b = std::min(to, lineEnd) - lineStart;
            const double x1 = metrics.horizontalAdvance(line.left(a));
            const double x2 = metrics.horizontalAdvance(line.left(b));
            QColor selection = palette().color(QPalette::Highlight);
            selection.setAlphaF(0.45);
            painter.fillRect(QRectF(x1, top, x2 - x1, metrics.height()), selection);
        }
        painter.setPen(m_color);
        painter.drawText(QPointF(0, top + metrics.ascent()), line);
        offset = lineEnd + 1;
    }
}

void NotchTextBlock::mousePressEvent(QMouseEvent *event) {
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_anchor = m_cursor = positionAt(event->position());
    update();
}

void NotchTextBlock::mouseMoveEvent(QMouseEvent *event) {
    if (!m_selectable || m_anchor < 0 || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    m_cursor = positionAt(event->position());
    update();
}

void NotchTextBlock::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_selectable)
        return QWidget::mouseReleaseEvent(event);
    const QString selected = selectedText();
    if (!selected.isEmpty() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selected, QClipboard::Selection);
}

void NotchTextBlock::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!m_selectable)
        return QWidget::mouseDoubleClickEvent(event);
    const int position = positionAt(event->position());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_shown);
    finder.setPosition(position);
    const qsizetype start =
        finder.isAtBoundary() && finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem
            ? position
            : finder.toPreviousBoundary();
    finder.setPosition(position);
    const qsizetype end = finder.toNextBoundary();
    m_anchor = static_cast<int>(std::max<qsizetype>(start, 0));
    m_cursor = static_cast<int>(end < 0 ? m_shown.size() : end);
    update();
}

void NotchTextBlock::keyPressEvent(QKeyEvent *event) {
    if (m_selectable && event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = static_cast<int>(m_shown.size());
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotchTextBlock::resizeEvent(QResizeEvent *event) {
    relayout();
    QWidget::resizeEvent(event);
}
