#pragma once

#include <QObject>

#include <memory>

class QWidget;

// Owns the preview window that shows built-in sample conversations; built once and kept.
class NativePreviewWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr const char *frameAutosaveName = "QuillmoteNativePreviewWindow";

    NativePreviewWindowController();
    ~NativePreviewWindowController() override;

    void open();
    QWidget *window() const { return m_window.get(); }

private:
    std::unique_ptr<QWidget> m_window;
};
