#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

// Owns the conversation window: built once, shown on request, kept for the life of the process.
class MainWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr const char *frameAutosaveName = "QuillmoteMainWindow";

    MainWindowController();
    ~MainWindowController() override;

    // Makes the application regular, starts the state client, selects `focusPeer` when given and shows
    // the window in front.
    void open(const std::optional<QString> &focusPeer = std::nullopt);
    QWidget *window() const;

private:
    // The window's close check: back to the tray only when no other real window is visible.
    void windowClosed();

    class Window;
    std::unique_ptr<Window> m_window;
};
