#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The answer of the desktop's owner check for one action.
struct OwnerCheck {
    bool authorized = false;
    // Set when the check could not be made or was broken off (no authority, unknown action, cancelled).
    std::optional<QString> error;
};

// Asks the desktop to confirm that the device owner is present: polkit on Linux.
class OwnerAuthority {
public:
    virtual ~OwnerAuthority() = default;
    // `actionId` names the action whose message the system's prompt shows. Never throws.
    virtual QCoro::Task<OwnerCheck> check(QString actionId) = 0;
};
