#pragma once

#include <QString>

// The outcome of one run of the command-line tool, built whole once the child has ended.
struct CLIResult {
    // The child's exit status, or the number of the signal that ended it.
    qint32 exitCode = 0;
    // Both outputs decoded as UTF-8, every ill-formed sequence replaced with U+FFFD.
    QString standardOutput;
    QString standardError;

    friend bool operator==(const CLIResult &, const CLIResult &) = default;
};
