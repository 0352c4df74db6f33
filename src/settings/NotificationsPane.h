#pragma once

#include <QScrollArea>

// The settings pane of how messages alert: sound, friend-identity banners, quiet when focused, urgency.
class NotificationsPane final : public QScrollArea {
    Q_OBJECT
public:
    explicit NotificationsPane(QWidget *parent = nullptr);
};
