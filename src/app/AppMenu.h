#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;

// The application menu and the edit menu as actions with standard shortcuts, present in every window
// of the application.
class AppMenu : public QObject {
    Q_OBJECT

public:
    struct Commands {
        std::function<void()> openMainWindow;
        std::function<void()> openPreferences;
        std::function<void()> quit;
    };

    explicit AppMenu(Commands commands, QObject *parent = nullptr);
    ~AppMenu() override;

    QMenu *editMenu() const { return m_editMenu; }
    QList<QAction *> actions() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addToWindow(QWidget *window) const;

    QMenu *m_applicationMenu;
    QMenu *m_editMenu;
};
