#pragma once

#include "cli/CLIError.h"
#include "cli/CLIRunner.h"
#include "intents/AppIntentError.h"
#include "intents/BiometricGate.h"
#include "intents/Confirmation.h"
#include "intents/FriendEntity.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The pieces every action is made of: its declaration, the values and services of one run, and its result.
// ActionRegistry.h says how an action is written and added.

enum class ParameterType { string, boolean, integer, friendEntity };

// "string", "bool", "int" or "FriendEntity", as the action host lists the type.
QString parameterTypeName(ParameterType type);

// A parameter as the action declares it: a title only, no default, no dialog; required unless optional.
struct IntentParameter {
    QString name;
    ParameterType type;
    QString title;
    bool optional = false;
};

// A string, a boolean, an integer or a FriendEntity, by the parameter's type.
using ParameterValue = std::variant<QString, bool, qint64, FriendEntity>;

// The values of one run, by parameter name. The host has checked them against the declaration (every
// required one present, each of its parameter's type), so perform() reads them without checks.
class ParameterValues {
public:
    void set(const QString &name, ParameterValue value) { m_values.insert(name, std::move(value)); }
    bool contains(const QString &name) const { return m_values.contains(name); }

    QString string(const QString &name) const { return get<QString>(name).value_or(QString()); }
    bool boolean(const QString &name) const { return get<bool>(name).value_or(false); }
    // Absent when the optional parameter has no value.
    std::optional<qint64> integer(const QString &name) const { return get<qint64>(name); }
    FriendEntity friendEntity(const QString &name) const { return get<FriendEntity>(name).value_or(FriendEntity{}); }

private:
    template<typename T>
    std::optional<T> get(const QString &name) const
    {
        const auto it = m_values.constFind(name);
        if (it == m_values.cend() || !std::holds_alternative<T>(*it))
            return std::nullopt;
        return std::get<T>(*it);
    }

    QMap<QString, ParameterValue> m_values;
};

// What an action answers: a dialog, and for the actions that report data also a value.
struct IntentResult {
    QString dialog;
    std::optional<nlohmann::json> value;

    static IntentResult result(QString dialog) { return {std::move(dialog), std::nullopt}; }
    static IntentResult result(nlohmann::json value, QString dialog) { return {std::move(dialog), std::move(value)}; }
    // The normal, successful answer of a gated action whose owner check said no.
    static IntentResult gateDenied() { return result(QStringLiteral("已取消：未通过 Touch ID 验证。")); }
};

// What a running action may use besides its parameters; the host gives the same one to every run.
struct IntentEnvironment {
    std::shared_ptr<Confirmer> confirmer;
    BiometricGate gate;
    CLIRunner cli;
    // Requested when whoever asked for the run has gone: a confirmation still open then ends as declined.
    std::stop_token callerGone = {};
};

struct ActionDeclaration;

// One run of an action, handed to its perform() by value so that it lives as long as the run.
class IntentRun {
public:
    IntentRun(const ActionDeclaration &declaration, ParameterValues parameters, IntentEnvironment environment);

    const ActionDeclaration &declaration() const { return *m_declaration; }
    const ParameterValues &parameters() const { return m_parameters; }

    // Asks the user to confirm `dialog` with the declared confirmation kind and returns once they have.
    // Throws ConfirmationDeclined, which leaves perform() unchanged: nothing runs, nothing is logged.
    QCoro::Task<void> confirmFirst(QString dialog) const;

    // The owner check with the declared gate reason; false: return IntentResult::gateDenied() at once.
    QCoro::Task<bool> requireOwner() const;

    // Runs the tool for an action without an answer record and checks only its exit status: a non-zero one
    // is CLIError::nonZeroExit. Every CLIError becomes AppIntentError::Unrecoverable with its user text.
    QCoro::Task<void> run(QStringList args) const;

    // Runs the tool and decodes its answer as T (CLIRunner::runJSON), with the same error mapping.
    template<JsonDecodable T>
    QCoro::Task<T> runJSON(QStringList args) const;

private:
    const ActionDeclaration *m_declaration;
    ParameterValues m_parameters;
    IntentEnvironment m_environment;
};

// An action as the host lists and runs it. openAppWhenRun is false for every action: none opens a window.
struct ActionDeclaration {
    QString type;
    QString title;
    QList<IntentParameter> parameters;
    // The parameter summary with each parameter's token written ${name}; none for actions without parameters.
    std::optional<QString> summary;
    std::optional<ConfirmationActionName> confirmation;
    std::optional<QString> gateReason;
    bool openAppWhenRun = false;
    std::function<QCoro::Task<IntentResult>(IntentRun)> perform;

    const IntentParameter *parameter(const QString &name) const;
    // {"type", "title", "parameters", "summary", "confirmation", "gate"}, as ListActions gives it.
    nlohmann::json toJson() const;
};

// Replaces a CLIError thrown by `task` with AppIntentError::Unrecoverable carrying its description; other
// errors pass unchanged.
template<typename T>
QCoro::Task<T> unrecoverableOnCLIError(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const CLIError &error) {
        throw AppIntentError::Unrecoverable::message(error.description());
    }
}

template<JsonDecodable T>
QCoro::Task<T> IntentRun::runJSON(QStringList args) const
{
    co_return co_await unrecoverableOnCLIError(m_environment.cli.runJSON<T>(std::move(args)));
}
