/*
 * Runs one window over a chat model filled with sample data. The constructor builds model, window
 * and view and starts a timer that re-arms itself each day; open() shows that same window every
 * time. Its frame is restored at construction and saved on close.
 */
#include "windows/Native/NativePreviewWindowController.h"

#include "app/Log.h"
#include "common/Scheduler.h"
#include "platform/ActivationPolicy.h"
#include "state/Format.h"
#include "ui/WindowKeys.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativePreviewMainView.h"
#include "windows/Native/NativeSampleData.h"
#include "windows/Native/NativeSplitView.h"
#include "windows/WindowFrame.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QWidget>

// Keeps its frame for the next launch; closing it changes nothing else.
class NativePreviewWindowController::Window final : public QWidget {
protected:
    // Saves first, while the window is still open with its final frame, then lets the close
    // proceed.
    void closeEvent(QCloseEvent *event) override
    {
        WindowFrame::save(*this, QLatin1String(frameAutosaveName));
        QWidget::closeEvent(event);
    }
};

// The view refers to the model, so the model must be made first and outlive the window, which owns
// the view once the layout takes it.
NativePreviewWindowController::NativePreviewWindowController()
    : m_model([] {
        const NativeSampleData::SampleState &sample = NativeSampleData::state();
        return std::make_unique<NativeChatModel>(sample.selfInfo, sample.contacts, sample.messages, sample.pending);
    }())
    , m_window(std::make_unique<Window>())
    , m_mainView(new NativePreviewMainView(*m_model))
{
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainView);
    m_window->setWindowTitle(QStringLiteral("Quillmote — Native Preview"));
    m_window->resize(1000, 660);
    m_window->setMinimumSize(860, 520);
    WindowFrame::restore(*m_window, QLatin1String(frameAutosaveName));
    WindowFrame::centre(*m_window);
    WindowKeys::install(*m_window, [this] { return m_mainView->splitView()->clearSearch(); });
    followTheDate();
}

NativePreviewWindowController::~NativePreviewWindowController() = default;

// Each run schedules the next with a newly computed delay, so errors don't add up. Started at
// 23:59:30 it waits 30 + 1 seconds and announces at 00:00:01.
void NativePreviewWindowController::followTheDate()
{
    // A second into the new day, so that every clock reading in the views has crossed midnight.
    constexpr Scheduler::Duration margin{1000};
    Scheduler::main().schedule(
        Format::Calendar().untilNextDay() + margin,
        [this] {
            m_model->announceNewDay();
            followTheDate();
        },
        this);
}

QWidget *NativePreviewWindowController::window() const
{
    return m_window.get();
}

void NativePreviewWindowController::open()
{
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    m_window->show();
    // Showing a window that is already visible does not bring it forward; these two calls do.
    m_window->raise();
    m_window->activateWindow();
    Log::nativePreview().info(QStringLiteral("native-preview: window opened with sample data"));
}
