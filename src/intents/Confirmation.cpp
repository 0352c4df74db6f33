/*
 * Holds the fixed texts for confirmations: names and button labels by kind, and the wording for a
 * decline.
 */
#include "intents/Confirmation.h"

QString Confirmation::kindName(ConfirmationActionName kind)
{
    return kind == ConfirmationActionName::send ? QStringLiteral(".send") : QStringLiteral(".continue");
}

QString Confirmation::confirmingButtonText(ConfirmationActionName kind)
{
    return kind == ConfirmationActionName::send ? QStringLiteral("发送") : QStringLiteral("继续");
}

QString ConfirmationDeclined::description()
{
    return QStringLiteral("已取消。");
}

const char *ConfirmationDeclined::what() const noexcept
{
    // Repeats description() as a literal, whose pointer stays valid; change both together.
    return "已取消。";
}
