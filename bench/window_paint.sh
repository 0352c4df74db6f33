#!/usr/bin/env bash
# Runs window_paint on a private Xvfb screen (1920 × 1080, xcb) with openbox, on a private session bus
# that activates nothing. Usage: bench/window_paint.sh <build dir> [runs]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
fd_file=$(mktemp -u)
mkfifo "$fd_file"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fd_file"
rm -f "$fd_file"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
openbox >/dev/null 2>&1 &
wm=$!
cleanup() {
    kill "$wm" "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
dbus-run-session --config-file="$here/../tests/session-bus.conf" -- "$build/bench/window_paint" "$@"
