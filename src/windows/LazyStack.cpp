/*
 * Shows a long column of rows while keeping widgets just for those near the viewport. Each row has
 * a key, a height and perhaps a widget; updateTops turns heights, measured or guessed, into the
 * positions in m_tops, and relayout makes and measures the rows in range, releases distant ones
 * and lets placeRows set geometry and scroll bar. The scroll position is a row, m_anchor, plus a
 * distance in pixels from its top, so heights learnt further up do not move what is in view. Code
 * that changes heights or rows must run updateTops before positions are read. Arrow keys walk the
 * focus through the rows, and Tab leaves the stack.
 */
#include "windows/LazyStack.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace {

// Rows this far beyond the viewport are made ahead of time, so scrolling finds them ready.
constexpr int preloadPixels = 600;
// Rows this far beyond the viewport keep their widgets, so scrolling back and forth makes none anew.
constexpr int keepPixels = 2400;
// The height counted for a row before any row was measured.
constexpr int defaultEstimate = 56;

} // namespace

LazyStack::LazyStack(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::StrongFocus);
    // Remembers by key which row had the focus last, so focusRowInView finds it again after rows
    // were added or moved. When the focus leaves the stack, the row is -1 and the remembered key
    // stays.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (const int row = focusedRow(); row >= 0)
            m_focusKey = key(row);
    });
}

LazyStack::~LazyStack()
{
    // The focus moves while the rows are deleted, after this part of the stack is gone.
    disconnect(m_focusWatch);
}

void LazyStack::setContentMargins(const QMargins &margins)
{
    m_margins = margins;
    // rowWidth is at least 1, so -1 matches no width and the next relayout treats the heights as
    // out of date.
    m_measuredWidth = -1;
    relayout();
}

void LazyStack::setSpacing(int spacing)
{
    m_spacing = spacing;
    relayout();
}

void LazyStack::setFactory(Factory factory)
{
    // Makes no rows yet: they come with the next relayout, which does nothing while there is no
    // factory.
    m_factory = std::move(factory);
}

QList<int> LazyStack::realizedRows() const
{
    return m_realized;
}

int LazyStack::rowWidth() const
{
    return std::max(1, viewport()->width() - m_margins.left() - m_margins.right());
}

int LazyStack::estimate() const
{
    // The average of the heights measured so far: 40, 60 and 80 give 60 for each row not yet seen.
    return m_measuredCount > 0 ? static_cast<int>(m_measuredTotal / m_measuredCount) : defaultEstimate;
}

// Must follow a change of heights, spacing, margins or row count. With top margin 10, spacing 4, a
// first row of 30 and a second one guessed at 56, the tops are 10, 44 and 104.
void LazyStack::updateTops()
{
    m_tops.resize(m_rows.size());
    const int guess = estimate();
    int top = m_margins.top();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = top;
        // A height from an earlier width still beats the guess, and a measured height of 0 counts
        // as 0.
        top += (m_rows[i].height > 0 || m_rows[i].measured ? m_rows[i].height : guess) + m_spacing;
    }
}

int LazyStack::contentHeight() const
{
    if (m_rows.empty())
        return 0;
    const Row &last = m_rows.back();
    // Built from the last row's top, so no spacing follows it. m_tops must have as many entries as
    // m_rows.
    return m_tops.back() + (last.height > 0 || last.measured ? last.height : estimate()) + m_margins.bottom();
}

int LazyStack::rowAtOffset(int offset) const
{
    if (m_tops.empty())
        return 0;
    // The last row whose top is at or above `offset`; the spacing under a row belongs to it. With
    // tops 10, 44 and 104, offset 50 gives row 1, and offset 5, inside the top margin, gives row
    // 0.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), offset);
    return std::max(0, static_cast<int>(after - m_tops.cbegin()) - 1);
}

int LazyStack::offset() const
{
    if (static_cast<std::size_t>(m_anchor) >= m_tops.size())
        return 0;
    return m_tops[static_cast<std::size_t>(m_anchor)] + m_anchorDelta;
}

