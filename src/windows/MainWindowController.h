#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class NativeMainView;
class QWidget;

// Owns the conversation window: built once, shown on request, kept for the life of the process. Every
// opening makes the application regular and starts (or refreshes) the state client; closing the window
// returns the application to the tray when no other real window is left.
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
    NativeMainView *mainView() const { return m_mainView; }

    // Floating panels, menus and tool tips keep no application regular, nor does a window that the
    // window manager does not manage (such as the XEmbed tray icon's).
    static bool isPanel(const QWidget &window);

private:
    // The window is closing: once it is off screen, back to the tray unless another real window shows.
    void windowWillClose();
    void returnToAccessoryUnlessAWindowShows();

    class Window;
    std::unique_ptr<Window> m_window;
    NativeMainView *m_mainView;
};
