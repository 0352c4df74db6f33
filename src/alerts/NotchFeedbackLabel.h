#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class NotchAnimation;
class NotchTween;

// The short green feedback text after the card's buttons, faded in and out with the model's animation.
class NotchFeedbackLabel final : public QWidget {
    Q_OBJECT
public:
    explicit NotchFeedbackLabel(QWidget *parent = nullptr);

    // Shows `text`, or fades out the current one when there is none.
    void setFeedback(const std::optional<QString> &text, const NotchAnimation &animation);
    const QString &text() const { return m_text; }
    // The text as drawn at the label's width: whole, or cut at its end with "…".
    QString shownText() const;
    double opacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The label took or gave back its place in the row, or wants another width for a new text.
    void roomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    NotchTween *m_opacity;
};
