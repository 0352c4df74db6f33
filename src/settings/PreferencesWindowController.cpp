/*
 * Owns one top-level window with a SettingsView filling it, built hidden in the constructor and
 * reused by every showWindow(). The controller filters that window's events and stores its
 * geometry in the user defaults when it moves while visible or is hidden. The next construction
 * reads the geometry back under the same key, only to choose the screen.
 */
#include "settings/PreferencesWindowController.h"

#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
#include "ui/WindowKeys.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString frameKey()
{
    return QLatin1String(PreferencesWindowController::frameName) + QStringLiteral("/geometry");
}

} // namespace

PreferencesWindowController::PreferencesWindowController(QObject *parent)
    : QObject(parent)
    , m_window(std::make_unique<QWidget>())
{
    QWidget &window = *m_window;
    // CustomizeWindowHint drops the default decorations, so just the listed ones remain; without a
    // maximize button the frame agrees with the fixed size.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Quillmote 偏好设置"));
    window.setFixedSize(contentSize);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsView(&window));

    // The saved frame picks the screen; the window then opens centred on it.
    UserDefaults &defaults = UserDefaults::standard();
    // Must come before screen() is asked, since restoring is what puts the window on its former
    // screen.
    if (defaults.contains(frameKey()))
        window.restoreGeometry(defaults.value(frameKey()).toByteArray());
    if (const QScreen *screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        // Overrides the restored position. On a 1920x1080 area at the origin the centre is (959,
        // 539), so the window goes to (709, 324).
        window.move(available.center() - QPoint(contentSize.width() / 2, contentSize.height() / 2));
    }
    window.installEventFilter(this);
    WindowKeys::install(window);
}

// Defined here because the unique_ptr needs the complete QWidget type to delete it, and the header
// only declares the class.
PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Moves of a hidden window are ignored, so placing it before it is shown stores nothing. The event
// is passed on in every case.
bool PreferencesWindowController::eventFilter(QObject *watched, QEvent *event)
{
    const bool moved = event->type() == QEvent::Move && m_window->isVisible();
    if (watched == m_window.get() && (moved || event->type() == QEvent::Hide))
        saveFrame();
    return QObject::eventFilter(watched, event);
}

void PreferencesWindowController::saveFrame()
{
    UserDefaults::standard().setValue(frameKey(), m_window->saveGeometry());
}
