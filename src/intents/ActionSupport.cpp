/*
 * Strips typed handles at both ends only, so " @ann " becomes "ann".
 */
#include "intents/ActionSupport.h"

#include "common/Text.h"

QString ActionSupport::typedHandle(const QString &text)
{
    return Text::trimCharacters(text, QStringLiteral("@ "));
}
