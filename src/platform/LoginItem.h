#pragma once

#include <QString>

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

} // namespace LoginItem
