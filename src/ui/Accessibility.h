#pragma once

// What assistive technology is told about the application's own widgets beyond Qt's defaults: every
// top-level window is a window named by its title, every SelectableText is static text with its text.
// Once per process, after the application object exists.
namespace Accessibility {

void install();

} // namespace Accessibility
