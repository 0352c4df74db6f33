#pragma once

#include <functional>

class QWidget;

// The keys with which a desktop user closes a window: Ctrl+W and Escape.
namespace WindowKeys {

// Ctrl+W closes `window`. Escape first asks `escapeFirst`, which returns true when it had a use
// for the key (a search to clear, say); otherwise Escape closes the window too.
void install(QWidget &window, std::function<bool()> escapeFirst = {});

} // namespace WindowKeys
