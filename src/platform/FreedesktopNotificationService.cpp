/*
 * Talks to the desktop's notification server over D-Bus, turning its answers into callbacks and
 * its broadcasts into Qt signals. Server queries are sent from the caller's thread, while banners
 * are sent from a second thread and have their answers read back on the service's own. In both
 * cases the callback is skipped once the caller's context object is gone.
 */
#include "platform/FreedesktopNotificationService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QPointer>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

QString describe(const QDBusError &error)
{
    return error.message().isEmpty() ? error.name() : error.message();
}

// Runs `handle` with the finished call while `context` lives, and frees the watcher in every case.
void whenFinished(QObject *owner, const QDBusPendingCall &call, const QObject *context,
                  std::function<void(QDBusPendingCallWatcher &)> handle)
{
    auto *watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handle = std::move(handle)](QDBusPendingCallWatcher *finished) { handle(*finished); });
    // The watcher is its own receiver here, so it is freed even when `context` died first and took
    // the connection above with it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const NotificationImage &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, NotificationImage &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}

// Sets only size, stride and pixels; hasAlpha, bitsPerSample and channels keep the struct's
// initial values, which therefore have to describe RGBA8888: alpha, 8 bits, 4 channels.
NotificationImage NotificationImage::fromImage(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    NotificationImage result;
    result.width = rgba.width();
    result.height = rgba.height();
    // At four bytes a pixel, a 48 by 48 image has a stride of 192 and 9,216 bytes of data.
    result.rowStride = static_cast<int>(rgba.bytesPerLine());
    result.data = QByteArray(reinterpret_cast<const char *>(rgba.constBits()), rgba.sizeInBytes());
    return result;
}

FreedesktopNotificationService::FreedesktopNotificationService(const QDBusConnection &bus)
    : m_bus(bus)
    , m_watcher(serviceName, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // QtDBus can marshal the image inside a variant only once its type is registered, so this
    // comes before any post.
    qDBusRegisterMetaType<NotificationImage>();
    // Naming the service, not its current owner, keeps other clients' broadcasts out and follows a restart.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(handleActionInvoked(uint, QString)));
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationReplied"), this,
                  SLOT(handleNotificationReplied(uint, QString)));
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(handleNotificationClosed(uint, uint)));
    // `newOwner` is empty when the service leaves the bus without a successor.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { Q_EMIT ownerChanged(newOwner); });
    m_postThread.setObjectName(QStringLiteral("notification posts"));
    // Has no parent, since moveToThread() refuses an object with one; its only use is to make the
    // calls queued to it run on the post thread.
    m_postContext = std::make_unique<QObject>();
    m_postContext->moveToThread(&m_postThread);
}

FreedesktopNotificationService::~FreedesktopNotificationService()
{
    // A post running on the thread uses `this` and m_bus, so the thread has to end before the
    // members go.
    m_postThread.quit();
    m_postThread.wait();
}

// Sends both questions at once and calls `done` a single time, after the second answer, whichever
// that is. If `context` dies before then, `done` is not called.
void FreedesktopNotificationService::queryServer(const QObject *context, ServerCallback done)
{
    struct Pending {
        NotificationServerAnswer answer;
        int outstanding = 2;
        ServerCallback done;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    const auto finishOne = [pending](const QDBusPendingCallWatcher &watcher) {
        // The first error is kept and a later one dropped; a good answer brings the unique bus
        // name of the server that sent it.
        if (watcher.isError() && pending->answer.ok())
            pending->answer.error = describe(watcher.error());
        else if (!watcher.isError())
            pending->answer.owner = watcher.reply().service();
        if (--pending->outstanding == 0)
            pending->done(pending->answer);
    };

    const auto capabilities =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    whenFinished(this, m_bus.asyncCall(capabilities), context, [pending, finishOne](QDBusPendingCallWatcher &watcher) {
        const QDBusPendingReply<QStringList> reply = watcher;
        if (reply.isValid())
            pending->answer.capabilities = reply.value();
        // Comes last, since the call that takes the count from 1 to 0 hands out the answer,
        // capabilities included.
        finishOne(watcher);
    });

    const auto information =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetServerInformation"));
    whenFinished(this, m_bus.asyncCall(information), context, [pending, finishOne](QDBusPendingCallWatcher &watcher) {
        const QDBusPendingReply<QString, QString, QString, QString> reply = watcher;
        if (reply.isValid()) {
            pending->answer.name = reply.argumentAt<0>();
            pending->answer.vendor = reply.argumentAt<1>();
            pending->answer.version = reply.argumentAt<2>();
            pending->answer.specVersion = reply.argumentAt<3>();
        }
        finishOne(watcher);
    });
}

void FreedesktopNotificationService::post(const NotificationRequest &request, const QObject *context, PostCallback done)
{
    // The thread starts with the first banner; the posts queued before it runs wait for its loop.
    if (!m_postThread.isRunning())
        m_postThread.start();
    QMetaObject::invokeMethod(
        m_postContext.get(),
        [this, request, context = QPointer<const QObject>(context), done = std::move(done)] {
            auto call =
                QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
            // D-Bus arguments are matched by exact type: Notify wants an unsigned and a signed
            // 32-bit integer here, and the braces refuse a narrowing conversion.
            call << request.appName << QVariant::fromValue(uint{request.replacesId}) << request.appIcon
                 << request.summary << request.body << request.actions << request.hints
                 << QVariant::fromValue(int{request.expireTimeout});
            const QDBusPendingCall pending = m_bus.asyncCall(call);
            // The answer goes from the bus's thread straight to the main thread, where it is read: a
            // watcher left on this thread would wake it once more for every banner only to pass it on.
            auto *watcher = new QDBusPendingCallWatcher(pending);
            // Possible only because the watcher has no parent; thread() is the service's own
            // thread, not the one running this.
            watcher->moveToThread(thread());
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [pending, context, done] {
                // The context may have been destroyed while the call was under way, so it is
                // tested just before its answer is read.
                if (!context)
                    return;
                const QDBusPendingReply<uint> reply = pending;
                NotificationPostAnswer answer;
                if (reply.isValid()) {
                    answer.id = reply.value();
                    answer.owner = reply.reply().service();
                } else {
                    answer.error = describe(reply.error());
                }
                done(answer);
            });
            connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
        },
        Qt::QueuedConnection);
}

// The constructor names this slot and the next two in SLOT() strings, so a mismatched name or
// parameter shows at run time, not in the build.
void FreedesktopNotificationService::handleActionInvoked(uint id, const QString &actionKey)
{
    Q_EMIT actionInvoked(id, actionKey);
}

void FreedesktopNotificationService::handleNotificationReplied(uint id, const QString &text)
{
    Q_EMIT replied(id, text);
}

// The reason code is dropped, so a listener cannot tell an expired banner from a dismissed one.
void FreedesktopNotificationService::handleNotificationClosed(uint id, uint)
{
    Q_EMIT closed(id);
}
