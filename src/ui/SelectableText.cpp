/*
 * Lays out a block of plain text, paints it and lets the user select from it, in a widget whose
 * height follows its width. layOut turns the text into lines for three callers with different
 * widths: measureNatural (unbounded, for the size hint), heightForWidth (a width the parent layout
 * asks about) and relayout (the real width, into m_layout). Painting and hit testing then read
 * m_layout. The selection is an anchor and a cursor, both offsets into the shown text, which a
 * line limit can make shorter than the given text. Mouse, key and focus handlers change it through
 * select, which clamps, repaints and notifies.
 */
#include "ui/SelectableText.h"

#include "ui/SelectableTextAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double focusRingWidth = 1.5;

QString withLineFeeds(QString text)
{
    // The pair goes first: the other way round, "a\r\nb" would become "a\n\nb" and gain an empty
    // line.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// The layout engine breaks lines only at U+2028; one character for one keeps the positions of `text`.
QString forLayout(QString text)
{
    return text.replace(u'\n', QChar::LineSeparator);
}

// Keeps the cut mark next to the last word: "one two " becomes "one two…", not "one two …". A line
// of nothing but space ends up empty.
QString withoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The last line of a text that goes on: cut so that "…" fits after it.
QString cutLine(const QString &line, const QFont &font, double width)
{
    const QString ellipsis = QStringLiteral("\u2026");
    // The mark is measured together with the line. If both fit, the line stays whole; if not,
    // characters go from the end until the rest and the mark fit in `width`.
    QString cut = QFontMetricsF(font).elidedText(withoutTrailingSpace(line) + ellipsis, Qt::ElideRight, width);
    // elidedText keeps a text that fits whole; the cut must show either way.
    if (!cut.endsWith(ellipsis))
        cut += ellipsis;
    return cut;
}

} // namespace

