#!/usr/bin/env bash
# Runs a benchmark on a private Xvfb screen and a private session bus that activates nothing, as the tray
# benchmarks need: Qt's tray item docks only on xcb. Usage: bench/xvfb-session.sh <benchmark> [arguments…]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fd_file=$(mktemp -u)
mkfifo "$fd_file"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fd_file"
rm -f "$fd_file"
trap 'kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true' EXIT
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
runtime=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 0700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
dbus-run-session --config-file="$here/../tests/session-bus.conf" -- "$@"
