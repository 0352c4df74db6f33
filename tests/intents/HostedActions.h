#pragma once

#include "ScriptedConfirmer.h"
#include "ToolStandIn.h"
#include "common/Json.h"
#include "intents/ActionHost.h"
#include "platform/OwnerAuthority.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <limits>
#include <memory>

// An owner check whose answer the test sets; it keeps the polkit action of every check asked for.
class FakeOwnerAuthority : public OwnerAuthority {
public:
    OwnerCheck answer{true, std::nullopt};
    QStringList asked;

    QCoro::Task<OwnerCheck> check(QString actionId) override
    {
        asked.append(actionId);
        co_return answer;
    }
};

// The action host on the test's session bus, as a caller reaches it, with the tool stand-in, a scripted
// confirmation and a fake owner check.
class HostedActions {
public:
    ToolStandIn tool;
    std::shared_ptr<ScriptedConfirmer> confirmer = std::make_shared<ScriptedConfirmer>();
    std::shared_ptr<FakeOwnerAuthority> authority = std::make_shared<FakeOwnerAuthority>();

    // False when the host cannot be served or reached.
    bool start() { return m_client.isConnected() && m_host.registerOn(QDBusConnection::sessionBus()); }

    // Back to a confirming user, an authorising owner and a tool that answers nothing.
    void reset()
    {
        confirmer->answer = true;
        confirmer->hold = false;
        confirmer->asked.clear();
        authority->answer = OwnerCheck{true, std::nullopt};
        authority->asked.clear();
        tool.setScenario(R"({"*": {"stderr": "not scripted\n", "exit": 64}})");
    }

    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                              QLatin1String(ActionHost::objectPath),
                                                              QLatin1String(ActionHost::interfaceName), method);
        message.setArguments(arguments);
        const QDBusPendingCall pending = m_client.asyncCall(message, std::numeric_limits<int>::max());
        return QCoro::waitFor(
            [](QDBusPendingCall waiting) -> QCoro::Task<QDBusMessage> { co_return co_await waiting; }(pending));
    }

    // Run(type, parameters) with the parameters given as a JSON object text.
    QDBusMessage run(const QString &type, const QByteArray &parameters)
    {
        return call(QStringLiteral("Run"), {type, QString::fromUtf8(parameters)});
    }

    // The JSON of a reply's first argument; null for an error or a text that is not JSON.
    static nlohmann::json answerOf(const QDBusMessage &reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage)
            return nullptr;
        return Json::parse(reply.arguments().value(0).toString().toUtf8()).value_or(nlohmann::json());
    }

private:
    ActionHost m_host{IntentEnvironment{confirmer, BiometricGate(authority), CLIRunner()}};
    QDBusConnection m_client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hosted-actions-client"));
};
