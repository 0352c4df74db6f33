/*
 * Finds icons by plain file lookup in the data locations; icon() falls back to the bundled
 * resource path when that lookup comes back empty.
 */
#include "platform/ApplicationIcon.h"

#include <QStandardPaths>

namespace ApplicationIcon {

QIcon icon()
{
    const QString installed = installedInHicolor(QLatin1String(themeName), {QStringLiteral("scalable")});
    return QIcon(installed.isEmpty() ? QLatin1String(bundledPath) : installed);
}

QString installedInHicolor(const QString &name, std::initializer_list<QString> folders)
{
    const QString file = name + QStringLiteral(".svg");
    for (const QString &folder : folders) {
        // locate() goes through all data locations for one folder before the next is tried, so
        // folder order outranks location order.
        const QString found =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/hicolor/") + folder + QStringLiteral("/apps/") + file);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace ApplicationIcon
