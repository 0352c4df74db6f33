#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>

// Outside text shown as plain text, all of it: wraps at word boundaries (inside a word only when the
// word is wider than the line) and grows in height as needed. Optionally selectable with the mouse;
// the selection is copied with the usual shortcut. Its text colour is the palette's window text.
class SelectableText final : public QWidget {
    Q_OBJECT

public:
    SelectableText(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // The text as shown: every line break is "\n".
    const QString &text() const { return m_text; }
    void setSelectable(bool selectable);
    // Where each line sits across the widget's width; leading by default.
    void setAlignment(Qt::Alignment alignment);
    bool isSelectable() const { return m_selectable; }
    QString selectedText() const;
    void select(int start, int end);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as the widest line unwrapped.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Lays `layout` out at `width` (unbounded when negative); returns its height.
    double layOut(QTextLayout &layout, double width) const;
    void relayout();
    int positionAt(const QPointF &point) const;

    QString m_text;
    QFont m_font;
    bool m_selectable = false;
    QTextLayout m_layout; // laid out at the widget's width
    QSize m_naturalSize;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
    int m_anchor = 0;
    int m_cursor = 0;
};
