#pragma once

#include <QObject>

class QIcon;
class QMenu;
class QString;

// The application's icon in the desktop's system tray; a left click on it opens its menu.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setIcon(const QIcon &icon) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    // The menu stays owned by the caller.
    virtual void setMenu(QMenu *menu) = 0;
    virtual void show() = 0;
    // Whether a status notifier host or an XEmbed tray runs that can show the icon.
    virtual bool hostAvailable() const = 0;
};
