/*
 * Builds two menus that serve as holders of actions, and attaches those actions to the
 * application's windows so that their shortcuts work there. Windows that exist at construction get
 * them at once; later ones when their Show event passes the application-wide event filter. Edit
 * commands are not tied to a widget: they look up the focused one when triggered.
 */
#include "app/AppMenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace {

// Sends an edit command to whatever has the keyboard focus, when it understands it.
void toFocusWidget(const char *slot)
{
    // The slot is looked up by name at run time. Without a focused widget, or with one that lacks
    // the slot, nothing is edited.
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

QAction *addCommand(QMenu *menu, const QString &title, const QKeySequence &keys, std::function<void()> run)
{
    QAction *action = menu->addAction(title);
    action->setShortcut(keys);
    // Such a shortcut fires while a window holding the action is active, which is why each window
    // needs the actions added.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

} // namespace

AppMenu::AppMenu(Commands commands, QObject *parent)
    : QObject(parent)
    , m_applicationMenu(new QMenu(QStringLiteral("Quillmote")))
    , m_editMenu(new QMenu(QStringLiteral("编辑")))
{
    addCommand(m_applicationMenu, QStringLiteral("打开 Quillmote"), QKeySequence(Qt::CTRL | Qt::Key_0),
               std::move(commands.openMainWindow));
    addCommand(m_applicationMenu, QStringLiteral("偏好设置…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
               std::move(commands.openPreferences));
    m_applicationMenu->addSeparator();
    addCommand(m_applicationMenu, QStringLiteral("退出 Quillmote"), QKeySequence(Qt::CTRL | Qt::Key_Q),
               std::move(commands.quit));

    addCommand(m_editMenu, QStringLiteral("剪切"), QKeySequence::Cut, [] { toFocusWidget("cut"); });
    addCommand(m_editMenu, QStringLiteral("拷贝"), QKeySequence::Copy, [] { toFocusWidget("copy"); });
    addCommand(m_editMenu, QStringLiteral("粘贴"), QKeySequence::Paste, [] { toFocusWidget("paste"); });
    addCommand(m_editMenu, QStringLiteral("全选"), QKeySequence::SelectAll, [] { toFocusWidget("selectAll"); });

    for (QWidget *window : QApplication::topLevelWidgets())
        addToWindow(window);
    // Installed on the application, the filter sees the events of its widgets without touching
    // each one.
    qApp->installEventFilter(this);
}

AppMenu::~AppMenu()
{
    // The menus have no parent, so they are deleted here; their actions go with them, and Qt takes
    // those off the windows.
    delete m_applicationMenu;
    delete m_editMenu;
}

QList<QAction *> AppMenu::actions() const
{
    QList<QAction *> all = m_applicationMenu->actions();
    all += m_editMenu->actions();
    // Separators carry no command; seven actions remain.
    all.removeIf([](const QAction *action) { return action->isSeparator(); });
    return all;
}

void AppMenu::addToWindow(QWidget *window) const
{
    // Menus are windows too; their own keys stay theirs.
    if (!window->isWindow() || qobject_cast<QMenu *>(window))
        return;
    // A window shown again already has the actions, so they are not added twice.
    for (QAction *action : actions()) {
        if (!window->actions().contains(action))
            window->addAction(action);
    }
}

bool AppMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow())
            addToWindow(widget);
    }
    // The base class returns false, so the Show event still reaches its widget.
    return QObject::eventFilter(watched, event);
}
