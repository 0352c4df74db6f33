#pragma once

#include <QObject>
#include <QSize>

#include <memory>

class QWidget;

// Builds the settings window once and shows it on demand; closing the window only hides it.
class PreferencesWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize contentSize{500, 430};
    // The window's frame is kept under "<frameName>/geometry" in the user defaults.
    static constexpr const char *frameName = "QuillmotePreferencesWindow";

    explicit PreferencesWindowController(QObject *parent = nullptr);
    ~PreferencesWindowController() override;

    // Not shown until showWindow().
    QWidget *window() const { return m_window.get(); }
    // Shows the window and brings it to the front with keyboard focus.
    void showWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveFrame();

    std::unique_ptr<QWidget> m_window;
};
