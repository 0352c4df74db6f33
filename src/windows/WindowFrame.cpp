/*
 * Stores a window's geometry as Qt's opaque byte array, one entry per autosave name, so save and
 * restore must be given the same name.
 */
#include "windows/WindowFrame.h"

#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowFrame {

namespace {
QString keyFor(const QString &autosaveName)
{
    return autosaveName + QStringLiteral("/geometry");
}
} // namespace

void centre(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Both this rectangle and move() include the title bar and borders, so the outer frame is
    // centred, not just the content.
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

bool restore(QWidget &window, const QString &autosaveName)
{
    const QByteArray saved = UserDefaults::standard().value(keyFor(autosaveName)).toByteArray();
    // Also false when Qt rejects the stored bytes.
    return !saved.isEmpty() && window.restoreGeometry(saved);
}

void save(const QWidget &window, const QString &autosaveName)
{
    UserDefaults::standard().setValue(keyFor(autosaveName), window.saveGeometry());
}

} // namespace WindowFrame
