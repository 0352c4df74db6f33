#pragma once

#include "platform/OwnerAuthority.h"

#include <QDBusConnection>

// polkit's CheckAuthorization on the system bus for this process, with user interaction allowed and no
// details (polkit refuses details from unprivileged callers). The bus is the system bus unless a test
// hands in another; DBUS_SYSTEM_BUS_ADDRESS moves the system bus itself.
class PolkitAuthority final : public OwnerAuthority {
public:
    explicit PolkitAuthority(QDBusConnection bus = QDBusConnection::systemBus());

    QCoro::Task<OwnerCheck> check(QString actionId) override;

private:
    QDBusConnection m_bus;
};
