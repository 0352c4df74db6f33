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
test_group=""
# Whatever the test started and left (a test that crashed leaves its fixtures) ends with it: left running,
# it would hold ctest's output pipe until ctest's time-out.
end_test_group() {
    kill -TERM -- "-$test_group" 2>/dev/null || return 0
    for _ in $(seq 20); do
        kill -0 -- "-$test_group" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL -- "-$test_group" 2>/dev/null || true
}
cleanup() {
    [ -n "$test_group" ] && end_test_group
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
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

# Job control puts the test in a process group of its own, which cleanup ends.
set -m
dbus-run-session --config-file="$here/session-bus.conf" -- "$@" &
test_group=$!
set +m
status=0
wait "$test_group" || status=$?
exit "$status"
