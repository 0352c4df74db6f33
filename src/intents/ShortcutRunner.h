#pragma once

#include "intents/ShortcutPrompter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class ActionHost;

// One answer of Match as the launcher reads it: (id, text, icon name, type, relevance, properties).
struct RemoteMatch {
    QString id;
    QString text;
    QString iconName;
    int type = 0;
    double relevance = 0.0;
    QVariantMap properties;
};
using RemoteMatches = QList<RemoteMatch>;

// One extra action a launcher may show beside a match: (id, text, icon name).
struct RemoteAction {
    QString id;
    QString text;
    QString iconName;
};
using RemoteActions = QList<RemoteAction>;

QDBusArgument &operator<<(QDBusArgument &argument, const RemoteMatch &match);
const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteMatch &match);
QDBusArgument &operator<<(QDBusArgument &argument, const RemoteAction &action);
const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteAction &action);

Q_DECLARE_METATYPE(RemoteMatch)
Q_DECLARE_METATYPE(RemoteAction)

// The App Shortcuts as a KRunner runner (org.kde.krunner1 at /runner, under the application's name): Match
// answers the shortcuts whose phrase fits the query, Run asks for each required parameter and then runs
// the action through the action host, which confirms as the action says, and shows its outcome.
class ShortcutRunner : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")

public:
    static constexpr const char *objectPath = "/runner";
    // KRunner's match types (QueryMatch::Type) for a phrase that equals the query and one that it begins.
    static constexpr int exactMatchType = 100;
    static constexpr int possibleMatchType = 30;

    // Without a prompter the runner asks and tells with ShortcutDialogs.
    explicit ShortcutRunner(const ActionHost &host, std::shared_ptr<ShortcutPrompter> prompter = {},
                            QObject *parent = nullptr);

    // Exports the runner at objectPath on `bus`; false when the path is taken or the bus is not connected.
    bool registerOn(QDBusConnection bus);

public Q_SLOTS:
    // Each matching shortcut: its action type as the id, its short title, its icon; the phrase as subtext.
    RemoteMatches Match(const QString &query);
    // None: a shortcut has only its own run.
    RemoteActions Actions();
    // Starts the shortcut of `matchId` and returns at once; the dialogs and the tool run afterwards.
    void Run(const QString &matchId, const QString &actionId);

private:
    QPointer<const ActionHost> m_host;
    std::shared_ptr<ShortcutPrompter> m_prompter;
};
