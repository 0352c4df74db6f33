/*
 * Prints a string to a C stream by byte count, so embedded NULs are written too.
 */
#include "common/Console.h"

#include <QByteArray>

namespace Console {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace Console
