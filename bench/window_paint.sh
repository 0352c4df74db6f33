#!/usr/bin/env bash
# Runs window_paint on a private Xvfb screen (1920 × 1080, xcb) with openbox, on a private session bus
# that activates nothing. Usage: bench/window_paint.sh <build dir> [runs]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private-screen.sh"
start_private_screen
start_window_manager
dbus-run-session --config-file="$here/../tests/session-bus.conf" -- "$build/bench/window_paint" "$@"
