/*
 * Swaps the window between two stacked pages as the app state announces changes. The split view is
 * built once and kept through offline periods, while the offline view is created and deleted with
 * each one.
 */
#include "windows/Native/NativeMainView.h"

#include "state/AppState.h"
#include "windows/MainWindowView.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeSplitView.h"

#include <QStackedLayout>

NativeMainView::NativeMainView(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_branches(new QStackedLayout(this))
    , m_split(new NativeSplitView(app, NativeChatModel::_empty(), true))
{
    m_branches->addWidget(m_split);
    connect(&m_app, &AppState::changed, this, &NativeMainView::refresh);
    refresh();
}

NativeMainView::~NativeMainView() = default;

void NativeMainView::refresh()
{
    const bool offline = m_app.client().connection() == StateClient::Connection::offline;
    // A non-null `m_offline` doubles as the record that the offline page shows, so repeated
    // announcements change nothing.
    if (offline && !m_offline) {
        m_offline = new ServerOfflineView(m_app);
        m_branches->addWidget(m_offline);
        m_branches->setCurrentWidget(m_offline);
    } else if (!offline && m_offline) {
        m_branches->setCurrentWidget(m_split);
        delete m_offline;
        m_offline = nullptr;
    }
}
