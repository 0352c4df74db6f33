/*
 * Answers D-Bus calls with JSON text. ListActions replies at once; the other slots pass a callable
 * to answerLater, which marks the reply as delayed and starts a coroutine that sends it when the
 * work ends. Entity calls pick a query by type name, while Run finds the declaration, checks the
 * values against it and awaits its perform. Failures travel as exceptions up to answer(), which
 * turns each kind into a D-Bus error name. Callers inside the application use perform() and
 * receive the exceptions themselves.
 */
#include "intents/ActionHost.h"

#include "common/Json.h"
#include "intents/ActionRegistry.h"
#include "intents/ConfirmationDialog.h"
#include "intents/FriendRequestEntity.h"
#include "intents/InboxMessageEntity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <limits>
#include <memory>
#include <stop_token>

namespace {

// A call that names no action or entity type, or fills an action wrongly; its text is for the user.
struct InvalidArguments {
    QString text;
};

template<typename Entity>
QByteArray encodeEntities(const QList<Entity> &entities)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Entity &entity : entities)
        array.push_back(entity.toJson());
    return Json::encode(array);
}

// The query is taken by value so that it lives in the coroutine frame while its own coroutine is
// awaited; the two templates below do the same.
template<typename Query>
QCoro::Task<QByteArray> suggested(Query query)
{
    co_return encodeEntities(co_await query.suggestedEntities());
}

template<typename Query>
QCoro::Task<QByteArray> resolved(Query query, QStringList ids)
{
    co_return encodeEntities(co_await query.entities(std::move(ids)));
}

template<typename Query>
QCoro::Task<QByteArray> searched(Query query, QString text)
{
    co_return encodeEntities(co_await query.entitiesMatching(std::move(text)));
}

// The arguments of these coroutines are values because references could dangle after a suspension.
// An unknown type throws inside the coroutine, so the error appears where answer() awaits it and
// not in the slot.
QCoro::Task<QByteArray> suggestFor(QString entityType)
{
    if (entityType == QLatin1String("FriendEntity"))
        co_return co_await suggested(FriendQuery());
    if (entityType == QLatin1String("FriendRequestEntity"))
        co_return co_await suggested(FriendRequestQuery());
    if (entityType == QLatin1String("InboxMessageEntity"))
        co_return co_await suggested(InboxMessageQuery());
    throw InvalidArguments{QStringLiteral("未知的实体类型：") + entityType};
}

QCoro::Task<QByteArray> resolveFor(QString entityType, QStringList ids)
{
    if (entityType == QLatin1String("FriendEntity"))
        co_return co_await resolved(FriendQuery(), std::move(ids));
    if (entityType == QLatin1String("FriendRequestEntity"))
        co_return co_await resolved(FriendRequestQuery(), std::move(ids));
    if (entityType == QLatin1String("InboxMessageEntity"))
        co_return co_await resolved(InboxMessageQuery(), std::move(ids));
    throw InvalidArguments{QStringLiteral("未知的实体类型：") + entityType};
}

QCoro::Task<QByteArray> searchFor(QString entityType, QString text)
{
    if (entityType == QLatin1String("FriendEntity"))
        co_return co_await searched(FriendQuery(), std::move(text));
    if (entityType == QLatin1String("FriendRequestEntity"))
        co_return co_await searched(FriendRequestQuery(), std::move(text));
    // Named apart from the unknown types, so that the caller learns the type exists but has no
    // search.
    if (entityType == QLatin1String("InboxMessageEntity"))
        throw InvalidArguments{QStringLiteral("InboxMessageEntity 不支持搜索。")};
    throw InvalidArguments{QStringLiteral("未知的实体类型：") + entityType};
}