// Stores the offset relative to a row: with tops 10, 44 and 104, offset 50 becomes row 1 and a
// distance of 6. It reads m_tops, which must be up to date.
void LazyStack::setOffset(int offset)
{
    m_anchor = rowAtOffset(offset);
    m_anchorDelta = m_rows.empty() ? 0 : offset - m_tops[static_cast<std::size_t>(m_anchor)];
}

void LazyStack::clampOffset()
{
    const int highest = std::max(0, contentHeight() - viewport()->height());
    const int current = offset();
    // An offset within range keeps its anchor row. Choosing a new one on each pass would be
    // needless, and the view holds still by the old one.
    if (current > highest || current < 0)
        setOffset(std::clamp(current, 0, highest));
}

// Makes the row's widget if it has none and takes its height at the current width. Returns true
// when that height differs from the one counted before, which means that m_tops is out of date and
// the caller has to run updateTops.
bool LazyStack::measure(int row)
{
    Row &entry = m_rows[static_cast<std::size_t>(row)];
    if (entry.widget && entry.measured)
        return false;
    if (!entry.widget) {
        entry.widget = m_factory(row);
        // The viewport becomes the parent, which also hides the widget until placeRows shows it in
        // its place.
        entry.widget->setParent(viewport());
        // Style and fonts are applied before the height is asked for; otherwise it could change
        // once the row is shown.
        entry.widget->ensurePolished();
        // Tab passes the stack as one stop; within it the arrow keys go from row to row.
        QList<QWidget *> stops = entry.widget->findChildren<QWidget *>();
        stops.prepend(entry.widget);
        for (QWidget *stop : std::as_const(stops)) {
            if (stop->focusPolicy() & Qt::TabFocus)
                stop->setFocusPolicy(Qt::ClickFocus);
        }
        // m_realized stays in ascending order; focusRowInView relies on that to find the lowest
        // row.
        m_realized.insert(std::lower_bound(m_realized.begin(), m_realized.end(), row), row);
    }
    // A row that comes back is measured again: its content may have changed while it had no widget.
    const int width = rowWidth();
    QWidget &widget = *entry.widget;
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    // Read before the height is overwritten, by the same rule that updateTops uses.
    const int counted = entry.height > 0 || entry.measured ? entry.height : estimate();
    // The old height leaves the average first, or the row would count twice.
    if (entry.measured) {
        m_measuredTotal -= entry.height;
        --m_measuredCount;
    }
    entry.height = height;
    entry.measured = true;
    m_measuredTotal += height;
    ++m_measuredCount;
    return height != counted;
}

// Deletes the widget but keeps the height, so the rows below stay where they are.
void LazyStack::release(int row)
{
    Row &entry = m_rows[static_cast<std::size_t>(row)];
    delete std::exchange(entry.widget, nullptr);
    m_realized.removeOne(row);
}

