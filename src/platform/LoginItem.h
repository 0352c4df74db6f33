#pragma once

#include <QString>

#include <optional>

// Starting at login through XDG autostart ($XDG_CONFIG_HOME/autostart/com.quillmote.Notifier.desktop).
namespace LoginItem {

enum class Status { registered, notRegistered };

struct RegisterResult {
    bool ok;
    QString error;
};

QString autostartFile();
// Registered when the autostart file exists, also one the user disabled in it.
Status status();
// Writes the autostart file, starting `executable` (an absolute path).
RegisterResult registerApp(const QString &executable);

// `executable` quoted for an Exec= line of a desktop entry.
QString execValue(const QString &executable);

// Where `cmake --install` puts the executable, as configured for this build.
QString installedExecutable();

// What the autostart file says, as far as starting at login goes.
struct AutostartEntry {
    QString program;  // the Exec line's program, unquoted; empty when there is none
    bool switchedOff; // Hidden=true or X-GNOME-Autostart-enabled=false
};
// The autostart file's entry; nothing when there is no file or it cannot be read.
std::optional<AutostartEntry> readAutostartEntry();

enum class Plan {
    write,           // no entry, or one that starts a missing program or one this install replaces
    keep,            // an entry that starts this program or another working one
    keepSwitchedOff, // the user turned the entry off: that choice stands
};
// What the program at `executable` does with the autostart entry. A build-tree program (not at
// `installed`) replaces only an entry whose program is missing; the installed one also replaces an
// entry that starts a build tree's program (one beside a CMakeCache.txt).
Plan plan(const std::optional<AutostartEntry> &entry, const QString &executable, const QString &installed);

} // namespace LoginItem
