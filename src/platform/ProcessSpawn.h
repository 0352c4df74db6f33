#pragma once

#include <QStringList>

#include <sys/types.h>

// Starts child processes without a shell and without Qt's process object, which would end them with the
// application.
namespace ProcessSpawn {

// What one of the child's standard streams is: the application's own, the null device, or (any value
// of 0 or more) a copy of that file descriptor of the application.
inline constexpr int inherited = -1;
inline constexpr int nullDevice = -2;

struct Options {
    int standardInput = inherited;
    int standardOutput = inherited;
    int standardError = inherited;
    // A session of its own: no controlling terminal, and no signal sent to the application's process
    // group (a Ctrl-C in the terminal) reaches it.
    bool newSession = false;
};

// Starts the file at `arguments[0]` (not searched on PATH; a relative path is taken from the working
// directory) with the rest as its arguments and the application's environment. The child gets default
// signal handling, an empty signal mask, none of the application's other files and the descriptor limit
// the application started with (DescriptorLimit). Returns 0 and sets `pid`, or returns the error number
// of the failed start.
int start(const QStringList &arguments, const Options &options, pid_t &pid);

} // namespace ProcessSpawn