bool LazyStack::holdsFocus(const QWidget *widget) const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// Replaces the list while keeping the widget, height and place on screen of rows whose key
// remains. `renewed` holds indices into the new list.
void LazyStack::setRows(const QList<Key> &keys, const QList<int> &renewed)
{
    // Taken while m_tops still describes the old rows, for the case that the anchor row is gone.
    const int previousOffset = offset();
    std::vector<Row> previous = std::exchange(m_rows, std::vector<Row>(static_cast<std::size_t>(keys.size())));
    const std::optional<Key> anchorKey =
        previous.empty() ? std::nullopt : std::optional(previous[static_cast<std::size_t>(m_anchor)].key);
    int anchor = -1;
    std::vector<bool> taken(previous.size());

    // Most changes keep the order and add at the end: walk both lists together, look up the rest.
    QHash<Key, std::size_t> previousIndex;
    // From A B C to A C D: A matches in step, C is found by lookup and moves `next` past the end,
    // and D, found nowhere, starts without widget or height. The lookup table is built at the
    // first mismatch, so an unchanged list never needs it.
    std::size_t next = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        Row &row = m_rows[static_cast<std::size_t>(i)];
        row.key = keys[i];
        std::size_t match = next;
        if (match >= previous.size() || previous[match].key != row.key) {
            if (previousIndex.isEmpty()) {
                for (std::size_t p = 0; p < previous.size(); ++p)
                    previousIndex.insert(previous[p].key, p);
            }
            const auto found = previousIndex.constFind(row.key);
            if (found == previousIndex.cend())
                continue;
            match = *found;
        }
        Row &old = previous[match];
        // One widget cannot stand in two places: the second row of a key starts empty and gets its
        // own from the factory.
        if (taken[match]) // by an earlier row of the same key
            continue;
        taken[match] = true;
        // Ownership moves to the new entry. The null left behind makes the clean-up loop below
        // delete just the widgets that nobody took over.
        row.widget = std::exchange(old.widget, nullptr);
        row.height = old.height;
        row.measured = old.measured;
        if (old.key == anchorKey)
            anchor = static_cast<int>(i);
        next = match + 1;
    }
    for (Row &old : previous)
        delete old.widget;

    // Indices and totals belonged to the old list; going through the new one in order also keeps
    // m_realized sorted.
    m_realized.clear();
    m_measuredTotal = 0;
    m_measuredCount = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.widget)
            m_realized.append(static_cast<int>(i));
        if (row.measured) {
            m_measuredTotal += row.height;
            ++m_measuredCount;
        }
    }
    // A changed row is made afresh where it stands; the keyboard focus that it held goes to the new one.
    int refocus = -1;
    for (const int row : renewed) {
        // A row without a widget needs no renewing here, as the factory makes it afresh when it
        // comes into range.
        if (row < 0 || row >= rowCount() || !m_rows[static_cast<std::size_t>(row)].widget)
            continue;
        // Asked before release, since deleting the widget takes the focus away.
        if (holdsFocus(m_rows[static_cast<std::size_t>(row)].widget))
            refocus = row;
        release(row);
        m_rows[static_cast<std::size_t>(row)].measured = false;
        measure(row);
    }

    // Needed before setOffset, which looks the offset up in the new tops.
    updateTops();
    // The distance from the anchor row's top is kept: with three rows added above row 5 the anchor
    // becomes 8 and the view stands still. If that row is gone, the old pixel offset has to do.
    if (anchor >= 0)
        m_anchor = anchor;
    else
        setOffset(previousOffset);
    relayout();
    if (refocus < 0)
        return;
    // After relayout, when the new widget has its place and is shown.
    if (const QList<QWidget *> stops = focusStops(refocus); !stops.isEmpty())
        stops.first()->setFocus(Qt::OtherFocusReason);
}

void LazyStack::appendRows(const QList<Key> &keys)
{
    for (const Key &key : keys)
        m_rows.push_back(Row{key});
    // New rows come after the anchor, so the scroll position stays.
    updateTops();
    relayout();
}

// Returns the scroll value that puts the row's bottom at the lower edge of the viewport, without
// scrolling there. A bottom at 1500 in a viewport of 600 gives 900, clamped to the scroll range;
// an unknown row gives the present offset.
int LazyStack::scrollTargetForBottomOf(int row)
{
    if (row < 0 || row >= rowCount())
        return offset();
    if (m_measuredWidth != rowWidth())
        relayout();
    const int viewportHeight = viewport()->height();
    int covered = 0;
    // Measures upwards from the target until a viewport and the preload distance are covered, so
    // the rows that will be in view there have real heights instead of guesses.
    for (int r = row; r >= 0 && covered < viewportHeight + preloadPixels; --r) {
        measure(r);
        covered += m_rows[static_cast<std::size_t>(r)].height + m_spacing;
    }
    // The heights just measured move the rows and the end: the scroll bar must reach the target.
    updateTops();
    clampOffset();
    placeRows();
    const Row &target = m_rows[static_cast<std::size_t>(row)];
    const int bottom = m_tops[static_cast<std::size_t>(row)] + target.height;
    return std::clamp(bottom - viewportHeight, 0, std::max(0, contentHeight() - viewportHeight));
}

void LazyStack::placeAtEnd()
{
    // Anchors to the top of the last row and leaves the rest to clampOffset, which pulls back
    // until the content ends at the viewport's lower edge. A last row taller than the viewport
    // shows from its top. While the stack is hidden the anchor waits for the layout on showing.
    m_anchor = std::max(0, rowCount() - 1);
    m_anchorDelta = 0;
    relayout();
}

