#pragma once

#include "windows/SharedUI.h"

#include <QWidget>

// A widget showing one handle text on one line in a caller's font, cut at its end with "…" when it
// does not fit; for layouts that place a handle beside other widgets.
class HandleLabel final : public QWidget {
    Q_OBJECT

public:
    HandleLabel(const HandleText &text, const QFont &font, QWidget *parent = nullptr);

    const HandleText &text() const { return m_text; }
    void setText(const HandleText &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HandleText m_text;
};
