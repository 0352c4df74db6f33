#pragma once

#include <QLabel>
#include <QString>

#include <array>

// A word-wrapping plain-text label that remembers its heights for the last few widths. A layout asks a
// wrapping label for its height at the same widths many times while a window opens, and QLabel lays the
// whole text out (shaping it anew) for every question. The heights are forgotten when the text, the font,
// the style or the contents margins change; margin and indent are meant to stay as made.
class WrappingLabel final : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Height {
        int width = -1;
        int height = 0;
    };

    void forget() const;

    mutable QString m_measuredText;
    mutable std::array<Height, 4> m_heights;
    mutable std::size_t m_next = 0;
};
