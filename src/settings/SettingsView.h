#pragma once

#include <QWidget>

class QTabWidget;

// The settings window's content: the tabs of the notifications, privacy and About panes.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize tabsSize{500, 396};

    explicit SettingsView(QWidget *parent = nullptr);
    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};
