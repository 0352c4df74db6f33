/*
 * Looks the icon up by theme name, with the bundled SVG as fallback.
 */
#include "platform/ApplicationIcon.h"

#include <QString>

namespace ApplicationIcon {

QIcon icon()
{
    return QIcon::fromTheme(QLatin1String(themeName), QIcon(QLatin1String(bundledPath)));
}

} // namespace ApplicationIcon
