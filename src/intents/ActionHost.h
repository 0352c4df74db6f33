#pragma once

#include "intents/Intent.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

// Serves the actions and the entity queries on the session bus, at /com/quillmote/Notifier/Actions under
// the application's name, interface com.quillmote.Notifier.Actions. Every payload is JSON text; failures
// are D-Bus errors whose message is the user text. Calls that wait (a confirmation, the tool) answer later,
// so the main thread stays free meanwhile.
class ActionHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quillmote.Notifier.Actions")

public:
    static constexpr const char *objectPath = "/com/quillmote/Notifier/Actions";
    static constexpr const char *interfaceName = "com.quillmote.Notifier.Actions";
    // The error names: an action's failure, a declined confirmation, a call that names or fills no action.
    static constexpr const char *failedError = "com.quillmote.Notifier.Error.Failed";
    static constexpr const char *cancelledError = "com.quillmote.Notifier.Error.Cancelled";
    static constexpr const char *invalidArgumentsError = "com.quillmote.Notifier.Error.InvalidArguments";

    // Without a confirmer the host asks with its ConfirmationDialog.
    explicit ActionHost(IntentEnvironment environment = {}, QObject *parent = nullptr);

    // Exports the host at objectPath on `bus`; false when the path is taken or the bus is not connected.
    bool registerOn(QDBusConnection bus);

    // Runs the action with values that fit its declaration, with the host's confirmation, owner check and
    // tool, for callers inside the application (the App Shortcuts). Throws what the action throws.
    QCoro::Task<IntentResult> perform(const ActionDeclaration &declaration, ParameterValues values) const;

public Q_SLOTS:
    // {"actions": every action's declaration in the registry's order, "entities": how a front names each
    // entity type}.
    QString ListActions();
    // Arrays of {"id", "title"} through the query of "FriendEntity", "FriendRequestEntity" or
    // "InboxMessageEntity" (which cannot be searched).
    QString Suggest(const QString &entityType);
    QString Search(const QString &entityType, const QString &text);
    QString Resolve(const QString &entityType, const QStringList &ids);
    // Runs the action `type` with `parameters`, an object of name → value; answers {"dialog", "value"}.
    QString Run(const QString &type, const QString &parameters);

private:
    template<typename Work>
    void answerLater(Work work);

    IntentEnvironment m_environment;
};
