/*
 * Keeps a fixed table of launcher shortcuts and scores a typed query against their phrases. A
 * match puts the application's name into each phrase, brings phrase and query into the same normal
 * form, and compares the two. No state is held between calls: the table is built again for each
 * query, and its order is the order of the results.
 */
#include "intents/QuillmoteShortcuts.h"

#include "common/Text.h"

#include <optional>

QString QuillmoteShortcuts::applicationName()
{
    return QStringLiteral("Quillmote");
}

// ShortcutRunner hands actionType to the launcher as the match id and later looks the declaration
// up by it, so each type here must equal the type of a registered action, as "ReplyIntent" does in
// ReplyIntent::declaration.
QList<AppShortcut> QuillmoteShortcuts::appShortcuts()
{
    return {
        {QStringLiteral("ListInboxIntent"),
         {QStringLiteral("查看 ${applicationName} 收件箱"), QStringLiteral("Show my ${applicationName} inbox")},
         QStringLiteral("查看收件箱"),
         QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("SendMessageIntent"),
         {QStringLiteral("用 ${applicationName} 发消息"), QStringLiteral("Send a message with ${applicationName}")},
         QStringLiteral("发送消息"),
         QStringLiteral("mail-send")},
        {QStringLiteral("ReplyIntent"),
         {QStringLiteral("用 ${applicationName} 回复好友"), QStringLiteral("Reply with ${applicationName}")},
         QStringLiteral("回复好友"),
         QStringLiteral("mail-reply-sender")},
        {QStringLiteral("ConnectIntent"),
         {QStringLiteral("用 ${applicationName} 发起好友申请"),
          QStringLiteral("Send a friend request with ${applicationName}")},
         QStringLiteral("发起好友申请"),
         QStringLiteral("contact-new")},
        {QStringLiteral("RequestsIntent"),
         {QStringLiteral("看 ${applicationName} 好友申请"),
          QStringLiteral("Show friend requests in ${applicationName}")},
         QStringLiteral("查看好友申请"),
         QStringLiteral("dialog-question")},
        {QStringLiteral("ApproveIntent"),
         {QStringLiteral("用 ${applicationName} 通过好友申请"),
          QStringLiteral("Approve a friend request in ${applicationName}")},
         QStringLiteral("通过好友申请"),
         QStringLiteral("list-add-user")},
        {QStringLiteral("FriendsIntent"),
         {QStringLiteral("我的 ${applicationName} 好友"), QStringLiteral("My ${applicationName} friends")},
         QStringLiteral("我的好友"),
         QStringLiteral("system-users")},
        {QStringLiteral("ContactsIntent"),
         {QStringLiteral("查看 ${applicationName} 联系人"), QStringLiteral("Show my ${applicationName} contacts")},
         QStringLiteral("联系人状态"),
         QStringLiteral("user-identity")},
        {QStringLiteral("ClaimIntent"),
         {QStringLiteral("用 ${applicationName} 领取分享"), QStringLiteral("Claim a share in ${applicationName}")},
         QStringLiteral("领取分享"),
         QStringLiteral("emblem-shared")},
    };
}

QString QuillmoteShortcuts::phraseText(const QString &phrase)
{
    // QString::replace changes the string it is called on, so it works on a copy of the phrase.
    return QString(phrase).replace(applicationNameToken.toString(), applicationName());
}

QString QuillmoteShortcuts::normalized(const QString &text)
{
    const QString lower = text.toLower();
    QString collapsed;
    collapsed.reserve(lower.size());
    // True while the previous character was a blank, so a run gives one space, at its first blank.
    // "Show  MY" becomes "show my"; a run at either end also leaves one space, which match deals
    // with.
    bool inBlanks = false;
    // Every blank lies in the basic plane, so a surrogate is never one.
    for (const QChar c : lower) {
        const bool blank = Text::isWhitespace(c.unicode());
        if (!blank)
            collapsed.append(c);
        else if (!inBlanks)
            collapsed.append(u' ');
        inBlanks = blank;
    }
    return collapsed;
}

QList<ShortcutMatch> QuillmoteShortcuts::match(const QString &query)
{
    // Blanks before the query say nothing. Blanks after it are a query still being typed: they count
    // towards the beginning of a phrase, and never against a whole one.
    QString wanted = normalized(query);
    // Normalising leaves at most one space in front, so removing one character is enough.
    if (wanted.startsWith(u' '))
        wanted.remove(0, 1);
    // For the query "my ", whole is "my" for the test of equality, while wanted keeps the space
    // and still begins "my quillmote friends".
    const QString whole = wanted.endsWith(u' ') ? wanted.chopped(1) : wanted;
    // A query of blanks alone has become empty by now and matches nothing.
    if (whole.isEmpty())
        return {};
    // One character would begin too many phrases: "我" finds nothing, "我的" finds the friends
    // shortcut with 0.7. The limit does not touch equality.
    const bool prefixCounts = Text::graphemeCount(wanted) >= 2;

    QList<ShortcutMatch> matches;
    for (const AppShortcut &shortcut : appShortcuts()) {
        std::optional<ShortcutMatch> best;
        for (const QString &phrase : shortcut.phrases) {
            const QString text = phraseText(phrase);
            const QString candidate = normalized(text);
            // Equality is tested first, because an equal phrase also begins with the query and
            // would otherwise get only 0.7.
            const double relevance = candidate == whole                             ? 1.0
                                     : prefixCounts && candidate.startsWith(wanted) ? 0.7
                                                                                    : 0.0;
            // The strict comparison keeps the earlier phrase on a tie, which is the Chinese one.
            if (relevance > 0.0 && (!best || relevance > best->relevance))
                best = ShortcutMatch{shortcut, text, relevance};
        }
        if (best)
            matches.append(*best);
    }
    return matches;
}
