#pragma once

#include <QObject>

#include <initializer_list>

// Turns termination signals (SIGINT, SIGTERM, SIGHUP) into a normal quit of the application's event loop,
// so the usual clean-up (the socket file among it) runs.
namespace UnixSignals {

// Installs handlers for `signals` that make QCoreApplication quit. Call once, after the application exists.
void quitOn(std::initializer_list<int> signals);

} // namespace UnixSignals
