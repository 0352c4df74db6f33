#pragma once

#include <QWidget>

class AppState;
class NativeSplitView;
class QStackedLayout;
class ServerOfflineView;

// The conversation window's content: the offline view while the state client is offline, else the
// sidebar and detail columns over the live state (with empty lists until the first read).
class NativeMainView final : public QWidget {
    Q_OBJECT

public:
    explicit NativeMainView(AppState &app, QWidget *parent = nullptr);
    ~NativeMainView() override;

    NativeSplitView *splitView() const { return m_split; }
    // The offline view while it shows, else none.
    ServerOfflineView *offlineView() const { return m_offline; }

private:
    // Switches between the two branches; an offline period starts with a fresh offline view.
    void refresh();

    AppState &m_app;
    QStackedLayout *m_branches;
    NativeSplitView *m_split;
    ServerOfflineView *m_offline = nullptr;
};
