#include "NotificationServerFixture.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonDocument>

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");

QString currentOwner()
{
    const auto reply = QDBusConnection::sessionBus().interface()->serviceOwner(serviceName);
    return reply.isValid() ? reply.value() : QString();
}
} // namespace

NotificationServerFixture::~NotificationServerFixture()
{
    stop();
}

bool NotificationServerFixture::start(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TestSupport::fixture(QStringLiteral("notification-server")), arguments);
    if (!m_process.waitForStarted() || !m_process.waitForReadyRead(5000)
        || m_process.readLine().trimmed() != "ready")
        return false;
    m_uniqueName = currentOwner();
    return !m_uniqueName.isEmpty();
}

void NotificationServerFixture::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    m_process.waitForFinished(5000);
    TestSupport::waitUntil([] { return currentOwner().isEmpty(); });
}

QJsonArray NotificationServerFixture::calls() const
{
    auto call = QDBusMessage::createMethodCall(m_uniqueName, QStringLiteral("/control"),
                                               QStringLiteral("com.quillmote.FakeNotifications"),
                                               QStringLiteral("Calls"));
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    return QJsonDocument::fromJson(answer.arguments().constFirst().toString().toUtf8()).array();
}

void NotificationServerFixture::invokeAction(uint id, const QString &actionKey) const
{
    control(QStringLiteral("InvokeAction"), {id, actionKey});
}

void NotificationServerFixture::reply(uint id, const QString &text) const
{
    control(QStringLiteral("Reply"), {id, text});
}

void NotificationServerFixture::close(uint id, uint reason) const
{
    control(QStringLiteral("Close"), {id, reason});
}

void NotificationServerFixture::control(const QString &method, const QVariantList &arguments) const
{
    auto call = QDBusMessage::createMethodCall(m_uniqueName, QStringLiteral("/control"),
                                               QStringLiteral("com.quillmote.FakeNotifications"), method);
    call.setArguments(arguments);
    QDBusConnection::sessionBus().call(call);
}
