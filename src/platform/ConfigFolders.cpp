#include "platform/ConfigFolders.h"

#include <QDir>
#include <QStandardPaths>

QString ConfigFolders::user()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Qt 6.4 takes a relative $XDG_CONFIG_HOME as it is; the base directory rules say to ignore one.
    return QDir::isAbsolutePath(folder) ? folder : QDir::homePath() + QStringLiteral("/.config");
}

QStringList ConfigFolders::all()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The first is the user's own; an empty entry of $XDG_CONFIG_DIRS names no folder.
    folders.first() = user();
    folders.removeAll(QString());
    return folders;
}
