#pragma once

#include <QString>

class QWidget;

// Saves and restores a window's frame under "<autosave name>/geometry" in the user defaults.
namespace WindowFrame {

// Restores the saved frame; false when none was saved.
bool restore(QWidget &window, const QString &autosaveName);
void save(const QWidget &window, const QString &autosaveName);
// Centres the window on its screen's available area.
void centre(QWidget &window);

} // namespace WindowFrame
