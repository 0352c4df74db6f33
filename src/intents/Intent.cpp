/*
 * Supplies the steps an action's perform() is built from, and the JSON form of its declaration.
 * IntentRun takes the confirmation kind and gate reason from the declaration and the services from
 * the environment. It does not impose an order: perform() itself must await confirmFirst() or
 * requireOwner() before run(). A refused confirmation is an exception, a refused owner check a
 * returned false.
 */
#include "intents/Intent.h"

#include "common/Json.h"

QString parameterTypeName(ParameterType type)
{
    switch (type) {
    case ParameterType::string:
        return QStringLiteral("string");
    case ParameterType::boolean:
        return QStringLiteral("bool");
    case ParameterType::integer:
        return QStringLiteral("int");
    case ParameterType::friendEntity:
        return QStringLiteral("FriendEntity");
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new type has no case.
    return {};
}

namespace {

// Takes its arguments by value so that the coroutine frame owns them while the tool runs.
QCoro::Task<void> runCheckingExit(CLIRunner cli, QStringList args)
{
    const CLIResult result = co_await cli.run(std::move(args));
    if (result.exitCode != 0)
        throw CLIError::nonZeroExit(result.exitCode, result.standardError);
}

} // namespace

// Only the address of the declaration is kept, so the declaration must outlive the run; the
// parameters and the environment belong to the run.
IntentRun::IntentRun(const ActionDeclaration &declaration, ParameterValues parameters, IntentEnvironment environment)
    : m_declaration(&declaration)
    , m_parameters(std::move(parameters))
    , m_environment(std::move(environment))
{
}

QCoro::Task<void> IntentRun::confirmFirst(QString dialog) const
{
    const ConfirmationActionName kind = m_declaration->confirmation.value_or(ConfirmationActionName::continue_);
    // Without a confirmer the && stops before the await, and the run counts as declined.
    const bool confirmed = m_environment.confirmer &&
                           co_await m_environment.confirmer->confirm(kind, std::move(dialog), m_environment.callerGone);
    if (!confirmed)
        throw ConfirmationDeclined();
}

QCoro::Task<bool> IntentRun::requireOwner() const
{
    co_return co_await m_environment.gate.require(m_declaration->gateReason.value_or(QString()));
}

QCoro::Task<void> IntentRun::run(QStringList args) const
{
    co_await unrecoverableOnCLIError(runCheckingExit(m_environment.cli, std::move(args)));
}

const IntentParameter *ActionDeclaration::parameter(const QString &name) const
{
    for (const IntentParameter &candidate : parameters) {
        if (candidate.name == name)
            return &candidate;
    }
    // Callers must expect null for an unknown name; a pointer that is found points into
    // `parameters` and lasts only while that list is unchanged.
    return nullptr;
}

nlohmann::json ActionDeclaration::toJson() const
{
    // Started as an array so that an action without parameters lists [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const IntentParameter &parameter : parameters) {
        list.push_back({{"name", Json::toStd(parameter.name)},
                        {"type", Json::toStd(parameterTypeName(parameter.type))},
                        {"title", Json::toStd(parameter.title)},
                        {"optional", parameter.optional}});
    }
    return {
        {"type", Json::toStd(type)},
        {"title", Json::toStd(title)},
        {"parameters", std::move(list)},
        {"summary", summary ? nlohmann::json(Json::toStd(*summary)) : nullptr},
        {"confirmation", confirmation ? nlohmann::json(Json::toStd(Confirmation::kindName(*confirmation))) : nullptr},
        {"gate", gateReason ? nlohmann::json(Json::toStd(*gateReason)) : nullptr}};
}
