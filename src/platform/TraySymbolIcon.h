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

} // namespace TraySymbolIcon
