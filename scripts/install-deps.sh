#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests need.
# Does nothing when everything is present; runs apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libsdl2-dev libepoxy-dev libgles-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  xvfb xauth fonts-dejavu-core
  libbullet-dev libbox2d-dev nlohmann-json3-dev libcli11-dev libcurl4-openssl-dev
  libcpp-httplib-dev libssl-dev libsqlite3-dev sqlite3 libstb-dev libglm-dev libspdlog-dev libtweeny-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsigc++-3.0-dev
  libnotify-dev libnotify-bin dunst dbus-daemon dbus-x11
  python3
  # sound: mixing and decoding, and sox to measure recorded output in the tests
  libsdl2-mixer-dev sox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
