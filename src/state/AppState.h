#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the conversation window's detail column shows: one conversation or the user's own profile.
struct DetailSelection {
    enum class Kind { conversation, profile };
    Kind kind = Kind::profile;
    QString handle; // the peer, for a conversation

    static DetailSelection conversation(const QString &peer) { return {Kind::conversation, peer}; }
    static DetailSelection profile() { return {Kind::profile, {}}; }
    friend bool operator==(const DetailSelection &, const DetailSelection &) = default;
};

// The one observable store behind the conversation window, created on first use.
class AppState : public QObject {
    Q_OBJECT

public:
    static AppState &shared();

    std::optional<DetailSelection> selection() const { return m_selection; }
    // Stores the selection and announces it, also when it equals the current one.
    void setSelection(std::optional<DetailSelection> selection);

Q_SIGNALS:
    void changed();

private:
    AppState() = default;
    std::optional<DetailSelection> m_selection;
};
