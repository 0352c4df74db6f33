#pragma once

#include "platform/OwnerAuthority.h"

#include <QString>

class QDBusMessage;

// polkit's CheckAuthorization on the system bus for this process, with user interaction allowed and no
// details (polkit refuses details from unprivileged callers). The bus is opened at the first check, so that
// an owner gate that is off never touches it; DBUS_SYSTEM_BUS_ADDRESS moves the system bus.
class PolkitAuthority final : public OwnerAuthority {
public:
    // `executablePath` is the program whose installed policy a refusal names; empty: the running one.
    explicit PolkitAuthority(QString executablePath = {});

    QCoro::Task<OwnerCheck> check(QString actionId) override;

private:
    // The policy file installed beside the program: its prefix's data folder, else the configured one.
    QString installedPolicy() const;
    QString errorText(const QDBusMessage &reply) const;

    QString m_executablePath;
};
