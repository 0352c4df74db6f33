#pragma once

#include "state/AppState.h"

#include <QWidget>

#include <optional>

class NativeChatModel;
class NativeSidebarView;
class QAbstractButton;
class QHBoxLayout;
class QSplitter;

// The two columns of the conversation and preview windows: the sidebar, and a detail column that
// shows the selected conversation, the own profile or a placeholder, under a toolbar with the
// conversation's title item and a button that opens the profile. Reads and writes the selection of
// the application state when `isLive`, else the route of the preview's model; both must outlive it.
class NativeSplitView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 240;
    static constexpr int sidebarIdealWidth = 280;
    static constexpr int sidebarMaximumWidth = 360;

    NativeSplitView(AppState &app, NativeChatModel &model, bool isLive, QWidget *parent = nullptr);
    ~NativeSplitView() override;

    NativeSidebarView *sidebar() const { return m_sidebar; }
    QSplitter *splitter() const { return m_splitter; }
    // What the detail column shows now: a NativeConversationView, a NativeProfileView or the placeholder.
    QWidget *detail() const { return m_detail; }
    QAbstractButton *profileButton() const { return m_profileButton; }
    // Clears the search while the view shows one; false when there was none to clear.
    bool clearSearch();

private:
    std::optional<DetailSelection> selection() const;
    // Shows what the selection asks for; a view that already shows it stays, with its state.
    void refreshDetail();
    void showDetail(QWidget *detail, QWidget *toolbarItem = nullptr);
    QWidget *detailToolbar();
    void orderTabStops();

    AppState &m_app;
    NativeChatModel &m_model;
    const bool m_isLive;
    QSplitter *m_splitter;
    NativeSidebarView *m_sidebar;
    QWidget *m_detailColumn;
    QHBoxLayout *m_toolbarRow;
    QAbstractButton *m_profileButton = nullptr;
    QWidget *m_detail = nullptr;
    QWidget *m_toolbarItem = nullptr; // the shown conversation's title item, moved into the toolbar
};
