#pragma once

#include <QScrollArea>

// The settings pane of permissions: per-friend Focus breakthrough and the owner check.
class PrivacyPane final : public QScrollArea {
    Q_OBJECT
public:
    explicit PrivacyPane(QWidget *parent = nullptr);
};