SelectableText::SelectableText(const QString &text, const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_text(withLineFeeds(text))
    , m_shown(m_text)
    , m_font(font)
{
    SelectableTextAccessible::install();
    setFont(font);
    // Not Fixed vertically: a fixed policy caps the height at the size hint, the unwrapped text's, and
    // layouts would cut the wrapped text to its first line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Set before the two measuring calls below, since configure copies m_option into each layout.
    m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // This layout is drawn and queried again and again, so it keeps its shaping; the temporary
    // ones elsewhere are read once.
    m_layout.setCacheEnabled(true);
    measureNatural();
    relayout();
}

void SelectableText::setText(const QString &text)
{
    QString normalised = withLineFeeds(text);
    // Compared after normalising, so a text that differs just in its kind of line break leaves the
    // selection and the layout alone.
    if (normalised == m_text)
        return;
    m_text = std::move(normalised);
    // Offsets into the old text mean nothing in the new one. They are reset before relayout, which
    // would otherwise clamp them and keep a stray selection.
    m_anchor = m_cursor = 0;
    measureNatural();
    relayout();
    updateGeometry();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void SelectableText::setLineLimit(int lines)
{
    m_lineLimit = std::max(lines, 0);
    // The limit also counts in the natural size: "a\nb\nc" limited to 2 has a hint two lines high.
    measureNatural();
    relayout();
    updateGeometry();
}

void SelectableText::setLineSpacing(double spacing)
{
    m_lineSpacing = spacing;
    measureNatural();
    relayout();
    updateGeometry();
}

void SelectableText::setAlignment(Qt::Alignment alignment)
{
    m_option.setAlignment(alignment);
    // The layout holds a copy of the option, so it has to be laid out again. Line breaks, widths
    // and height stay the same, so the natural size needs no new measuring.
    relayout();
}

void SelectableText::setBlockAlignment(Qt::Alignment alignment)
{
    // Read through blockOffset when painting and hit testing; the lines themselves do not change,
    // so a repaint is enough.
    m_blockAlignment = alignment;
    update();
}

void SelectableText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // Tab reaches it as well as a click: without a mouse it can still be read and copied.
    setFocusPolicy(selectable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    // select does not look at m_selectable, so it can still clear what was selected.
    if (!selectable)
        select(0, 0);
}

void SelectableText::setFocusRingDrawn(bool drawn)
{
    m_drawsFocusRing = drawn;
    update();
}

QString SelectableText::selectedText() const
{
    return m_shown.mid(selectionStart(), selectionEnd() - selectionStart());
}

// Out-of-range ends are clamped. `start` may lie after `end`: select(8, 3) keeps anchor 8 and
// cursor 3, while selectionStart gives 3 and selectionEnd 8, so a drag to the left keeps its
// origin.
void SelectableText::select(int start, int end)
{
    const int length = static_cast<int>(m_shown.size());
    const int anchor = std::clamp(start, 0, length);
    const int cursor = std::clamp(end, 0, length);
    // A drag sends many moves within one character; they end here without a repaint or a signal.
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    update();
    Q_EMIT selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent changed(this, selectionStart(), selectionEnd());
        changed.setCursorPosition(m_cursor);
        QAccessible::updateAccessibility(&changed);
    }
}

void SelectableText::copy() const
{
    if (m_selectable && m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

void SelectableText::selectAll()
{
    if (m_selectable)
        select(0, static_cast<int>(m_shown.size()));
}

void SelectableText::configure(QTextLayout &layout, const QString &text) const
{
    layout.setText(forLayout(text));
    layout.setFont(m_font);
    layout.setTextOption(m_option);
}

// Works in one pass, or in two when the line limit cuts the text. The first pass wraps m_text and
// notices whether a line is left over. The second lays out the kept lines, joined by "\n", with
// the last one cut: "a\nb\nc" limited to 2 becomes "a\nb…". On return `layout` holds the lines of
// the returned text, so offsets into one fit the other.
SelectableText::Lines SelectableText::layOut(QTextLayout &layout, double width) const
{
    // Widths below 1 count as 1, so a widget that has no width yet can still be laid out.
    const double lineWidth = width < 0 ? std::numeric_limits<int>::max() / 2.0 : std::max(width, 1.0);
    const auto place = [&](QTextLayout &into, int limit) {
        double y = 0;
        int count = 0;
        bool more = false;
        into.beginLayout();
        for (QTextLine line = into.createLine(); line.isValid(); line = into.createLine()) {
            // One line past the limit is asked for on purpose: that it is valid is the proof that
            // the text goes on. It gets no width or position, and the second pass replaces it.
            if (limit > 0 && count == limit) {
                more = true;
                break;
            }
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height() + m_lineSpacing;
            ++count;
        }
        into.endLayout();
        // Spacing lies between lines, so the one added after the last is taken off: three lines of
        // 20 with spacing 4 reach y = 72 and give 68.
        return std::pair(count == 0 ? 0.0 : y - m_lineSpacing, more);
    };

    configure(layout, m_text);
    // createLine would make one line even for an empty text. Beginning and ending with none leaves
    // the layout without lines and the height 0.
    if (m_text.isEmpty()) {
        layout.beginLayout();
        layout.endLayout();
        return {m_text, 0};
    }
    const auto [height, more] = place(layout, m_lineLimit);
    if (!more)
        return {m_text, height};
    // Lay out again what is left of the text: the first lines as they wrapped, the last one cut.
    QStringList lines;
    for (int i = 0; i < m_lineLimit; ++i) {
        const QTextLine line = layout.lineAt(i);
        QString piece = m_text.mid(line.textStart(), line.textLength());
        // A line's length includes the break that ends it, and join adds one again; kept, it would
        // make an empty line. Offsets from the layout fit m_text because forLayout swaps one
        // character for one.
        if (piece.endsWith(u'\n'))
            piece.chop(1);
        lines << piece;
    }
    lines.last() = cutLine(lines.last(), m_font, lineWidth);
    const QString shown = lines.join(u'\n');
    configure(layout, shown);
    return {shown, place(layout, 0).first};
}

QStringList SelectableText::visibleLines(int width) const
{
    // Splitting an empty string would give a list of one empty line.
    if (m_text.isEmpty())
        return {};
    QTextLayout layout;
    return layOut(layout, width).shown.split(u'\n');
}

void SelectableText::measureNatural()
{
    QTextLayout natural;
    const double height = layOut(natural, -1).height;
    double width = 0;
    for (int i = 0; i < natural.lineCount(); ++i)
        width = std::max(width, natural.lineAt(i).naturalTextWidth());
    // heightForWidth takes the text as unwrapped from this width on, so rounding must not leave it
    // a fraction too narrow: a widest line of 99.2 gives 100 + 1 = 101.
    m_naturalSize = QSize(static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)));
    // Text, limit and spacing all feed the cached height, and their setters come through here, so
    // no old height outlives a change.
    m_cachedWidth = -1;
}

int SelectableText::heightForWidth(int width) const
{
    // Wide enough for the longest line: nothing wraps, and the answer needs no layout.
    if (width >= m_naturalSize.width())
        return m_naturalSize.height();
    if (width != m_cachedWidth) {
        QTextLayout layout;
        m_cachedHeight = static_cast<int>(std::ceil(layOut(layout, width).height));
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
    // Any width will do: the height follows it.
    return {1, 0};
}

// Brings m_layout, m_shown and m_layoutWidth in line with the widget's present width. It does not
// call updateGeometry, since a resize also comes through here and would ask the parent for another
// layout round; setters that change the size hint call it themselves.
void SelectableText::relayout()
{
    const QString previous = m_shown;
    m_shown = layOut(m_layout, width()).shown;
    m_layoutWidth = 0;
    for (int i = 0; i < m_layout.lineCount(); ++i)
        m_layoutWidth = std::max(m_layoutWidth, m_layout.lineAt(i).naturalTextWidth());
    // A resize alone can move the cut and shorten the shown text. A selection from 10 to 40
    // becomes 10 to 25 when 25 characters are left.
    if (m_shown != previous)
        select(std::min(m_anchor, static_cast<int>(m_shown.size())),
               std::min(m_cursor, static_cast<int>(m_shown.size())));
    update();
}

double SelectableText::blockOffset() const
{
    // Leading and trailing become left or right by the layout direction before the side is tested.
    const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), m_blockAlignment);
    if (!(side & Qt::AlignRight))
        return 0;
    // With a width of 300 and a widest line of 120.4 the block starts at 300 - 121 = 179. Lines
    // wider than the widget start at 0.
    return std::max(0.0, width() - std::ceil(m_layoutWidth));
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SelectableText::changeEvent(QEvent *event)
{
    // The layout carries no colours; paintEvent takes them from the palette, so new ones need a
    // repaint and no relayout.
    QWidget::changeEvent(event);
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
        range.start = selectionStart();
        range.length = selectionEnd() - selectionStart();
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    m_layout.draw(&painter, QPointF(blockOffset(), 0), selections);
    if (m_drawsFocusRing && showsKeyboardFocus()) {
        // In the text's own colour, which shows on whatever ground the text is drawn on.
        QColor ring = palette().color(QPalette::WindowText);
        ring.setAlphaF(0.7f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ring, focusRingWidth));
        const QRectF block(blockOffset(), 0, std::min<double>(std::ceil(m_layoutWidth) + 1, width()), height());
        // A pen is centred on its path. Moving the path in by half its width, 0.75, keeps the
        // whole stroke inside the block and so inside the widget.
        const double inset = focusRingWidth / 2;
        painter.drawRoundedRect(block.adjusted(inset, inset, -inset, -inset), 3, 3);
    }
}

