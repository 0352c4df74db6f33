/*
 * Answers whether motion should be reduced, from a cached GNOME switch and from KDE's
 * configuration files. The constructor subscribes to the portal's change signal and then sends an
 * asynchronous read; both lead to setGnomeAnimations(), which fills the cache. isEnabled() says
 * yes on a cached false and otherwise reads the files afresh. Until the portal answers, or without
 * a session bus, the files alone decide.
 */
#include "platform/DesktopReducedMotion.h"

#include "platform/ConfigFolders.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");

// The portal's Read answers a variant that may hold the value inside one more variant.
QVariant unwrap(QVariant value)
{
    // Peels off one layer per turn, so a bare value passes through unchanged and a doubly wrapped
    // one ends at its core.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QStringList kdeglobalsCascade()
{
    QStringList files;
    for (const QString &folder : ConfigFolders::all())
        files << folder + QStringLiteral("/kdeglobals");
    return files;
}

} // namespace

DesktopReducedMotion::DesktopReducedMotion(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument type must be known by name before QtDBus can match the signal to it.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the read is sent, so a change between the two is not missed.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << gnomeGroup << gnomeKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        QDBusPendingReply<QDBusVariant> reply = *call;
        // A change signal that came first is newer than this answer.
        if (!reply.isError() && !m_gnomeAnimations)
            setGnomeAnimations(reply.value().variant());
        call->deleteLater();
    });
}

bool DesktopReducedMotion::isEnabled() const
{
    // An empty optional does not equal false, so an unknown GNOME setting goes on to KDE's answer,
    // just as an enabled one does.
    if (m_gnomeAnimations == false)
        return true;
    return kdeReducesMotion();
}

bool DesktopReducedMotion::kdeReducesMotion()
{
    for (const QString &path : kdeglobalsCascade()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first file that holds a usable value decides, even against motion reduction: a 1 in
        // the user's file hides a 0 in a system-wide one.
        if (const auto factor = animationDurationFactor(QString::fromUtf8(file.readAll())))
            return *factor == 0.0;
    }
    return false;
}

std::optional<double> DesktopReducedMotion::animationDurationFactor(const QString &kdeglobals)
{
    bool inKdeGroup = false;
    for (const QString &rawLine : kdeglobals.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Needs the exact header, so a nested group such as "[KDE][Other]" ends the section
            // instead of continuing it.
            inKdeGroup = line == u"[KDE]";
            continue;
        }
        if (!inKdeGroup)
            continue;
        // Splits at the first equals sign: "AnimationDurationFactor[$i]=0" gives the key with its
        // flag, which is cut off below, and the value 0.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        QString key = line.left(equals).trimmed();
        // Keys may carry KConfig flags such as "[$i]".
        if (const qsizetype flags = key.indexOf(u'['); flags > 0)
            key = key.left(flags);
        if (key != u"AnimationDurationFactor")
            continue;
        bool ok = false;
        const double value = line.mid(equals + 1).trimmed().toDouble(&ok);
        // Text that is no number counts as absent, and the search goes on with the following
        // lines.
        if (ok)
            return value;
    }
    return std::nullopt;
}

void DesktopReducedMotion::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal reports changes of other settings as well, which are dropped here.
    if (group == gnomeGroup && key == gnomeKey)
        setGnomeAnimations(value.variant());
}

void DesktopReducedMotion::setGnomeAnimations(const QVariant &value)
{
    const QVariant plain = unwrap(value);
    // Anything but a boolean leaves the previous answer standing.
    if (plain.typeId() == QMetaType::Bool)
        m_gnomeAnimations = plain.toBool();
}
