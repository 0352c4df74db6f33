#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class AppState;
class QAbstractButton;
class QLabel;

// Fills the conversation window while the supervision web server does not answer: says so, names the
// command that starts it and the address the window reads, and offers to start it in the background.
// It does not switch itself away: the main view replaces it once the state client reads again.
class ServerOfflineView final : public QWidget {
    Q_OBJECT

public:
    // Not launching, no error: each offline period starts afresh.
    explicit ServerOfflineView(AppState &app, QWidget *parent = nullptr);
    ~ServerOfflineView() override;

    bool isLaunching() const { return m_launching; }
    // The failure text of the last attempt, until the next one starts.
    const std::optional<QString> &launchError() const { return m_launchError; }
    // The explanation as one plain text.
    QString explanation() const;
    QAbstractButton *startButton() const;

private:
    class Explanation;
    class StartButton;
    class CommandBox;

    // The button's action: starts the server through the state client and waits for its answer.
    void launchServer();
    void setLaunching(bool launching);
    void setLaunchError(std::optional<QString> error);

    AppState &m_app;
    bool m_launching = false;
    std::optional<QString> m_launchError;
    Explanation *m_explanation;
    StartButton *m_startButton;
    QLabel *m_errorLabel;
};