void LazyStack::relayout()
{
    // Off screen the stack has no size of its own yet: rows measured now would be measured again at the
    // width it shows with. Showing lays it out.
    if (m_relayingOut || !m_factory || !isVisible())
        return;
    m_relayingOut = true;
    const int width = rowWidth();
    if (width != m_measuredWidth) {
        // Every height was for another width; what was measured stays the best guess until measured again.
        for (Row &row : m_rows)
            row.measured = false;
        m_measuredTotal = 0;
        m_measuredCount = 0;
        m_measuredWidth = width;
    }
    const int viewportHeight = viewport()->height();
    // Real heights change which rows are in range, so measuring repeats until no height differs;
    // 16 passes bound it. With a viewport of 600 at offset 0, 22 rows guessed at 56 seem to fill
    // the 1200 pixels wanted. If they turn out to be 20 high they cover 440, and the next pass
    // goes on from there.
    for (int pass = 0; pass < 16; ++pass) {
        updateTops();
        clampOffset();
        const int from = offset() - preloadPixels;
        const int to = offset() + viewportHeight + preloadPixels;
        // Below, measure stands first in the "or", so it runs for each row in range even after one
        // has changed.
        bool changed = false;
        for (int row = rowAtOffset(std::max(0, from)); row < rowCount() && m_tops[static_cast<std::size_t>(row)] < to;
             ++row)
            changed = measure(row) || changed;
        if (!changed)
            break;
    }

    const int keepFrom = offset() - keepPixels;
    const int keepTo = offset() + viewportHeight + keepPixels;
    // Goes through a copy, because release takes rows out of m_realized. The row with the focus
    // keeps its widget however far away it is, so the keyboard focus survives scrolling.
    for (const int row : QList<int>(m_realized)) {
        const Row &entry = m_rows[static_cast<std::size_t>(row)];
        const int top = m_tops[static_cast<std::size_t>(row)];
        if ((top + entry.height < keepFrom || top > keepTo) && !holdsFocus(entry.widget))
            release(row);
    }

    placeRows();
    m_relayingOut = false;
}

void LazyStack::placeRows()
{
    // Setting the bar's range and value calls scrollContentsBy, which would move the anchor
    // halfway through. The old flag comes back at the end, as relayout calls this with it already
    // set.
    const QScopedValueRollback placing(m_relayingOut, true);
    const int shownOffset = offset();
    const int width = rowWidth();
    for (const int row : std::as_const(m_realized)) {
        const Row &entry = m_rows[static_cast<std::size_t>(row)];
        entry.widget->setGeometry(m_margins.left(), m_tops[static_cast<std::size_t>(row)] - shownOffset, width,
                                  entry.height);
        // Shown after its geometry is set, so it does not appear at a wrong place first.
        if (entry.widget->isHidden())
            entry.widget->show();
    }

    const int viewportHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // The range comes before the value, which the bar would clamp to the old range.
    bar->setRange(0, std::max(0, contentHeight() - viewportHeight));
    bar->setPageStep(std::max(1, viewportHeight));
    bar->setValue(shownOffset);
}

void LazyStack::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LazyStack::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
}

void LazyStack::scrollContentsBy(int, int)
{
    // The bar is merely being told the offset the stack already has.
    if (m_relayingOut)
        return;
    // The bar's value becomes the new anchor, and relayout places the rows from it; nothing is
    // shifted by the distance scrolled.
    setOffset(verticalScrollBar()->value());
    relayout();
}

int LazyStack::focusedRow() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !viewport()->isAncestorOf(focus))
        return -1;
    for (const int row : m_realized) {
        if (holdsFocus(m_rows[static_cast<std::size_t>(row)].widget))
            return row;
    }
    return -1;
}

// The widgets of a row that can take the focus, the row's own first. It makes the row if needed,
// so the focus can move to rows that were not yet near the viewport.
QList<QWidget *> LazyStack::focusStops(int row)
{
    measure(row);
    QWidget *widget = m_rows[static_cast<std::size_t>(row)].widget;
    QList<QWidget *> stops;
    if (widget->focusPolicy() != Qt::NoFocus)
        stops << widget;
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        // A row just made is still hidden, so visibility is asked relative to the row, not to the
        // screen.
        if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(widget) && child->isEnabled())
            stops << child;
    }
    return stops;
}

