#include "platform/PolkitAuthority.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <limits>

#include <unistd.h>

namespace {

constexpr const char *authorityService = "org.freedesktop.PolicyKit1";
constexpr const char *authorityPath = "/org/freedesktop/PolicyKit1/Authority";
constexpr const char *authorityInterface = "org.freedesktop.PolicyKit1.Authority";
// Without this flag polkit answers at once instead of prompting. It is a uint because the call's
// flags argument is unsigned on the bus.
constexpr uint allowUserInteraction = 0x1;
// The owner may take as long as they like over the prompt.
constexpr int noTimeout = std::numeric_limits<int>::max();

// polkit's (sa{sv}) subject.
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

// polkit's (bba{ss}) authorization result.
struct PolkitAuthorizationResult {
    bool isAuthorized = false;
    bool isChallenge = false;
    QMap<QString, QString> details;
};

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, which is why the
// unnamed namespace is closed here and reopened below.
Q_DECLARE_METATYPE(PolkitSubject)
Q_DECLARE_METATYPE(PolkitAuthorizationResult)

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const PolkitSubject &subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

// check() only sends subjects and only reads results, but qDBusRegisterMetaType() needs both
// operators for each type.
const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitSubject &subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const PolkitAuthorizationResult &result)
{
    argument.beginStructure();
    argument << result.isAuthorized << result.isChallenge << result.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitAuthorizationResult &result)
{
    argument.beginStructure();
    argument >> result.isAuthorized >> result.isChallenge >> result.details;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    // The static initialiser runs the registration once per process, however many checks are made.
    static const bool registered = [] {
        qDBusRegisterMetaType<PolkitSubject>();
        qDBusRegisterMetaType<PolkitAuthorizationResult>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The process's start time in clock ticks since boot (field 22 of /proc/self/stat), which polkit pairs
// with the pid so that a reused pid cannot borrow the answer.
quint64 processStartTime()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces: count fields after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The split starts at field 3, the state, so field 22 has index 19. For "7 (my app) S 1 ...",
    // index 0 is S and index 1 the parent's pid.
    constexpr int startTimeAfterName = 22 - 3;
    return fields.size() > startTimeAfterName ? fields.at(startTimeAfterName).toULongLong() : 0;
}

PolkitSubject thisProcess()
{
    // The integer widths matter: inside a variant the type travels with the value, and polkit
    // expects a 32-bit unsigned pid and a 64-bit unsigned start time.
    return {QStringLiteral("unix-process"),
            {{QStringLiteral("pid"), QVariant::fromValue(quint32(::getpid()))},
             {QStringLiteral("start-time"), QVariant::fromValue(processStartTime())}}};
}

bool isUnknownAction(const QDBusMessage &reply)
{
    return reply.errorName() == QLatin1String("org.freedesktop.PolicyKit1.Error.Failed") &&
           reply.errorMessage().endsWith(QLatin1String(" is not registered"));
}

} // namespace

PolkitAuthority::PolkitAuthority(QString executablePath)
    : m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executablePath))
{
}

QString PolkitAuthority::installedPolicy() const
{
    // An install moved to another prefix keeps its layout: the policy lies the same way from the program.
    const QString beside =
        QDir::cleanPath(QFileInfo(m_executablePath).absolutePath() + QStringLiteral("/" QUILLMOTE_POLICY_FROM_BINDIR));
    return QFileInfo::exists(beside) ? beside : QStringLiteral(QUILLMOTE_INSTALLED_POLICY);
}

// polkit reads actions from /usr/share/polkit-1/actions alone: an install under another prefix leaves the
// policy where the administrator can copy it from.
QString PolkitAuthority::errorText(const QDBusMessage &reply) const
{
    const QString text = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    if (!isUnknownAction(reply))
        return text;
    return text + QStringLiteral(" — polkit reads its actions only from /usr/share/polkit-1/actions: install ") +
           installedPolicy() + QStringLiteral(" there");
}

QCoro::Task<OwnerCheck> PolkitAuthority::check(QString actionId)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        co_return OwnerCheck{false, bus.lastError().message().isEmpty() ? QStringLiteral("no system bus")
                                                                        : bus.lastError().message()};
    registerTypes();
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(authorityService), QLatin1String(authorityPath),
                                       QLatin1String(authorityInterface), QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(thisProcess()) << actionId << QVariant::fromValue(QMap<QString, QString>())
         << allowUserInteraction << QString();
    const QDBusPendingCall pending = bus.asyncCall(call, noTimeout);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return OwnerCheck{false, errorText(reply)};
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.size() != 1 || !arguments.first().canConvert<QDBusArgument>())
        co_return OwnerCheck{false, QStringLiteral("unexpected answer from the polkit authority")};
    PolkitAuthorizationResult result;
    arguments.first().value<QDBusArgument>() >> result;
    // A challenge left unanswered: no agent runs that could have asked the owner.
    if (!result.isAuthorized && result.isChallenge)
        co_return OwnerCheck{false, QStringLiteral("no authentication agent")};
    co_return OwnerCheck{result.isAuthorized, std::nullopt};
}
