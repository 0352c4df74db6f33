/*
 * Offers the shortcuts to the desktop's launcher over D-Bus. Match turns the phrase matches into
 * wire structures whose id is the action type; the launcher sends that id back to Run, which finds
 * the declaration and starts a coroutine. The coroutine collects the parameters through the
 * prompter, performs the action through the host and shows the outcome. No state links a Run to an
 * earlier Match except the id.
 */
#include "intents/ShortcutRunner.h"

#include "app/Log.h"
#include "intents/ActionHost.h"
#include "intents/ActionRegistry.h"
#include "intents/QuillmoteShortcuts.h"
#include "intents/ShortcutDialogs.h"

#include <QDBusMetaType>

#include <algorithm>

// The order of the fields is the wire format, (sssida{sv}) in D-Bus terms, so it must be the same
// in the reading operator and as the launcher expects.
QDBusArgument &operator<<(QDBusArgument &argument, const RemoteMatch &match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteMatch &match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

// On the wire this is (sss), with the same need for equal order in both directions.
QDBusArgument &operator<<(QDBusArgument &argument, const RemoteAction &action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteAction &action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

namespace {

// Asks for every required parameter, then runs the action through the host and shows what it came to.
// It holds what it needs itself, so it ends on its own, also when the runner has gone.
QCoro::Task<void> runShortcut(QPointer<const ActionHost> host, const ActionDeclaration *declaration,
                              std::shared_ptr<ShortcutPrompter> prompter)
{
    ParameterValues values;
    for (const IntentParameter &parameter : declaration->parameters) {
        // An optional parameter is not asked for and stays absent from the values.
        if (parameter.optional)
            continue;
        QList<FriendEntity> suggestions;
        // Fetched just before the question, and only for a friend, as the other kinds of dialog
        // show no suggestions.
        if (parameter.type == ParameterType::friendEntity)
            suggestions = co_await FriendQuery().suggestedEntities();
        std::optional<ParameterValue> value =
            co_await prompter->askParameter(declaration->title, parameter, suggestions);
        // One cancelled question ends the whole run. Nothing has been performed yet, so there is
        // nothing to undo.
        if (!value) {
            Log::intents().info(QStringLiteral("shortcuts: ") + declaration->type + QStringLiteral(" cancelled at ") +
                                parameter.name);
            co_return;
        }
        values.set(parameter.name, std::move(*value));
    }
    // The questions can stay open for any length of time, and the host may have been destroyed
    // meanwhile.
    if (!host)
        co_return;
    // Handlers are tried in order, so the particular ones stand before std::exception. Catching
    // here matters because Run drops the task and nobody else would see the failure.
    try {
        const IntentResult result = co_await host->perform(*declaration, std::move(values));
        prompter->showResult(result.dialog);
    } catch (const ConfirmationDeclined &) {
        // The user said no: there is nothing to tell them.
    } catch (const AppIntentError::Unrecoverable &error) {
        prompter->showFailure(error.errorDescription());
    } catch (const std::exception &error) {
        prompter->showFailure(QString::fromUtf8(error.what()));
    }
}

} // namespace

ShortcutRunner::ShortcutRunner(const ActionHost &host, std::shared_ptr<ShortcutPrompter> prompter, QObject *parent)
    : QObject(parent)
    , m_host(&host)
    , m_prompter(prompter ? std::move(prompter) : std::make_shared<ShortcutDialogs>())
{
    // QtDBus can marshal its own types only; these must be registered before a call to Match or
    // Actions is answered, so it happens before registerOn can be called.
    qDBusRegisterMetaType<RemoteMatch>();
    qDBusRegisterMetaType<RemoteMatches>();
    qDBusRegisterMetaType<RemoteAction>();
    qDBusRegisterMetaType<RemoteActions>();
}

bool ShortcutRunner::registerOn(QDBusConnection bus)
{
    // Exporting all slots makes their names the D-Bus method names, which is why they are
    // capitalised; a further public slot would appear on the bus too.
    return bus.isConnected() && bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportAllSlots);
}

RemoteMatches ShortcutRunner::Match(const QString &query)
{
    RemoteMatches matches;
    for (const ShortcutMatch &found : QuillmoteShortcuts::match(query)) {
        // "my quillmote friends" gives type 100 with relevance 1.0, and "my q" gives type 70 with
        // 0.7.
        matches.append(
            {.id = found.shortcut.actionType,
             .text = found.shortcut.shortTitle,
             .iconName = found.shortcut.iconName,
             .type = found.relevance >= 1.0 ? exactMatchType : possibleMatchType,
             .relevance = found.relevance,
             // No extra action buttons beside the match.
             .properties = {{QStringLiteral("subtext"), found.phrase}, {QStringLiteral("actions"), QStringList()}}});
    }
    return matches;
}

RemoteActions ShortcutRunner::Actions()
{
    return {};
}

void ShortcutRunner::Run(const QString &matchId, const QString &actionId)
{
    // Actions offers none, so there is no action id to tell apart.
    Q_UNUSED(actionId)
    const QList<AppShortcut> shortcuts = QuillmoteShortcuts::appShortcuts();
    // The id arrives over the bus, so it must be in the shortcut table before the registry is
    // asked. An action without a shortcut, such as RevokeShareIntent, is turned down here.
    const bool isShortcut =
        std::ranges::any_of(shortcuts, [&](const AppShortcut &s) { return s.actionType == matchId; });
    const ActionDeclaration *declaration = isShortcut ? ActionRegistry::find(matchId) : nullptr;
    if (!declaration) {
        Log::intents().error(QStringLiteral("shortcuts: no shortcut ") + matchId);
        return;
    }
    Log::intents().info(QStringLiteral("shortcuts: running ") + matchId);
    // The task is not awaited, so the D-Bus call returns while dialogs are open. The coroutine has
    // its own copies of the host pointer and the prompter, but the declaration is a plain pointer
    // that must stay valid until it ends.
    runShortcut(m_host, declaration, m_prompter);
}
