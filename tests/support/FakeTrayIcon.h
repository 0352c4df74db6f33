/*
 * Holds what the tray is given in public fields for a test to read, and lets the test choose the
 * host answer.
 */
#pragma once

#include "platform/TrayIcon.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

// Records what the controller shows in the tray.
class FakeTrayIcon final : public TrayIcon {
public:
    void setIcon(const QIcon &icon) override { icons.append(icon); }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setMenu(QMenu *attached) override { menu = attached; }
    void show() override { shown = true; }
    bool hostAvailable() const override { return host; }

    QList<QIcon> icons;
    QString toolTip;
    // Not owned: the pointer turns null when the menu is destroyed elsewhere.
    QPointer<QMenu> menu;
    bool shown = false;
    bool host = true;
};
