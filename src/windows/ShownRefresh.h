#pragma once

#include <QObject>

#include <functional>

class QWidget;

// A view's refresh for the changes of its source: at once while the view's window is on screen (or
// has never been shown), else once when the view shows again. A closed window's views so do no work
// for the polls that go on behind it.
class ShownRefresh final : public QObject {
    Q_OBJECT

public:
    ShownRefresh(QWidget &view, std::function<void()> refresh);

    bool isPending() const { return m_pending; }

public Q_SLOTS:
    void request();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_view;
    std::function<void()> m_refresh;
    bool m_pending = false;
};
