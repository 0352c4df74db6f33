#include "windows/MainWindowController.h"

#include "app/Log.h"
#include "platform/ActivationPolicy.h"
#include "state/AppState.h"
#include "windows/WindowFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

class MainWindowController::Window final : public QWidget {
public:
    explicit Window(MainWindowController &owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        WindowFrame::save(*this, QLatin1String(frameAutosaveName));
        QWidget::closeEvent(event);
        m_owner.windowClosed();
    }

private:
    MainWindowController &m_owner;
};

MainWindowController::MainWindowController() : m_window(std::make_unique<Window>(*this))
{
    m_window->setWindowTitle(QStringLiteral("Quillmote"));
    m_window->resize(980, 640);
    m_window->setMinimumSize(820, 480);
    WindowFrame::restore(*m_window, QLatin1String(frameAutosaveName));
    WindowFrame::centre(*m_window);
}

MainWindowController::~MainWindowController() = default;

QWidget *MainWindowController::window() const { return m_window.get(); }

void MainWindowController::open(const std::optional<QString> &focusPeer)
{
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    AppState::shared().client().start();
    if (focusPeer)
        AppState::shared().setSelection(DetailSelection::conversation(*focusPeer));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    Log::mainwindow().info(QStringLiteral("open: window foregrounded")
                           + (focusPeer ? QStringLiteral(", focus deep-link") : QString()));
}

void MainWindowController::windowClosed()
{
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const bool panel = other->windowFlags().testFlag(Qt::Tool) || other->windowType() == Qt::Popup;
        if (other != m_window.get() && other->isVisible() && !panel)
            return;
    }
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);
    Log::mainwindow().info(QStringLiteral("close: returned to menu-bar accessory"));
}
