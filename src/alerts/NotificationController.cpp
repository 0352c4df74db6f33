/*
 * Turns incoming frames into desktop notifications and routes the server's signals about them back
 * into callbacks. A frame passes through present, post, postNow and send, and may be parked on the
 * way: until the server's abilities are known, until an earlier Notify with the same identifier is
 * answered, or until a call slot is free. The answer to send records the banner under the server's
 * id, then releases early signals and parked frames. Signals find their banner by that id, so a
 * change of owner empties the id tables.
 */
#include "alerts/NotificationController.h"

#include "alerts/BannerReplyWindow.h"
#include "alerts/CommunicationNotification.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "common/Text.h"
#include "platform/NotificationService.h"

#include <QUuid>

#include <utility>

namespace {

const QString openAction = QStringLiteral("QUILLMOTE_OPEN");
const QString replyAction = QStringLiteral("QUILLMOTE_REPLY");
const QString defaultAction = QStringLiteral("default");
const QString inlineReplyAction = QStringLiteral("inline-reply");
const QString desktopEntry = QStringLiteral("com.quillmote.Notifier");

// Servers that list "body-markup" render the body as markup; a message is text, never markup.
QString escapeMarkup(QString text)
{
    // The ampersand must go first: "<" becomes "&lt;", and a later pass over "&" would turn that
    // into "&amp;lt;", which the user would see as "&lt;".
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

} // namespace

NotificationController::NotificationController(std::unique_ptr<NotificationService> service, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
{
    connect(m_service.get(), &NotificationService::actionInvoked, this, &NotificationController::handleAction);
    connect(m_service.get(), &NotificationService::replied, this, &NotificationController::handleReplied);
    connect(m_service.get(), &NotificationService::closed, this, &NotificationController::handleClosed);
    connect(m_service.get(), &NotificationService::ownerChanged, this, &NotificationController::handleOwnerChanged);
}

NotificationController::~NotificationController()
{
    for (const QPointer<BannerReplyWindow> &window : std::as_const(m_replyWindows)) {
        if (window)
            window->close();
    }
}

void NotificationController::bootstrap()
{
    askServer();
}

void NotificationController::askServer()
{
    // The number captured here tells this question's answer from a later one's. handleOwnerChanged
    // raises the counter to void a question on its way, and the late answer then returns before it
    // touches any state.
    const quint64 question = ++m_question;
    m_asking = true;
    m_service->queryServer(this, [this, question](const NotificationServerAnswer &answer) {
        if (question != m_question)
            return;
        m_asking = false;
        m_mustAsk = false;
        if (answer.ok()) {
            m_owner = answer.owner;
            m_capabilities = answer.capabilities;
            Log::notify().debug(QStringLiteral("notifications: server ") + answer.name + u' ' + answer.version +
                                QStringLiteral(" (") + answer.vendor + QStringLiteral("), capabilities: ") +
                                answer.capabilities.join(QStringLiteral(", ")));
            log(QStringLiteral("notifications: authorization granted"));
        } else {
            // Unset is not the same as an empty list here: serverCapabilities() reads both as
            // empty, but CommunicationNotification::enrich receives the optional itself.
            m_capabilities.reset();
            log(QStringLiteral("notifications: authorization error: ") + answer.error);
        }
        // Waiting frames are posted after a failed question too, then without actions, because the
        // capabilities read as empty. The list is taken out of the member first, so the loop does
        // not run over a list that present() may append to.
        for (const NotifyFrame &frame : std::exchange(m_waiting, {}))
            post(frame);
    });
}

void NotificationController::handleOwnerChanged(const QString &owner)
{
    // The ids of banners handed out by an earlier owner name nothing now, or someone else's banner later.
    m_owner = owner;
    m_serverIds.clear();
    m_banners.clear();
    m_sharedIds.clear();
    m_capabilities = QStringList();
    m_mustAsk = true;
    // An answer on its way speaks of the owner before.
    if (std::exchange(m_asking, false))
        ++m_question;
    // A server that has gone is asked for again only by a banner, which starts it through activation.
    if ((!owner.isEmpty() && m_question > 0) || !m_waiting.isEmpty())
        askServer();
}

void NotificationController::present(const NotifyFrame &frame)
{
    // After an owner change the first frame may have to start the question; frames that follow
    // only join the queue. Before bootstrap() neither flag is set unless the owner changed, so a
    // frame is posted at once with no known capabilities.
    if (m_asking || m_mustAsk) {
        m_waiting.append(frame);
        if (!m_asking)
            askServer();
        return;
    }
    post(frame);
}

void NotificationController::post(const NotifyFrame &frame)
{
    // A repeated identifier must know the id of the banner it replaces, so it waits for the earlier Notify.
    const QString msgId = frame.msgId.value_or(QString());
    if (!msgId.isEmpty()) {
        // An entry in m_posting, even with an empty list, means that a frame with this identifier
        // is sent or held back. With frames A, B and C of one identifier, A goes out while B and C
        // queue here; each answer lets the next one go, and the answer to C erases the entry.
        if (const auto posting = m_posting.find(msgId); posting != m_posting.end()) {
            posting->append(frame);
            return;
        }
        m_posting.insert(msgId, {});
    }
    postNow(frame);
}

void NotificationController::postNow(const NotifyFrame &frame)
{
    if (m_postsInFlight >= maxPostsInFlight) {
        m_heldBack.append(frame);
        return;
    }
    send(frame);
}

void NotificationController::send(const NotifyFrame &frame)
{
    const QString msgId = frame.msgId.value_or(QString());
    // A frame without an identifier gets a random one, which keys the tables and its reply window;
    // msgId stays empty, so the reply carries no invented identifier.
    const Banner banner{msgId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : msgId,
                        frame.displayTitle(), frame.sender, msgId};
    // Looked up at sending time, as the id may have arrived while the frame waited. Zero asks the
    // server for a new banner.
    const quint32 previousId = msgId.isEmpty() ? 0 : m_serverIds.value(msgId, 0);

    NotificationRequest request = requestFor(frame);
    request.replacesId = previousId;
    if (SettingsStore::flag(SettingsStore::Key::commNotifications, true)) {
        if (auto enriched = CommunicationNotification::enrich(request, frame.sender, m_capabilities))
            request = std::move(*enriched);
    }

    ++m_postsInFlight;
    m_service->post(request, this, [this, banner, previousId](const NotificationPostAnswer &answer) {
        // The slot is freed first, since postNextWithIdentifier checks the count through postNow.
        // remember must come before respondToEarlySignals, or a signal that overtook this answer
        // would still find no banner. A failed Notify takes the same steps, so the frames queued
        // behind it move on.
        --m_postsInFlight;
        if (!answer.ok())
            log(QStringLiteral("notifications: add failed: ") + answer.error);
        else if (isCurrentOwner(answer.owner))
            remember(banner, previousId, answer.id);
        respondToEarlySignals();
        postNextWithIdentifier(banner.msgId);
        while (m_postsInFlight < maxPostsInFlight && !m_heldBack.isEmpty())
            send(m_heldBack.takeFirst());
    });
}

void NotificationController::postNextWithIdentifier(const QString &msgId)
{
    if (msgId.isEmpty())
        return;
    const auto posting = m_posting.find(msgId);
    if (posting == m_posting.end())
        return;
    if (posting->isEmpty()) {
        m_posting.erase(posting);
        return;
    }
    postNow(posting->takeFirst());
}

NotificationRequest NotificationController::requestFor(const NotifyFrame &frame) const
{
    const QStringList capabilities = serverCapabilities();
    // A server may turn actions it does not list into something else: notify-osd shows a modal alert.
    const bool actions = capabilities.contains(QStringLiteral("actions"));
    const bool inlineReply = actions && capabilities.contains(QStringLiteral("inline-reply"));
    const bool passive = SettingsStore::flag(SettingsStore::Key::urgencyMapping, true) && frame.focused.value_or(false);

    NotificationRequest request;
    request.appName = QStringLiteral("Quillmote");
    request.appIcon = desktopEntry;
    request.summary = frame.displayTitle();
    request.body = capabilities.contains(QStringLiteral("body-markup")) ? escapeMarkup(frame.body) : frame.body;
    // The default action is a click on the banner; unlabelled, servers that draw it as a button leave it
    // out instead of showing the open button twice.
    if (actions) {
        // Keys and labels alternate in this list; "回复" means reply and "打开" means open. An inline
        // reply comes back as text through handleReplied, while the plain reply button comes back
        // through handleAction and opens a window.
        request.actions = {defaultAction,          QString(),  inlineReply ? inlineReplyAction : replyAction,
                           QStringLiteral("回复"), openAction, QStringLiteral("打开")};
    }
    request.hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    // The arrival sound belongs to the capsule; a banner never plays one of its own.
    request.hints.insert(QStringLiteral("suppress-sound"), true);
    // The protocol wants the urgency as a byte, hence the uchar in the variant: 0 is low, 1 is
    // normal. A frame whose focused field is unset counts as not focused and gets 1.
    request.hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{passive ? uchar{0} : uchar{1}}));
    request.hints.insert(QStringLiteral("x-quillmote-thread"), frame.sender);
    if (inlineReply) {
        request.hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), QStringLiteral("输入回复…"));
        request.hints.insert(QStringLiteral("x-kde-reply-submit-button-text"), QStringLiteral("发送"));
    }
    return request;
}

