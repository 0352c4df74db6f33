#pragma once

#include <QAbstractScrollArea>
#include <QHashFunctions>
#include <QList>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A vertical stack in a scroll area whose rows exist as widgets only in and near the viewport: a row
// is made when it comes near, measured at the stack's width, and let go again once it is far away (unless
// it holds the keyboard focus). Rows not measured yet count with the average height of those that were.
// The view keeps its place by the row at its top: when a row above turns out taller or shorter than
// counted, or rows come or go above it, what the user looks at stays where it is.
// For the keyboard the stack is one stop of Tab: it hands the focus to a row in view (the one that had
// it last while that one is still in view, else the lowest), and Up and Down move it from row to row,
// scrolling as far as needed. Main thread only.
class LazyStack final : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Makes the widget of a row; the stack owns it.
    using Factory = std::function<QWidget *(int row)>;
    // Names a row from one setRows to the next: a kind of the caller's and a name unique within it.
    struct Key {
        int kind = 0;
        QString name;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.kind, key.name); }
    };

    explicit LazyStack(QWidget *parent = nullptr);
    ~LazyStack() override;

    void setContentMargins(const QMargins &margins);
    void setSpacing(int spacing);
    void setFactory(Factory factory);

    // Replaces the rows. `keys` name them: a row whose key was there before keeps its widget and its
    // height, except the rows listed in `renewed`, whose content changed: they are made afresh.
    void setRows(const QList<Key> &keys, const QList<int> &renewed = {});
    // Adds rows after the last one; the others keep their widgets, heights and place.
    void appendRows(const QList<Key> &keys);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const Key &key(int row) const { return m_rows[static_cast<std::size_t>(row)].key; }
    // The row's widget, or none while it is far from view.
    QWidget *widget(int row) const { return m_rows[static_cast<std::size_t>(row)].widget; }
    // The rows that have a widget now, top to bottom.
    QList<int> realizedRows() const;

    // The scroll position that puts the row's bottom at the bottom of the viewport; measures the rows
    // that will then be in view first.
    int scrollTargetForBottomOf(int row);
    // Moves the view's place to the end of the rows, so that the next layout makes and measures the last
    // rows, not the first ones: for a stack that will show its end when it comes on screen.
    void placeAtEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Row {
        Key key;
        QWidget *widget = nullptr;
        int height = 0;
        bool measured = false; // `height` is the widget's at m_measuredWidth
    };

    int rowWidth() const;
    int estimate() const;
    // Tops of the rows in content coordinates, from the heights.
    void updateTops();
    int contentHeight() const;
    int rowAtOffset(int offset) const;
    // Makes (if need be) and measures the row; true when its height changed.
    bool measure(int row);
    void release(int row);
    // Measures the rows in and near view, lets go of far ones, places the rest and sets the scroll bar.
    void relayout();
    // Places the rows that have widgets at the current offset and sets the scroll bar to match.
    void placeRows();
    int offset() const;
    void setOffset(int offset);
    void clampOffset();
    bool holdsFocus(const QWidget *widget) const;
    // The row whose widget holds the keyboard focus, or -1.
    int focusedRow() const;
    // The widgets of the row that take the keyboard focus, in their order; makes the row if need be.
    QList<QWidget *> focusStops(int row);
    // Scrolls as little as brings the whole row into view (its top, when it is taller than the view).
    void reveal(int row);
    // Moves the focus to the stop after (`forward`) or before the focused one, across rows.
    void moveFocus(bool forward);
    // Gives the focus to the row that had it, while in view, else to the lowest row in view.
    void focusRowInView();
    void focusStop(int row, QWidget *stop);

    Factory m_factory;
    QMargins m_margins;
    int m_spacing = 0;
    std::vector<Row> m_rows;
    std::vector<int> m_tops;
    QList<int> m_realized; // sorted
    int m_measuredWidth = -1;
    qint64 m_measuredTotal = 0; // of the measured rows
    int m_measuredCount = 0;
    // The view's place: this row's top is `m_anchorDelta` pixels above the viewport's top.
    int m_anchor = 0;
    int m_anchorDelta = 0;
    bool m_relayingOut = false;
    std::optional<Key> m_focusKey; // the row that held the focus last
    QMetaObject::Connection m_focusWatch;
};
