/*
 * Keeps the conversation window and switches the application between regular and accessory as
 * windows open and close. open() makes it regular, starts the client, applies the requested
 * selection and brings the window forward. On closing, the nested window saves its frame and tells
 * its owner, which queues a look at the other top-level windows and goes back to accessory when
 * none that counts is visible.
 */
#include "windows/MainWindowController.h"

#include "app/Log.h"
#include "platform/ActivationPolicy.h"
#include "state/AppState.h"
#include "ui/WindowKeys.h"
#include "windows/Native/NativeMainView.h"
#include "windows/Native/NativeSplitView.h"
#include "windows/WindowFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QWidget>

class MainWindowController::Window final : public QWidget {
public:
    explicit Window(MainWindowController &owner)
        : m_owner(owner)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        WindowFrame::save(*this, QLatin1String(frameAutosaveName));
        QWidget::closeEvent(event);
        m_owner.windowWillClose();
    }

private:
    MainWindowController &m_owner;
};

MainWindowController::MainWindowController()
    : m_window(std::make_unique<Window>(*this))
    , m_mainView(new NativeMainView(AppState::shared()))
{
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The view is created without a parent; adding it to the window's layout makes it the window's
    // child, so the window deletes it and m_mainView does not own it.
    layout->addWidget(m_mainView);
    m_window->setWindowTitle(QStringLiteral("Quillmote"));
    m_window->resize(980, 640);
    m_window->setMinimumSize(820, 480);
    WindowFrame::restore(*m_window, QLatin1String(frameAutosaveName));
    WindowFrame::centre(*m_window);
    WindowKeys::install(*m_window, [this] { return m_mainView->splitView()->clearSearch(); });
}

MainWindowController::~MainWindowController() = default;

QWidget *MainWindowController::window() const
{
    return m_window.get();
}

void MainWindowController::open(const std::optional<QString> &focusPeer)
{
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    AppState::shared().client().start();
    if (focusPeer)
        AppState::shared().setSelection(DetailSelection::conversation(*focusPeer));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    Log::mainwindow().info(QStringLiteral("open: window foregrounded") +
                           (focusPeer ? QStringLiteral(", focus deep-link") : QString()));
}

bool MainWindowController::isPanel(const QWidget &window)
{
    switch (window.windowType()) {
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
        return true;
    default:
        // windowType() leaves out the hint flags, so a plain Qt::Window with a bypass hint ends up
        // here and still counts as a panel.
        return window.windowFlags().testAnyFlags(Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint);
    }
}

void MainWindowController::windowWillClose()
{
    // Queued because closeEvent() is still running: the window is hidden after that returns, and
    // the check runs later from the event loop.
    QMetaObject::invokeMethod(this, &MainWindowController::returnToAccessoryUnlessAWindowShows, Qt::QueuedConnection);
}

void MainWindowController::returnToAccessoryUnlessAWindowShows()
{
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != m_window.get() && other->isVisible() && !isPanel(*other))
            return;
    }
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);
    Log::mainwindow().info(QStringLiteral("close: returned to menu-bar accessory"));
}
