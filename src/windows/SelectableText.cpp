/*
 * Keeps the text in two forms with equal positions: m_text with line feeds, for selecting and
 * copying, and m_layout with line separators, for drawing and hit-testing. m_layout is laid out
 * again whenever the width or alignment changes, while heightForWidth measures in a layout of its
 * own. Mouse, keyboard and focus handlers all change the selection through select(), which limits
 * the positions to the text and repaints.
 */
#include "windows/SelectableText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The pair has to be replaced first: "a\r\nb" becomes "a\nb", whereas replacing single returns
// first would turn it into two breaks.
QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// The layout engine breaks lines only at U+2028; one character for one keeps the positions of `text`.
QString forLayout(QString text)
{
    return text.replace(u'\n', QChar::LineSeparator);
}

} // namespace

SelectableText::SelectableText(const QString &text, const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_text(withLineFeeds(text))
    , m_font(font)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes parent layouts ask heightForWidth for the height, which depends on how the text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layout.setText(forLayout(m_text));
    m_layout.setFont(m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);

    // Measured without a width limit, so lines end only at the text's own breaks.
    QTextLayout natural(m_layout.text(), m_font);
    const double height = layOut(natural, -1);
    double width = 0;
    for (int i = 0; i < natural.lineCount(); ++i)
        width = std::max(width, natural.lineAt(i).naturalTextWidth());
    // Rounded up with one pixel to spare: a widest line of 120.4 gives a width of 122.
    m_naturalSize = QSize(static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)));
    relayout();
}

void SelectableText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // Key events arrive only with focus, so the copy shortcut depends on a click being able to
    // give it.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (!selectable)
        select(0, 0);
}

// Changes a copy of the current option, so the wrap mode set in the constructor stays. Alignment
// does not alter the height, and the cached height remains valid.
void SelectableText::setAlignment(Qt::Alignment alignment)
{
    QTextOption option = m_layout.textOption();
    option.setAlignment(alignment);
    m_layout.setTextOption(option);
    relayout();
}

// The anchor lies behind the cursor after a drag to the left: anchor 7 and cursor 3 give the four
// characters from 3.
QString SelectableText::selectedText() const
{
    return m_text.mid(std::min(m_anchor, m_cursor), std::abs(m_cursor - m_anchor));
}

// `start` becomes the anchor and may be greater than `end`. Values outside the text are clamped:
// in a text of 5, select(-2, 9) selects 0 to 5.
void SelectableText::select(int start, int end)
{
    const int length = static_cast<int>(m_text.size());
    m_anchor = std::clamp(start, 0, length);
    m_cursor = std::clamp(end, 0, length);
    update();
}

double SelectableText::layOut(QTextLayout &layout, double width) const
{
    // A width of zero is raised to 1, so a line always has some room.
    const double lineWidth = width < 0 ? std::numeric_limits<int>::max() / 2.0 : std::max(width, 1.0);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// From the natural width upwards nothing wraps and the natural height holds. Below it, the last
// width asked for is cached; text and font never change after construction, so the cache needs no
// clearing.
int SelectableText::heightForWidth(int width) const
{
    if (width >= m_naturalSize.width())
        return m_naturalSize.height();
    if (width != m_cachedWidth) {
        // A separate layout, because m_layout must keep the lines of the widget's real width for
        // painting and hit-testing.
        QTextLayout layout(m_layout.text(), m_font);
        layout.setTextOption(m_layout.textOption());
        m_cachedHeight = static_cast<int>(std::ceil(layOut(layout, width)));
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

QSize SelectableText::sizeHint() const
{
    return m_naturalSize;
}

QSize SelectableText::minimumSizeHint() const
{
    // Lets a parent make the widget narrower than its text, which then wraps.
    return {1, m_naturalSize.height()};
}

void SelectableText::relayout()
{
    layOut(m_layout, width());
    update();
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SelectableText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are read while painting, so new ones need no new layout.
    if (event->type() == QEvent::PaletteChange)
        update();
}

void SelectableText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange range;
        range.start = std::min(m_anchor, m_cursor);
        range.length = std::abs(m_cursor - m_anchor);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    m_layout.draw(&painter, QPointF(0, 0), selections);
}

// Finds the last line whose top is at or above the point. With tops at 0, 16 and 32, y = 20 gives
// the second line; points above or below the text go to the first or last.
int SelectableText::positionAt(const QPointF &point) const
{
    const int count = m_layout.lineCount();
    if (count == 0)
        return 0;
    int index = 0;
    while (index + 1 < count && point.y() >= m_layout.lineAt(index + 1).y())
        ++index;
    return m_layout.lineAt(index).xToCursor(point.x());
}

void SelectableText::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int position = positionAt(event->position());
    // An empty selection at the press drops the old one and sets the anchor for a drag.
    select(position, position);
}

void SelectableText::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no button of its own, so the buttons held down are tested.
    if (!m_selectable || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    select(m_anchor, positionAt(event->position()));
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The word under the pointer.
    const int position = positionAt(event->position());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_text);
    finder.setPosition(position);
    // In "one two", position 5 gives start 4 and end 7. The search moves the finder, so the
    // position is set again before looking for the end.
    const qsizetype start = finder.isAtBoundary() ? position : finder.toPreviousBoundary();
    finder.setPosition(position);
    const qsizetype end = finder.toNextBoundary();
    // A boundary search returns -1 when it finds none; the text's own limits stand in then.
    select(static_cast<int>(std::max<qsizetype>(start, 0)), static_cast<int>(end < 0 ? m_text.size() : end));
}

void SelectableText::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event == QKeySequence::Copy) {
        // With nothing selected the clipboard keeps its content, yet the key still counts as
        // handled.
        if (m_anchor != m_cursor)
            QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (m_selectable && event == QKeySequence::SelectAll)
        return select(0, static_cast<int>(m_text.size()));
    QWidget::keyPressEvent(event);
}

void SelectableText::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Like a label's selection: it goes when another widget takes the keyboard.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        select(m_cursor, m_cursor);
}