void LazyStack::reveal(int row)
{
    // focusStops may have measured the row just before, which leaves the tops out of date.
    updateTops();
    const int top = m_tops[static_cast<std::size_t>(row)];
    const int bottom = top + m_rows[static_cast<std::size_t>(row)].height;
    const int viewportHeight = viewport()->height();
    // Scrolls as little as needed. With a viewport of 400 at offset 100, a row from 450 to 550
    // moves the offset to 150. A row taller than the viewport shows from its top.
    if (top < offset() || bottom - top > viewportHeight)
        setOffset(top);
    else if (bottom > offset() + viewportHeight)
        setOffset(bottom - viewportHeight);
    relayout();
}

void LazyStack::focusStop(int row, QWidget *stop)
{
    // Brings the row into place and shows it before it gets the focus.
    reveal(row);
    stop->setFocus(Qt::OtherFocusReason);
}

void LazyStack::moveFocus(bool forward)
{
    const int current = focusedRow();
    if (current < 0)
        return focusRowInView();
    const QList<QWidget *> here = focusStops(current);
    const qsizetype at = here.indexOf(QApplication::focusWidget());
    const qsizetype next = at + (forward ? 1 : -1);
    // The focused widget may not be among the stops; `at` is then -1, and going forward would
    // wrongly give index 0, so the search goes on in the next row.
    if (at >= 0 && next >= 0 && next < here.size())
        return focusStop(current, here[next]);
    // Passes over rows without a stop. Going up, a row is entered at its last stop, so the way
    // back mirrors the way down.
    for (int row = current + (forward ? 1 : -1); row >= 0 && row < rowCount(); row += forward ? 1 : -1) {
        const QList<QWidget *> stops = focusStops(row);
        if (!stops.isEmpty())
            return focusStop(row, forward ? stops.first() : stops.last());
    }
    reveal(current); // the first or last stop: it stays, and shows whole
}

void LazyStack::focusRowInView()
{
    const int top = offset();
    const int bottom = top + viewport()->height();
    const auto inView = [&](int row) {
        const int rowTop = m_tops[static_cast<std::size_t>(row)];
        return rowTop < bottom && rowTop + m_rows[static_cast<std::size_t>(row)].height > top;
    };
    // First choice is the row that had the focus last, provided that at least part of it is in
    // view; otherwise the focus would make the view jump.
    if (m_focusKey) {
        for (const int row : m_realized) {
            if (m_rows[static_cast<std::size_t>(row)].key != *m_focusKey || !inView(row))
                continue;
            if (const QList<QWidget *> stops = focusStops(row); !stops.isEmpty())
                return focusStop(row, stops.first());
        }
    }
    // The lowest row in view: where a thread opens, its newest.
    for (auto row = m_realized.crbegin(); row != m_realized.crend(); ++row) {
        if (!inView(*row))
            continue;
        if (const QList<QWidget *> stops = focusStops(*row); !stops.isEmpty())
            return focusStop(*row, stops.first());
    }
}

void LazyStack::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Reached with the keyboard, the stack passes the focus on to a row; clicked, it keeps it.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    // Also the reason a plain setFocus() gives, so focus set by code goes on to a row too.
    case Qt::OtherFocusReason:
        focusRowInView();
        break;
    default:
        break;
    }
}

void LazyStack::keyPressEvent(QKeyEvent *event)
{
    // Also the keys that a row's widgets leave unused come here.
    if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        moveFocus(event->key() == Qt::Key_Down);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool LazyStack::focusNextPrevChild(bool next)
{
    // Tab leaves the rows for what comes after (or before) the stack in the window's order: the rows'
    // widgets stand wherever they were made in it.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus)))
        return QAbstractScrollArea::focusNextPrevChild(next);
    // The focus chain is a ring, so the walk ends back at the stack. If nothing on the way can
    // take the focus, the result is false and the focus stays.
    for (QWidget *candidate = next ? nextInFocusChain() : previousInFocusChain(); candidate != this;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        if (isAncestorOf(candidate) || !(candidate->focusPolicy() & Qt::TabFocus) ||
            !candidate->isVisibleTo(window()) || !candidate->isEnabled())
            continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}