// The value of `parameter` from its JSON form: a string, a boolean, an integer, a FriendEntity as its id.
ParameterValue parameterValue(const IntentParameter &parameter, const nlohmann::json &json)
{
    // Only builds the exception; each case throws it, so the control flow stays visible in the
    // switch.
    const auto wrongType = [&parameter] {
        return InvalidArguments{QStringLiteral("参数 ") + parameter.name + QStringLiteral(" 应为 ") +
                                parameterTypeName(parameter.type) + QStringLiteral("。")};
    };
    switch (parameter.type) {
    case ParameterType::string:
        if (!json.is_string())
            throw wrongType();
        return Json::toQt(json.get<std::string>());
    case ParameterType::boolean:
        if (!json.is_boolean())
            throw wrongType();
        return json.get<bool>();
    case ParameterType::integer:
        // The parser stores non-negative integers as unsigned, and one above the signed maximum
        // would turn negative when read as int64: 9223372036854775807 passes, 9223372036854775808
        // is refused.
        if (json.is_number_unsigned() && json.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw wrongType();
        // Checks how the number was written, not its size: 3 passes, while 3.0 is stored as
        // floating point and is refused.
        if (!json.is_number_integer())
            throw wrongType();
        return qint64(json.get<std::int64_t>());
    case ParameterType::friendEntity:
        if (!json.is_string())
            throw wrongType();
        // Only the id is filled in; whether such a friend exists is not checked here.
        return FriendEntity{Json::toQt(json.get<std::string>())};
    }
    throw wrongType();
}

// The run's values, checked against the declaration: no unknown name, each value of its parameter's type,
// every required parameter present. A null value leaves an optional parameter without one.
ParameterValues parameterValues(const ActionDeclaration &declaration, const QString &parametersText)
{
    const std::optional<nlohmann::json> object = Json::parse(parametersText.toUtf8());
    if (!object || !object->is_object())
        throw InvalidArguments{QStringLiteral("参数应为一个 JSON 对象。")};
    ParameterValues values;
    for (const auto &[key, json] : object->items()) {
        const QString name = Json::toQt(key);
        const IntentParameter *parameter = declaration.parameter(name);
        if (!parameter)
            throw InvalidArguments{QStringLiteral("未知的参数：") + name};
        // Null for a required parameter goes on to parameterValue, where no type accepts it, so it
        // is reported as a wrong type and not as missing.
        if (json.is_null() && parameter->optional)
            continue;
        values.set(name, parameterValue(*parameter, json));
    }
    // The loop above sees only the names that were sent, so this second pass over the declaration
    // finds the required ones that were left out.
    for (const IntentParameter &parameter : declaration.parameters) {
        if (!parameter.optional && !values.contains(parameter.name))
            throw InvalidArguments{QStringLiteral("缺少参数：") + parameter.name};
    }
    return values;
}

QCoro::Task<QByteArray> runAction(QString type, QString parametersText, IntentEnvironment environment)
{
    // The pointer stays valid across the co_await below because the registry keeps its
    // declarations in a static list.
    const ActionDeclaration *declaration = ActionRegistry::find(type);
    if (!declaration)
        throw InvalidArguments{QStringLiteral("未知的动作：") + type};
    // Checked before perform starts, so a wrongly filled call fails before the user is asked to
    // confirm anything.
    ParameterValues values = parameterValues(*declaration, parametersText);
    const IntentResult result =
        co_await declaration->perform(IntentRun(*declaration, std::move(values), std::move(environment)));
    nlohmann::json answer = {{"dialog", Json::toStd(result.dialog)}};
    // The key is left out when the action has no value; the command-line front tests for its
    // presence to decide on a second line.
    if (result.value)
        answer["value"] = *result.value;
    co_return Json::encode(answer);
}

// Requests its stop when a bus client leaves the bus, or has left it before the watch began.
class CallerWatch final : public QObject {
public:
    CallerWatch(const QDBusConnection &bus, const QString &caller)
        : m_watcher(caller, bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        // Connected before the NameHasOwner call below. In the opposite order a caller leaving
        // between the two would be missed by both.
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { m_gone.request_stop(); });
        // The bus answers after it has taken the watch: a caller gone before that shows here.
        const auto hasOwner = QDBusMessage::createMethodCall(
                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
                              << caller;
        // Asynchronous, so constructing the watch does not block the main thread. As a child of
        // this object, the pending check is deleted with it and cannot call back into a destroyed
        // watch.
        auto *check = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(hasOwner), this);
        connect(check, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<bool> reply = *finished;
            // Only a valid "no owner" answer stops the run; if the check itself fails, the caller
            // is taken to be still there.
            if (reply.isValid() && !reply.value())
                m_gone.request_stop();
            // Deleted later because this code runs inside a signal of that very object.
            finished->deleteLater();
        });
    }

    // The token shares the stop state with the source, so copies of it can still be asked after
    // this object is gone.
    std::stop_token gone() const { return m_gone.get_token(); }

private:
    QDBusServiceWatcher m_watcher;
    std::stop_source m_gone;
};

