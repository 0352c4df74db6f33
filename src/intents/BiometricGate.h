#pragma once

#include "platform/OwnerAuthority.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The owner check that sensitive actions pass after their confirmation, while the biometricGate setting
// is on: the desktop's authentication prompt (polkit), showing the action's reason text.
class BiometricGate {
public:
    // A gate without an authority, whose every check fails.
    BiometricGate() = default;
    explicit BiometricGate(std::shared_ptr<OwnerAuthority> authority);

    // True when the action may go ahead. With the setting off: true at once, no prompt and no log line.
    // Otherwise asks the authority and logs the outcome; any failure of the check is false. Never throws.
    QCoro::Task<bool> require(QString action) const;

    // The polkit action whose message is the reason text: com.quillmote.notifier.connect, .approve, .block
    // and .unfriend; none for any other text.
    static std::optional<QString> polkitActionFor(const QString &reason);

private:
    std::shared_ptr<OwnerAuthority> m_authority;
};
