#!/usr/bin/env bash
# Runs capsule_idle on a private Xvfb screen (1920 × 1080) with openbox, at scale 1 and 2, without and with
# a compositor (xcompmgr). Usage: bench/capsule_idle.sh <build dir> [seconds] [capsule_idle arguments…]
set -euo pipefail
build=${1:?build directory}
shift
bench="$build/bench/capsule_idle"
source "$(dirname "$0")/private-screen.sh"
start_private_screen
start_window_manager
xdotool mousemove 100 900
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale dbus-run-session -- "$bench" "$@"
done
xcompmgr >/dev/null 2>&1 &
keep_until_exit $!
sleep 1
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale dbus-run-session -- "$bench" "$@"
done
