#pragma once

#include "ipc/IPCContract.h"
#include "platform/NotificationService.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class BannerReplyWindow;

// Posts one desktop notification banner per message and turns the user's answer to a banner (a reply, a
// click, the open button) into calls of its callbacks. Lives on the main thread.
class NotificationController final : public QObject {
    Q_OBJECT
public:
    // The bus refuses calls beyond a number of unanswered ones on a connection, and each unanswered call
    // holds its banner: past this many, banners wait here, in their order, for the server's answers.
    static constexpr int maxPostsInFlight = 64;

    explicit NotificationController(std::unique_ptr<NotificationService> service, QObject *parent = nullptr);
    ~NotificationController() override;

    // Each is skipped while unset; all run on the main thread.
    std::function<void(const ReplyFrame &)> onReply;
    std::function<void(const QString &sender)> onOpen;
    std::function<void(const QString &line)> onLog;

    // Asks the server what it can do and logs whether it answered. Called once; the server is asked again
    // whenever the service gets a new owner, and before the next banner once the owner has gone.
    void bootstrap();
    // Posts one banner for the frame; returns at once. Frames that arrive while the server is being asked
    // wait for its answer, so every banner follows the abilities of the server that shows it.
    void present(const NotifyFrame &frame);

    // What the current server said it can do; empty until it answered.
    QStringList serverCapabilities() const { return m_capabilities.value_or(QStringList()); }
    // True while a banner's Notify call waits for the server's answer, which names the banner's id.
    bool isPosting() const { return m_postsInFlight > 0; }

private:
    struct Banner {
        QString requestId;
        QString title;
        QString sender;
        QString msgId;
    };

    void askServer();
    void post(const NotifyFrame &frame);
    void postNow(const NotifyFrame &frame);
    void send(const NotifyFrame &frame);
    // The next frame that waited for the banner with this identifier, if any.
    void postNextWithIdentifier(const QString &msgId);
    NotificationRequest requestFor(const NotifyFrame &frame) const;
    void remember(const Banner &banner, quint32 previousId, quint32 id);
    void forget(quint32 id);
    // Runs `respond` with the banner of the server's id. The server's signals about a banner can overtake
    // its answer to Notify, which names that id: while answers are on their way, a signal naming an id not
    // known yet waits for them.
    // An id of 0, or one the server gave to several live banners, names none of them: a signal for it is
    // dropped with a log line that names `signal`, as delivered it could reach another sender's banner.
    void whenKnown(quint32 id, const QString &signal, std::function<void(const Banner &)> respond);
    void respondToEarlySignals();
    bool isShared(quint32 id) const { return id == 0 || m_sharedIds.contains(id); }
    void handleAction(quint32 id, const QString &actionKey);
    void handleReplied(quint32 id, const QString &text);
    void handleClosed(quint32 id);
    void handleOwnerChanged(const QString &owner);
    bool isCurrentOwner(const QString &owner) const { return !m_owner || *m_owner == owner; }
    void openReplyWindow(const Banner &banner);
    void reply(const QString &sender, const QString &msgId, const QString &text);
    void open(const QString &sender);
    void log(const QString &line) const;

    std::unique_ptr<NotificationService> m_service;
    // Unset while the last question to the server found none that answered.
    std::optional<QStringList> m_capabilities = QStringList();
    // Counts the questions to the server; only the newest one's answer counts.
    quint64 m_question = 0;
    bool m_asking = false;
    // Set when the owner that answered has gone: its capabilities say nothing of the next server.
    bool m_mustAsk = false;
    QList<NotifyFrame> m_waiting;
    // The bus name of the server whose ids the kept banners carry; unset until one answered or the bus
    // named an owner. A Notify answer from any other owner names a banner of a server since gone.
    std::optional<QString> m_owner;
    int m_postsInFlight = 0;
    // Frames whose Notify waits for room among the calls in flight.
    QList<NotifyFrame> m_heldBack;
    // Request identifiers whose Notify is on its way → frames with the same identifier that wait for its id.
    QHash<QString, QList<NotifyFrame>> m_posting;
    // Request identifier → the server's id of its banner, for replacing it.
    QHash<QString, quint32> m_serverIds;
    // The server's id → what a response to that banner needs; dropped when the banner closes.
    QHash<quint32, Banner> m_banners;
    // Ids the server gave to more than one live banner → how many of them have not closed yet. Some
    // servers answer every Notify with the same id (0): such an id names none of them.
    QHash<quint32, int> m_sharedIds;
    struct EarlySignal {
        quint32 id;
        QString signal;
        std::function<void(const Banner &)> respond;
    };
    // Signals that came before the answer naming their banner, in their order; bounded like the calls.
    QList<EarlySignal> m_earlySignals;
    // Request identifier → its open reply window.
    QHash<QString, QPointer<BannerReplyWindow>> m_replyWindows;
};
