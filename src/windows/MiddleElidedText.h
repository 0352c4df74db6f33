#pragma once

#include <QString>
#include <QWidget>

// Outside text on one line at the trailing edge, its middle replaced by "…" when it does not fit.
class MiddleElidedText final : public QWidget {
    Q_OBJECT

public:
    MiddleElidedText(const QString &text, const QFont &font, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    // The text as it fits the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
