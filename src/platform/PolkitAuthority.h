#pragma once

#include "platform/OwnerAuthority.h"

// polkit's CheckAuthorization on the system bus for this process, with user interaction allowed and no
// details (polkit refuses details from unprivileged callers). The bus is opened at the first check, so that
// an owner gate that is off never touches it; DBUS_SYSTEM_BUS_ADDRESS moves the system bus.
class PolkitAuthority final : public OwnerAuthority {
public:
    QCoro::Task<OwnerCheck> check(QString actionId) override;
};
