// The floor that the notifier's start-up and idle figures are compared with: the least a Qt tray program
// is, a QApplication with a painted QSystemTrayIcon and a menu of three items, built with the same
// compiler and flags. startup_idle starts it beside the notifier.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(18, 48, 31));
    painter.setPen(QColor(28, 74, 34));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 21, 21), 5.5, 5.5);
    painter.end();

    QMenu menu;
    menu.addAction(QStringLiteral("打开"));
    menu.addAction(QStringLiteral("偏好设置…"));
    QObject::connect(menu.addAction(QStringLiteral("退出")), &QAction::triggered, &app, &QCoreApplication::quit);

    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setContextMenu(&menu);
    tray.show();
    return QApplication::exec();
}
