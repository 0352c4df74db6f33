/*
 * Gives a window its closing shortcuts, both owned by the window and so gone with it; without an
 * `escapeFirst`, Escape closes at once.
 */
#include "ui/WindowKeys.h"

#include <QShortcut>
#include <QWidget>

void WindowKeys::install(QWidget &window, std::function<bool()> escapeFirst)
{
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    QObject::connect(close, &QShortcut::activated, &window, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, &window, [&window, escapeFirst = std::move(escapeFirst)] {
        if (!escapeFirst || !escapeFirst())
            window.close();
    });
}
