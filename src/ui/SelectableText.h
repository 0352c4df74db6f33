#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>

// Outside text shown as plain text: wraps at word boundaries (inside a word only when the word is wider
// than the line) and grows in height as needed, or stops at a number of lines with the last one cut
// by "…". Optionally selectable with the mouse and the keyboard; copy() and selectAll() serve the edit
// menu as well as the usual keys. Reached with the keyboard, it selects all of its text and shows a
// focus ring. Its text colour is the palette's window text. Assistive technology reads it as static
// text, with its selection.
class SelectableText : public QWidget {
    Q_OBJECT

public:
    SelectableText(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // The text as given, every line break made "\n".
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // What the widget shows at its width: the text, or its first lines with the last one cut.
    const QString &shownText() const { return m_shown; }
    // The lines shown at `width`, the last one cut when the text needs more than the maximum.
    QStringList visibleLines(int width) const;

    // At most `lines` lines (0: all of them), `spacing` pixels between lines.
    void setLineLimit(int lines);
    void setLineSpacing(double spacing);
    // Where each line sits across the widget's width; leading by default.
    void setAlignment(Qt::Alignment alignment);
    // Where the text as a whole sits when it is narrower than the widget; leading by default. The lines
    // keep the line alignment among themselves.
    void setBlockAlignment(Qt::Alignment alignment);

    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    // Has the focus, which came from the keyboard: the focus ring shows.
    bool showsKeyboardFocus() const { return hasFocus() && m_focusRing; }
    // Drawn by default; a container that draws the ring around itself turns it off here and repaints
    // on keyboardFocusChanged.
    void setFocusRingDrawn(bool drawn);
    // Positions are offsets into the shown text.
    QString selectedText() const;
    void select(int start, int end);
    int selectionStart() const { return std::min(m_anchor, m_cursor); }
    int selectionEnd() const { return std::max(m_anchor, m_cursor); }
    int cursorPosition() const { return m_cursor; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as the widest line unwrapped (within the line limit).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the shown text's character `position` is drawn, and which position a point is nearest to.
    QRect characterRect(int position) const;
    int positionAt(const QPointF &point) const;

public Q_SLOTS:
    // Puts the selection on the clipboard; nothing when there is none or the text is not selectable.
    void copy() const;
    void selectAll();

Q_SIGNALS:
    void selectionChanged();
    void keyboardFocusChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Lines {
        QString shown;
        double height = 0;
    };

    // The shown text and its height at `width` (unbounded when negative), laid out into `layout`.
    Lines layOut(QTextLayout &layout, double width) const;
    void configure(QTextLayout &layout, const QString &text) const;
    void relayout();
    void measureNatural();
    // The text's left edge in the widget.
    double blockOffset() const;

    QString m_text;
    QString m_shown;
    QFont m_font;
    int m_lineLimit = 0;
    double m_lineSpacing = 0;
    Qt::Alignment m_blockAlignment = Qt::AlignLeading;
    bool m_selectable = false;
    QTextOption m_option;
    QTextLayout m_layout;     // the shown text laid out at the widget's width
    double m_layoutWidth = 0; // of the widest line of m_layout
    QSize m_naturalSize;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
    int m_anchor = 0;
    int m_cursor = 0;
    bool m_focusRing = false; // the focus came from the keyboard
    bool m_drawsFocusRing = true;
};