void NotificationController::remember(const Banner &banner, quint32 previousId, quint32 id)
{
    // The replaced banner is forgotten first. If the server reuses its id, say 7 for 7, the checks
    // below then find 7 free and do not take it for an id shared by two banners.
    if (previousId != 0)
        forget(previousId);
    if (id == 0)
        return;
    if (const auto shared = m_sharedIds.find(id); shared != m_sharedIds.end()) {
        ++*shared;
        return;
    }
    if (m_banners.contains(id)) {
        // Two live banners under one id: neither may answer for it, nor be replaced through it.
        forget(id);
        m_sharedIds.insert(id, 2);
        return;
    }
    m_serverIds.insert(banner.requestId, id);
    m_banners.insert(id, banner);
}

void NotificationController::forget(quint32 id)
{
    const auto banner = m_banners.find(id);
    if (banner == m_banners.end())
        return;
    // The entry goes only while it still names this id, so forgetting an older banner cannot cut a
    // newer one off from being replaced.
    if (m_serverIds.value(banner->requestId) == id)
        m_serverIds.remove(banner->requestId);
    m_banners.erase(banner);
}

// The order of the cases matters: a shared id is refused before any lookup. A signal for an
// unknown id is dropped without a log line when no Notify is unanswered or when 64 signals already
// wait.
void NotificationController::whenKnown(quint32 id, const QString &signal, std::function<void(const Banner &)> respond)
{
    if (isShared(id))
        log(QStringLiteral("notifications: %1 for id %2 names no single banner — dropped").arg(signal).arg(id));
    else if (const auto banner = m_banners.constFind(id); banner != m_banners.cend())
        respond(*banner);
    else if (m_postsInFlight > 0 && m_earlySignals.size() < maxPostsInFlight)
        m_earlySignals.append({id, signal, std::move(respond)});
}

