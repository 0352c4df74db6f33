# Sourced by the benchmarks that need a real display. start_private_screen starts a private Xvfb screen
# (1920 × 1080) and points xcb at it; start_window_manager adds openbox; keep_until_exit ends a further
# helper with the script. All of them end when the sourcing script exits.
private_screen_pids=()

keep_until_exit() {
    private_screen_pids+=("$1")
}

stop_private_screen() {
    kill "${private_screen_pids[@]}" 2>/dev/null
    wait 2>/dev/null || true
}

start_private_screen() {
    local fd_file number
    fd_file=$(mktemp -u)
    mkfifo "$fd_file"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
    keep_until_exit $!
    trap stop_private_screen EXIT
    read -r number <"$fd_file"
    rm -f "$fd_file"
    export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    # mktemp makes it 0700, as the session bus and Qt want.
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
}

start_window_manager() {
    openbox >/dev/null 2>&1 &
    keep_until_exit $!
    sleep 1
}
