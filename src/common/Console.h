#pragma once

#include <QString>

#include <cstdio>

// Text for a terminal: what the command-line fronts print.
namespace Console {

// Writes `text` as UTF-8 and flushes at once, so that the order of standard output and error holds.
void write(std::FILE *stream, const QString &text);

} // namespace Console
