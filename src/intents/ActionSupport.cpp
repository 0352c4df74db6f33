#include "intents/ActionSupport.h"

#include "common/Text.h"

QString ActionSupport::typedHandle(const QString &text)
{
    return Text::trimCharacters(text, QStringLiteral("@ "));
}

QString ActionSupport::boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
