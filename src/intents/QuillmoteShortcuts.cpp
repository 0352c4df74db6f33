#include "intents/QuillmoteShortcuts.h"

#include "common/Text.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

QString QuillmoteShortcuts::applicationName()
{
    return u"Quillmote"_s;
}

QList<AppShortcut> QuillmoteShortcuts::appShortcuts()
{
    return {
        {u"ListInboxIntent"_s,
         {u"查看 ${applicationName} 收件箱"_s, u"Show my ${applicationName} inbox"_s},
         u"查看收件箱"_s,
         u"mail-folder-inbox"_s},
        {u"SendMessageIntent"_s,
         {u"用 ${applicationName} 发消息"_s, u"Send a message with ${applicationName}"_s},
         u"发送消息"_s,
         u"mail-send"_s},
        {u"ReplyIntent"_s,
         {u"用 ${applicationName} 回复好友"_s, u"Reply with ${applicationName}"_s},
         u"回复好友"_s,
         u"mail-reply-sender"_s},
        {u"ConnectIntent"_s,
         {u"用 ${applicationName} 发起好友申请"_s, u"Send a friend request with ${applicationName}"_s},
         u"发起好友申请"_s,
         u"contact-new"_s},
        {u"RequestsIntent"_s,
         {u"看 ${applicationName} 好友申请"_s, u"Show friend requests in ${applicationName}"_s},
         u"查看好友申请"_s,
         u"dialog-question"_s},
        {u"ApproveIntent"_s,
         {u"用 ${applicationName} 通过好友申请"_s, u"Approve a friend request in ${applicationName}"_s},
         u"通过好友申请"_s,
         u"list-add-user"_s},
        {u"FriendsIntent"_s,
         {u"我的 ${applicationName} 好友"_s, u"My ${applicationName} friends"_s},
         u"我的好友"_s,
         u"system-users"_s},
        {u"ContactsIntent"_s,
         {u"查看 ${applicationName} 联系人"_s, u"Show my ${applicationName} contacts"_s},
         u"联系人状态"_s,
         u"user-identity"_s},
        {u"ClaimIntent"_s,
         {u"用 ${applicationName} 领取分享"_s, u"Claim a share in ${applicationName}"_s},
         u"领取分享"_s,
         u"emblem-shared"_s},
    };
}

QString QuillmoteShortcuts::phraseText(const QString &phrase)
{
    return QString(phrase).replace(applicationNameToken.toString(), applicationName());
}

QString QuillmoteShortcuts::normalized(const QString &text)
{
    const QString lower = text.toLower();
    QString collapsed;
    collapsed.reserve(lower.size());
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
    if (wanted.startsWith(u' '))
        wanted.remove(0, 1);
    const QString whole = wanted.endsWith(u' ') ? wanted.chopped(1) : wanted;
    if (whole.isEmpty())
        return {};
    const bool prefixCounts = Text::graphemeCount(wanted) >= 2;

    QList<ShortcutMatch> matches;
    for (const AppShortcut &shortcut : appShortcuts()) {
        std::optional<ShortcutMatch> best;
        for (const QString &phrase : shortcut.phrases) {
            const QString text = phraseText(phrase);
            const QString candidate = normalized(text);
            const double relevance = candidate == whole                             ? 1.0
                                     : prefixCounts && candidate.startsWith(wanted) ? 0.7
                                                                                    : 0.0;
            if (relevance > 0.0 && (!best || relevance > best->relevance))
                best = ShortcutMatch{shortcut, text, relevance};
        }
        if (best)
            matches.append(*best);
    }
    return matches;
}
