#pragma once

#include "state/StateModels.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppState;
class NativeChatModel;

// The detail column's view of the user's own account ("个人中心"): handle, key fingerprint, the numbers
// of contacts and of pending connection requests, and those requests. Read-only. Reads the live state
// or the preview's model, as `isLive` picks, and follows every change of either.
class NativeProfileView final : public QWidget {
    Q_OBJECT

public:
    // What the view shows, taken from the source that `isLive` picks.
    struct Shown {
        std::optional<SelfInfo> me; // absent until the server names the account
        qsizetype contactCount = 0;
        QList<PendingConnect> pending;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    NativeProfileView(AppState &app, NativeChatModel &model, bool isLive, QWidget *parent = nullptr);

    const Shown &shown() const { return m_shown; }

private:
    class Section;

    Shown read() const;
    // Rebuilds the content when what it shows has changed, so a selection in it survives the polls.
    void refresh();
    QWidget *placeholder();
    QWidget *profileForm(const SelfInfo &me);

    AppState &m_app;
    NativeChatModel &m_model;
    bool m_isLive;
    Shown m_shown;
    QWidget *m_content = nullptr;
};
