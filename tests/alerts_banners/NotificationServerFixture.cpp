#include "NotificationServerFixture.h"

#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QTest>

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
} // namespace

NotificationServerControl::NotificationServerControl(const QDBusConnection &bus)
    : m_bus(bus)
{
}

QString NotificationServerControl::currentOwner() const
{
    // With no owner the reply is invalid, and the empty string tells callers that there is no
    // server.
    const auto reply = m_bus.interface()->serviceOwner(serviceName);
    return reply.isValid() ? reply.value() : QString();
}

// A server the bus started on demand is found by asking who owns the service.
QString NotificationServerControl::target() const
{
    return m_uniqueName.isEmpty() ? currentOwner() : m_uniqueName;
}

QJsonArray NotificationServerControl::calls() const
{
    const QString server = target();
    if (server.isEmpty())
        return {};
    auto call = QDBusMessage::createMethodCall(
        server, QStringLiteral("/control"), QStringLiteral("com.quillmote.FakeNotifications"), QStringLiteral("Calls"));
    const QDBusMessage answer = m_bus.call(call);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    // The whole record arrives as one string; text that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(answer.arguments().constFirst().toString().toUtf8()).array();
}

void NotificationServerControl::invokeAction(uint id, const QString &actionKey) const
{
    control(QStringLiteral("InvokeAction"), {id, actionKey});
}

void NotificationServerControl::reply(uint id, const QString &text) const
{
    control(QStringLiteral("Reply"), {id, text});
}

void NotificationServerControl::close(uint id, uint reason) const
{
    control(QStringLiteral("Close"), {id, reason});
}

void NotificationServerControl::control(const QString &method, const QVariantList &arguments) const
{
    auto call = QDBusMessage::createMethodCall(target(), QStringLiteral("/control"),
                                               QStringLiteral("com.quillmote.FakeNotifications"), method);
    call.setArguments(arguments);
    m_bus.call(call);
}

NotificationServerFixture::~NotificationServerFixture()
{
    stop();
}

bool NotificationServerFixture::start(const QStringList &arguments)
{
    // Errors appear in the test's own output, while standard output stays readable here for the
    // "ready" line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TestSupport::fixture(QStringLiteral("notification-server")), arguments);
    if (!m_process.waitForStarted() || !m_process.waitForReadyRead(5000) || m_process.readLine().trimmed() != "ready")
        return false;
    // Asked only after "ready": earlier the service might have no owner yet, and start would fail.
    m_uniqueName = currentOwner();
    return !m_uniqueName.isEmpty();
}

void NotificationServerFixture::stop()
{
    // Lets the destructor follow an explicit stop without doing anything more.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The process ending and the bus dropping its name are separate events. Waiting for both keeps
    // a server started next from finding the name still taken.
    m_process.terminate();
    m_process.waitForFinished(5000);
    (void)QTest::qWaitFor([this] { return currentOwner().isEmpty(); });
}
