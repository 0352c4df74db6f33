#include "windows/Native/NativePreviewWindowController.h"

#include "app/Log.h"
#include "platform/ActivationPolicy.h"
#include "windows/WindowFrame.h"

#include <QWidget>

NativePreviewWindowController::NativePreviewWindowController() : m_window(std::make_unique<QWidget>())
{
    m_window->setWindowTitle(QStringLiteral("Quillmote — Native Preview"));
    m_window->resize(1000, 660);
    m_window->setMinimumSize(860, 520);
    WindowFrame::restore(*m_window, QLatin1String(frameAutosaveName));
    WindowFrame::centre(*m_window);
}

NativePreviewWindowController::~NativePreviewWindowController() = default;

void NativePreviewWindowController::open()
{
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    Log::nativePreview().info(QStringLiteral("native-preview: window opened with sample data"));
}
