# Sourced by scripts/run and scripts/test: installs the Debian packages that are missing.

QUILLMOTE_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev
    qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev libsystemd-dev libicu-dev
    libcanberra-dev sound-theme-freedesktop libxcb1-dev libxcb-shape0-dev
    fonts-noto-cjk fonts-dejavu-core fonts-noto-color-emoji
    dbus-daemon dbus
    socat
)

QUILLMOTE_TEST_PACKAGES=(
    xvfb xauth dunst xfce4-notifyd xfce4-panel xdotool trayer x11-utils openbox xfwm4 xcompmgr
    desktop-file-utils appstream libglib2.0-bin
    clang libclang-rt-14-dev clang-format
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    python3
)

install_missing_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
