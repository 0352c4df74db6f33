#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The application's presence on the session bus: it owns "com.quillmote.Notifier" and serves
// org.freedesktop.Application at /com/quillmote/Notifier, so links and launcher clicks reach the one
// running instance.
class ApplicationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr const char *serviceName = "com.quillmote.Notifier";
    static constexpr const char *objectPath = "/com/quillmote/Notifier";

    enum class Claim {
        primary,    // this process owns the name and serves the interface
        forwarded,  // another instance runs and took the request
        noBus,      // no session bus: this process runs alone
        unanswered, // another instance owns the name but did not take the request
        absent,     // no instance runs (handOver only)
    };

    explicit ApplicationService(QObject *parent = nullptr);

    // Owns the name, or hands `urls` (Open) and `action` (ActivateAction), or else a plain activation
    // (Activate), to the instance that does.
    Claim claim(const QStringList &urls, const QString &action = {});
    // Hands the request to the instance that owns the name, as claim() does, but never owns it: for a
    // process that cannot run the application itself.
    static Claim handOver(const QStringList &urls, const QString &action);

    std::function<void(const QStringList &)> onOpen;
    std::function<void()> onActivate;
    std::function<void(const QString &)> onAction;

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);
};
