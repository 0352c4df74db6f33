#!/usr/bin/env bash
# Runs a benchmark on a private Xvfb screen and a private session bus that activates nothing, as the tray
# benchmarks need: Qt's tray item docks only on xcb. Usage: bench/xvfb-session.sh <benchmark> [arguments…]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private-screen.sh"
start_private_screen
dbus-run-session --config-file="$here/../tests/session-bus.conf" -- "$@"
