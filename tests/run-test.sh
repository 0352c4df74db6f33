#!/usr/bin/env bash
# Runs one test in a sandbox of its own: a fresh home and XDG directories, a 0700 runtime directory, a
# private session bus, and with --display a private Xvfb server and the xcb platform.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
display=0
if [ "${1:-}" = "--display" ]; then
    display=1
    shift
fi

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/qmt.XXXXXX")
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/state" "$sandbox/runtime"
chmod 0700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
    XDG_CACHE_HOME="$sandbox/cache" XDG_STATE_HOME="$sandbox/state" XDG_RUNTIME_DIR="$sandbox/runtime"
export QUILLMOTE_LOG_STDERR=1
unset QUILLMOTE_HOME QUILLMOTE_BIN

if [ "$display" -eq 1 ]; then
    read_fd="$sandbox/displayfd"
    mkfifo "$read_fd"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$read_fd" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r number <"$read_fd"
    export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
else
    export QT_QPA_PLATFORM=offscreen
fi

dbus-run-session --config-file="$here/session-bus.conf" -- "$@"