int SelectableText::positionAt(const QPointF &point) const
{
    const int count = m_layout.lineCount();
    if (count == 0)
        return 0;
    // Finds the last line whose top is at or above the point. A point above the text falls to the
    // first line, one below it to the last, and the spacing under a line belongs to that line.
    int index = 0;
    while (index + 1 < count && point.y() >= m_layout.lineAt(index + 1).y())
        ++index;
    return m_layout.lineAt(index).xToCursor(point.x() - blockOffset());
}

QRect SelectableText::characterRect(int position) const
{
    const QTextLine line = m_layout.lineForTextPosition(position);
    if (!line.isValid())
        return {};
    const double left = line.cursorToX(position);
    // The next position lies to the left in right-to-left text, hence the minimum and the absolute
    // value below. At the end of the text the rectangle has no width, just the place of a cursor.
    const double right = position < m_shown.size() ? line.cursorToX(position + 1) : left;
    return QRectF(blockOffset() + std::min(left, right), line.y(), std::abs(right - left), line.height())
        .toAlignedRect();
}

void SelectableText::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Both ends go to the pointer: this clears the old selection and sets the anchor from which
    // mouseMoveEvent extends.
    const int position = positionAt(event->position());
    select(position, position);
}

void SelectableText::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button, so the held ones are tested.
    if (!m_selectable || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    select(m_anchor, positionAt(event->position()));
}

void SelectableText::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // X11's primary selection: what is selected with the mouse can be pasted with the middle button.
    if (m_anchor != m_cursor && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The word under the pointer.
    const int position = positionAt(event->position());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_shown);
    finder.setPosition(position);
    // In "one two", position 4 already starts a word and stays; going back from it would reach the
    // space before. From position 5 the boundary before is 4.
    const qsizetype start = finder.isAtBoundary() && finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem
                                ? position
                                : finder.toPreviousBoundary();
    // Looking back has moved the finder, so it is set to the pointer again.
    finder.setPosition(position);
    // At the end of the text there is no next boundary and the result is -1, which below stands
    // for the text's length.
    const qsizetype end = finder.toNextBoundary();
    select(static_cast<int>(std::max<qsizetype>(start, 0)), static_cast<int>(end < 0 ? m_shown.size() : end));
}

bool SelectableText::event(QEvent *event)
{
    // The keys are this widget's while it has the focus, ahead of any shortcut of the window's menus.
    if (event->type() == QEvent::ShortcutOverride && m_selectable) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt send the key on as an ordinary key press, which
            // keyPressEvent answers.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void SelectableText::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy))
        return copy();
    if (m_selectable && event->matches(QKeySequence::SelectAll))
        return selectAll();
    QWidget::keyPressEvent(event);
}

void SelectableText::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        m_focusRing = false;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // back to what it was
    default:
        // Reached with the keyboard: shown as the focused one, and all of it ready to copy.
        m_focusRing = true;
        selectAll();
    }
    // m_focusRing is settled by now, so a listener that asks showsKeyboardFocus gets the new
    // answer.
    update();
    Q_EMIT keyboardFocusChanged();
}

void SelectableText::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // m_focusRing keeps its value: hasFocus() already hides the ring, and focusInEvent needs the
    // old value when a menu closes or the window becomes active again.
    update();
    Q_EMIT keyboardFocusChanged();
    // Like a label's selection: it goes when another widget takes the keyboard.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        select(m_cursor, m_cursor);
}