// Answers `request` on `bus` with the JSON text that `work` makes, or with the error it throws.
template<typename Work>
QCoro::Task<void> answer(QDBusConnection bus, QDBusMessage request, Work work)
{
    // Filled by either the result or one of the handlers, so one send below covers every handled
    // outcome. Qt sends nothing by itself for a delayed reply, and without that send the caller
    // would keep waiting.
    QDBusMessage reply;
    try {
        // `work` is a parameter of this coroutine, so whatever it captured stays alive in the
        // frame until the reply is sent.
        reply = request.createReply(QString::fromUtf8(co_await work()));
    } catch (const InvalidArguments &error) {
        reply = request.createErrorReply(QLatin1String(ActionHost::invalidArgumentsError), error.text);
    } catch (const ConfirmationDeclined &) {
        reply =
            request.createErrorReply(QLatin1String(ActionHost::cancelledError), ConfirmationDeclined::description());
    } catch (const AppIntentError::Unrecoverable &error) {
        // Handlers are tried in order, so the general std::exception one has to stay last to leave
        // the specific kinds their own error name or text.
        reply = request.createErrorReply(QLatin1String(ActionHost::failedError), error.errorDescription());
    } catch (const std::exception &error) {
        reply = request.createErrorReply(QLatin1String(ActionHost::failedError), QString::fromUtf8(error.what()));
    }
    bus.send(reply);
}

} // namespace

ActionHost::ActionHost(IntentEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    // Filled once here; the copies of the environment given to runs then share this one dialog
    // object.
    if (!m_environment.confirmer)
        m_environment.confirmer = std::make_shared<ConfirmationDialog>();
}

bool ActionHost::registerOn(QDBusConnection bus)
{
    // ExportAllSlots makes every public slot callable from the bus, so adding one widens the
    // interface. perform() is not a slot and stays inside the application.
    return bus.isConnected() && bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportAllSlots);
}

QCoro::Task<IntentResult> ActionHost::perform(const ActionDeclaration &declaration, ParameterValues values) const
{
    // The run takes its own copy of the environment, so it does not depend on the host once started.
    return declaration.perform(IntentRun(declaration, std::move(values), m_environment));
}

template<typename Work>
void ActionHost::answerLater(Work work)
{
    // Must be called from within a slot: connection() and message() describe the current D-Bus
    // call and are valid only until the slot returns, so they are handed over as copies now. The
    // delayed flag also makes Qt ignore the empty string that the slots return.
    setDelayedReply(true);
    // The coroutine owns copies of what it needs and ends by itself once it has answered.
    answer(connection(), message(), std::move(work));
}

QString ActionHost::ListActions()
{
    nlohmann::json actions = nlohmann::json::array();
    for (const ActionDeclaration &declaration : ActionRegistry::actions())
        actions.push_back(declaration.toJson());
    nlohmann::json entities = nlohmann::json::array();
    for (const EntityTypeDisplay &display :
         {FriendEntity::typeDisplay(), FriendRequestEntity::typeDisplay(), InboxMessageEntity::typeDisplay()})
        entities.push_back(display.toJson());
    return QString::fromUtf8(Json::encode({{"actions", std::move(actions)}, {"entities", std::move(entities)}}));
}

QString ActionHost::Suggest(const QString &entityType)
{
    // Captured by value, since the slot's reference arguments may be gone by the time the
    // coroutine resumes.
    answerLater([entityType] { return suggestFor(entityType); });
    return {};
}

QString ActionHost::Search(const QString &entityType, const QString &text)
{
    answerLater([entityType, text] { return searchFor(entityType, text); });
    return {};
}

QString ActionHost::Resolve(const QString &entityType, const QStringList &ids)
{
    answerLater([entityType, ids] { return resolveFor(entityType, ids); });
    return {};
}

QString ActionHost::Run(const QString &type, const QString &parameters)
{
    // A run serves its caller only: once the caller has left the bus (a front ended with Ctrl+C), a
    // confirmation still open closes as declined, and nothing runs.
    auto caller = std::make_shared<CallerWatch>(connection(), message().service());
    // Capturing `caller` keeps the watch alive as long as the work; if it ended with the slot, a
    // departure during the confirmation would go unnoticed. The lambda is mutable because it puts
    // the token into its own copy of the environment, so the host's copy and other runs are
    // unaffected.
    answerLater([type, parameters, environment = m_environment, caller]() mutable {
        environment.callerGone = caller->gone();
        return runAction(type, parameters, environment);
    });
    return {};
}
