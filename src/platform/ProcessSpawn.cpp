/*
 * Turns an argument list and three stream choices into one posix_spawn call. The stream choices
 * become file actions that the child runs in order before the new program is loaded, the signal
 * set-up becomes spawn attributes, and both objects are released once the call has returned.
 */
#include "platform/ProcessSpawn.h"

#include <QFile>

#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace ProcessSpawn {

namespace {

void addStream(posix_spawn_file_actions_t &actions, int source, int target)
{
    // `inherited` matches neither branch: with no action added, the child keeps the application's
    // stream.
    if (source == nullDevice)
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    else if (source >= 0)
        posix_spawn_file_actions_adddup2(&actions, source, target);
}

} // namespace

int start(const QStringList &arguments, const Options &options, pid_t &pid)
{
    if (arguments.isEmpty())
        return EINVAL;
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    storage.reserve(static_cast<size_t>(arguments.size()));
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    // argv holds bare pointers into `storage`, so they are taken only once it is filled, and it
    // must live until posix_spawn returns.
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    addStream(actions, options.standardInput, STDIN_FILENO);
    addStream(actions, options.standardOutput, STDOUT_FILENO);
    addStream(actions, options.standardError, STDERR_FILENO);
    // Has to follow the three streams: a source descriptor of 3 or more must still be open when it
    // is copied.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigset_t mask;
    // Signals the application ignores would otherwise stay ignored in the new program.
    sigfillset(&defaults);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    const int result = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

} // namespace ProcessSpawn
