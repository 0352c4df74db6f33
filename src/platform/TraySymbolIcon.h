#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Monochrome symbols from the resources (":/icons/<name>.svg"), painted in the palette's text colour of
// each icon mode, the way panels tint symbolic images.
namespace TraySymbolIcon {

QIcon make(const QString &name);
// The symbol painted in one fixed colour.
QIcon make(const QString &name, const QColor &colour);
// The symbol `name` as make() paints it, named `themeName` where that icon is installed in hicolor, the
// theme every icon theme falls back to: a status-notifier host then tints the named icon in its own text
// colour, and an XEmbed tray, which shows the pixels, gets the palette's text colour, not the grey the
// theme file is drawn in.
QIcon themed(const QString &themeName, const QString &name);

} // namespace TraySymbolIcon
