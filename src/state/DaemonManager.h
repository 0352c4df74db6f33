#pragma once

#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

class Logger;

// Starts the tool's supervision web server (`quillmote web --port N`) when the state client finds it
// silent, and never has two such children running at once. The child is never stopped: it runs in a
// session of its own with its standard streams on the null device and outlives the application.
class DaemonManager {
public:
    static DaemonManager &shared();

    // True when a child of this application runs, one found running or one just started; false when
    // the tool cannot be located or started. Writes its lines on `log`. Blocks only on the lock and on
    // locating the tool; called on the main thread.
    bool spawnWebServer(qint64 port, const Logger &log);

    // The process id of the child last started, while it runs.
    std::optional<pid_t> runningChild() const;

private:
    struct Child {
        pid_t pid;
    };

    DaemonManager() = default;
    bool isRunning(const Child &child) const;
    // Waits on a thread of its own for the child's end, then forgets it unless a newer one took its place.
    void watch(std::shared_ptr<const Child> child);

    mutable std::mutex m_lock;
    std::shared_ptr<const Child> m_child; // guarded by m_lock
};
