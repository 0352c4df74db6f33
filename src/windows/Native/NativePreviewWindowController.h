#pragma once

#include <QObject>

#include <memory>

class NativeChatModel;
class NativePreviewMainView;
class QWidget;

// Owns the preview window, which shows the conversation window's views over the built-in sample
// conversations; no server is read and no read mark is written. Built once and kept; closing the
// window only hides it.
class NativePreviewWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr const char *frameAutosaveName = "QuillmoteNativePreviewWindow";

    NativePreviewWindowController();
    ~NativePreviewWindowController() override;

    // Makes the application regular and shows the window in front.
    void open();
    QWidget *window() const;
    NativeChatModel &model() const { return *m_model; }
    NativePreviewMainView *mainView() const { return m_mainView; }

private:
    class Window;

    // Arms the job that tells the views when the next day begins.
    void followTheDate();

    std::unique_ptr<NativeChatModel> m_model;
    std::unique_ptr<Window> m_window;
    NativePreviewMainView *m_mainView;
};
