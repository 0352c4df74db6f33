#pragma once

#include <QObject>

#include <initializer_list>

// Turns SIGINT and SIGTERM into a normal quit of the application's event loop.
namespace UnixSignals {

// Installs handlers for `signals` that make QCoreApplication quit. Call once, after the application exists.
void quitOn(std::initializer_list<int> signals);

} // namespace UnixSignals
