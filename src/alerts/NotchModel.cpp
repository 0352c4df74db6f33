/*
 * Builds the capsule's item from a notify frame, and the reply action together with its text.
 */
#include "alerts/NotchModel.h"

#include "ipc/IPCContract.h"

NotchItem NotchItem::fromFrame(const NotifyFrame &frame, const QDateTime &at)
{
    NotchItem item;
    item.sender = frame.sender;
    item.title = frame.displayTitle();
    item.body = frame.body;
    // Whether codeText is set is what decides if the card shows its code block.
    if (frame.codeText && !frame.codeText->isEmpty())
        item.codeText = frame.codeText;
    item.msgId = frame.msgId;
    item.at = at;
    return item;
}

NotchAction NotchAction::submitReply(const QString &text)
{
    NotchAction action(Kind::submitReply);
    action.text = text;
    return action;
}
