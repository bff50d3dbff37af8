# Shared by scripts/run and scripts/test: Debian packages and the CMake build.
# shellcheck shell=bash

ORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ORVEL_BUILD="${ORVEL_BUILD:-$ORVEL_ROOT/build}"

# Everything the build, the app and the tests need from Debian 12.
ORVEL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev
  qt6-websockets-dev qtkeychain-qt6-dev libqt6sql6-sqlite libqt6svg6
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qttest
  qml6-module-qt5compat-graphicaleffects qml6-module-qtmultimedia
  qt6-qpa-plugins
  libx11-dev libxtst-dev libxfixes-dev libxi-dev libpulse-dev
  xvfb xdotool x11-utils openbox pulseaudio pulseaudio-utils dbus dbus-x11 gnome-keyring libsecret-tools
  espeak-ng sox zsh libgl-dev procps psmisc desktop-file-utils xterm xclip tk
  at-spi2-core libatspi2.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-inter fonts-quicksand fonts-jetbrains-mono fonts-material-design-icons-iconfont fonts-noto-color-emoji
)

orvel_missing_packages() {
  local pkg missing=()
  for pkg in "${ORVEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

orvel_install_packages() {
  local missing
  missing="$(orvel_missing_packages)"
  [ -z "$missing" ] && return 0
  echo "[scripts] Installing missing Debian packages: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing
}

# Configures build/ once, then builds the given targets (and what they need),
# or everything when none are given. ORVEL_BUILD_JOBS sets the number of
# parallel jobs (one per core by default).
orvel_build() {
  if [ ! -f "$ORVEL_BUILD/build.ninja" ]; then
    cmake -S "$ORVEL_ROOT" -B "$ORVEL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      ${ORVEL_CMAKE_ARGS:-}
  fi
  local targets=() target
  for target in "$@"; do
    targets+=(--target "$target")
  done
  cmake --build "$ORVEL_BUILD" --parallel "${ORVEL_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
}
