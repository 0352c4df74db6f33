#!/usr/bin/env bash
# Runs capsule_idle on a private Xvfb screen (1920 × 1080) with openbox, at scale 1 and 2, without and with
# a compositor (xcompmgr). Usage: bench/capsule_idle.sh <build dir> [seconds] [capsule_idle arguments…]
set -euo pipefail
build=${1:?build directory}
shift
bench="$build/bench/capsule_idle"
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
compositor=""
cleanup() {
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
    kill "$wm" "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
xdotool mousemove 100 900
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale dbus-run-session -- "$bench" "$@"
done
xcompmgr >/dev/null 2>&1 &
compositor=$!
sleep 1
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale dbus-run-session -- "$bench" "$@"
done
