#pragma once

#include "state/AppState.h"
#include "windows/Native/NativeSessionRow.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class NativeChatModel;
class QLineEdit;
class QListView;

// The sidebar column of the conversation and preview windows: a search field ("搜索会话") over a
// selectable list of the own profile entry ("个人中心") and, under "会话", one row per conversation that
// the search finds. Choosing an entry writes the selection that decides the detail column.
//
// Live (`isLive`), it reads and writes the application state; otherwise the preview's chat model. It
// observes both, reads only the one it uses and recomputes everything it shows on each change of it.
// Both must outlive the view.
class NativeSidebarView final : public QWidget {
    Q_OBJECT

public:
    NativeSidebarView(AppState &app, NativeChatModel &model, bool isLive, QWidget *parent = nullptr);
    ~NativeSidebarView() override;

    bool isLive() const { return m_isLive; }

    // What the list shows now: the handle on the profile entry's tile, and the rows of the conversation
    // section in their order.
    const QString &ownHandle() const;
    const QList<NativeSessionRow> &rows() const;

    QListView *list() const { return m_list; }
    QLineEdit *searchField() const { return m_searchField; }
    // Empties the search field and shows every conversation again; false when it was empty.
    bool clearSearch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Everything the view shows, read from one source.
    struct Content {
        QString ownHandle;
        QList<NativeSessionRow> rows;
        std::optional<DetailSelection> selection;
        QString search;
    };
    class ListModel;
    class RowDelegate;

    Content liveSidebar() const;
    Content previewSidebar() const;
    void refresh();
    void showSelection(const std::optional<DetailSelection> &selection);
    // The user chose an entry (or none): write it to the source.
    void choose(const std::optional<DetailSelection> &selection);
    void search(const QString &text);
    // Down in the search field: the keyboard goes on to the entries the search found.
    void enterResults();

    AppState &m_app;
    NativeChatModel &m_model;
    const bool m_isLive;
    QLineEdit *m_searchField;
    QListView *m_list;
    ListModel *m_listModel;
    bool m_showing = false; // while the view applies the source's selection, the list's own changes are not the user's
};
