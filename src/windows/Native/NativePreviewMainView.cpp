/*
 * Wraps one NativeSplitView, built over the preview application state and the caller's chat model,
 * and lets it fill the widget without margins.
 */
#include "windows/Native/NativePreviewMainView.h"

#include "state/AppState.h"
#include "windows/Native/NativeSplitView.h"

#include <QBoxLayout>

NativePreviewMainView::NativePreviewMainView(NativeChatModel &model, QWidget *parent)
    : QWidget(parent)
    , m_split(new NativeSplitView(AppState::_preview(), model, false))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);
}