void NotificationController::respondToEarlySignals()
{
    // Once no answer is on its way, no banner can take the ids still unknown.
    const QList<EarlySignal> early = std::exchange(m_earlySignals, {});
    // whenKnown may queue a signal again while other answers are due, so the loop runs over a list
    // already taken out of the member.
    for (const EarlySignal &signal : early)
        whenKnown(signal.id, signal.signal, signal.respond);
}

void NotificationController::handleAction(quint32 id, const QString &actionKey)
{
    whenKnown(id, QStringLiteral("ActionInvoked"), [this, actionKey](const Banner &banner) {
        if (actionKey == replyAction)
            openReplyWindow(banner);
        else if (actionKey == openAction || actionKey == defaultAction)
            open(banner.sender);
    });
}

void NotificationController::handleReplied(quint32 id, const QString &text)
{
    whenKnown(id, QStringLiteral("NotificationReplied"),
              [this, text](const Banner &banner) { reply(banner.sender, banner.msgId, text); });
}

void NotificationController::handleClosed(quint32 id)
{
    // The banner parameter stays unused because forget erases the entry it refers to. For a shared
    // id whenKnown only logs, and the count below falls instead: from 2 to 1 at the first close,
    // then to 0, which frees the id for a new banner.
    whenKnown(id, QStringLiteral("NotificationClosed"), [this, id](const Banner &) { forget(id); });
    // One of the banners that share the id has gone, which one is not known.
    if (const auto shared = m_sharedIds.find(id); shared != m_sharedIds.end() && --*shared == 0)
        m_sharedIds.erase(shared);
}

void NotificationController::openReplyWindow(const Banner &banner)
{
    if (const QPointer<BannerReplyWindow> open = m_replyWindows.value(banner.requestId)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto *window = new BannerReplyWindow(banner.title);
    m_replyWindows.insert(banner.requestId, window);
    // A newer window may stand under the same identifier by now, so the entry is removed only if
    // its pointer reads null.
    connect(window, &QObject::destroyed, this, [this, requestId = banner.requestId] {
        if (!m_replyWindows.value(requestId))
            m_replyWindows.remove(requestId);
    });
    // Sender and identifier are copied, since the banner's entry may be forgotten while the window
    // is still open.
    connect(window, &BannerReplyWindow::submitted, this,
            [this, sender = banner.sender, msgId = banner.msgId](const QString &text) { reply(sender, msgId, text); });
    window->show();
    window->raise();
    window->activateWindow();
}

void NotificationController::reply(const QString &sender, const QString &msgId, const QString &text)
{
    // The trimmed copy serves only as a test: a text of two spaces is ignored, while " hi " goes
    // out with its spaces.
    if (Text::trimWhitespaceAndNewlines(text).isEmpty()) {
        log(QStringLiteral("reply: empty text from ") + sender + QStringLiteral(" — ignored"));
        return;
    }
    if (sender.isEmpty()) {
        log(QStringLiteral("reply: missing sender — dropped"));
        return;
    }
    if (onReply) {
        ReplyFrame frame;
        frame.sender = sender;
        frame.text = text;
        frame.msgId = msgId;
        onReply(frame);
    }
}

void NotificationController::open(const QString &sender)
{
    if (onOpen)
        onOpen(sender);
}

void NotificationController::log(const QString &line) const
{
    if (onLog)
        onLog(line);
}
