#pragma once

#include "platform/ReducedMotion.h"

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// The desktop's reduce-motion choice: GNOME's enable-animations through the settings portal (read once
// without blocking, then followed through the portal's change signal), or KDE's AnimationDurationFactor 0
// in kdeglobals (read from the file at every use).
class DesktopReducedMotion final : public QObject, public ReducedMotion {
    Q_OBJECT
public:
    explicit DesktopReducedMotion(QObject *parent = nullptr);
    bool isEnabled() const override;

    // KDE's answer from the kdeglobals cascade ($XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS); false when unset.
    static bool kdeReducesMotion();
    // The value of [KDE] AnimationDurationFactor in one kdeglobals text, when present.
    static std::optional<double> animationDurationFactor(const QString &kdeglobals);

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setGnomeAnimations(const QVariant &value);
    std::optional<bool> m_gnomeAnimations;
};
