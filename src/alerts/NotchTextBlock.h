#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

class QTextLayout;

// A wrapped plain text limited to a number of lines, the last visible line cut with "…"; optionally
// selectable with the mouse (and copied with the usual shortcut).
class NotchTextBlock final : public QWidget {
    Q_OBJECT
public:
    NotchTextBlock(const QFont &font, const QColor &color, double lineSpacing, int maxLines,
                   QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }

    // The lines shown at `width`, the last one cut when the text needs more than the maximum.
    QStringList visibleLines(double width) const;
    QString selectedText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    int positionAt(const QPointF &point) const;

    QFont m_font;
    QColor m_color;
    double m_lineSpacing;
    int m_maxLines;
    QString m_text;
    bool m_selectable = false;
    // The shown text: the visible lines joined by "\n".
    QString m_shown;
    QList<double> m_lineTops;
    int m_anchor = -1;
    int m_cursor = -1;
};
