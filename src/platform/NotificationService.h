#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QImage;

// Raw pixels as the notification protocol carries them in the "image-data" hint, (iiibiiay).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;

    // The image as non-premultiplied RGBA, 8 bits per sample.
    static NotificationImage fromImage(const QImage &image);
};
Q_DECLARE_METATYPE(NotificationImage)

// One call of Notify, field for field.
struct NotificationRequest {
    QString appName;
    quint32 replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    qint32 expireTimeout = -1;
};

// Who serves notifications now and what it can do; `error` is set when it could not be asked.
struct NotificationServerAnswer {
    QString error;
    QString owner;
    QStringList capabilities;
    QString name;
    QString vendor;
    QString version;
    QString specVersion;
    bool ok() const { return error.isEmpty(); }
};

// The server's id for a posted banner, or the error text of a refused one; `owner` is the bus name of the
// server that answered, whose ids the id belongs to.
struct NotificationPostAnswer {
    QString error;
    quint32 id = 0;
    QString owner;
    bool ok() const { return error.isEmpty(); }
};

// The desktop's notification server as the banners use it. Every answer and signal arrives on the main
// thread; an answer whose `context` is gone is dropped.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using ServerCallback = std::function<void(const NotificationServerAnswer &)>;
    using PostCallback = std::function<void(const NotificationPostAnswer &)>;

    virtual void queryServer(const QObject *context, ServerCallback done) = 0;
    virtual void post(const NotificationRequest &request, const QObject *context, PostCallback done) = 0;

Q_SIGNALS:
    void actionInvoked(quint32 id, const QString &actionKey);
    void replied(quint32 id, const QString &text);
    void closed(quint32 id);
    // The service got a new owner, or lost it (`owner` empty): earlier ids mean nothing any more.
    void ownerChanged(const QString &owner);
};
