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

# --- Analytics and local notifications -------------------------------------------------
# The outbox (SQLite), the uploader (libcurl) and its test collector (cpp-httplib); desktop
# notifications over D-Bus (libnotify) and, for their tests, a private session bus
# (dbus-daemon) with a notification server of the tests' own (GLib's GDBus).
PACKAGES+=(
  libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libnotify-dev libglib2.0-dev dbus-daemon
)
# --- end of analytics and local notifications --------------------------------------------

# Stack traces in the log and the debug console: function names and source lines (elfutils).
PACKAGES+=(libdw-dev)

# --- Style: the layout (make format-check) and clang-tidy's checks (make tidy) -----------
PACKAGES+=(clang-format-14 clang-tidy-14)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Runs a command as root (through sudo when not root).
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "install-deps: need root or sudo to run: $*" >&2
    exit 1
  fi
}
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# ---- Cross build for ARM64 (make cross-test) --------------------------------------------------
# Only with the argument `arm64`: the cross compiler, qemu-user, and the arm64 variant of every
# architecture-specific development package above (multiarch, installed beside the amd64 ones).
# Header-only and architecture-independent packages serve both. Idempotent like the rest.
if [ "${1:-}" = arm64 ]; then
  # Host-only: the sanitizer runtime of the host's clang; benchmarks are not cross-built.
  HOST_ONLY=(libclang-rt-14-dev libbenchmark-dev)
  CROSS=(g++-aarch64-linux-gnu qemu-user)
  for p in "${PACKAGES[@]}"; do
    case "$p" in lib*-dev) ;; *) continue ;; esac
    [[ " ${HOST_ONLY[*]} " == *" $p "* ]] && continue
    [ "$(dpkg-query -W -f='${Multi-Arch}' "$p" 2>/dev/null)" = same ] && CROSS+=("$p:arm64")
  done
  # SDL2_mixer pulls in a JACK development package through "libjack-dev | libjack-jackd2-dev";
  # apt takes the first for amd64 and then cannot pair the arm64 side by itself: name it.
  if [[ " ${CROSS[*]} " == *" libsdl2-mixer-dev:arm64 "* ]]; then CROSS+=(libjack-dev:arm64); fi
  cross_missing=()
  for p in "${CROSS[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      cross_missing+=("$p")
    fi
  done
  if [ ${#cross_missing[@]} -ne 0 ]; then
    echo "install-deps: installing for the ARM64 cross build: ${cross_missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
      as_root dpkg --add-architecture arm64
    fi
    # Waits for another install on the machine rather than failing on its lock.
    as_root apt-get -o DPkg::Lock::Timeout=600 update -q
    as_root apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${cross_missing[@]}"
  fi
fi

# ---- Web build (make web) ---------------------------------------------------------------------
# Only with the argument `web`: Debian's emscripten and Chromium (for the page's tests), and the C
# libraries the game links, built for WebAssembly from Debian's own source packages (emscripten's
# ports would download). The source packages come through a source list and apt state of this
# script's own, so the machine's package lists are never touched. The built libraries go to a
# cache outside the clone, named by their versions: a second run finds them and builds nothing.
if [ "${1:-}" = web ]; then
  WEB_PKGS=(emscripten chromium dpkg-dev)
  web_missing=()
  for p in "${WEB_PKGS[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      web_missing+=("$p")
    fi
  done
  if [ ${#web_missing[@]} -ne 0 ]; then
    echo "install-deps: installing for the web build: ${web_missing[*]}"
    as_root apt-get -o DPkg::Lock::Timeout=600 update -q
    as_root apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${web_missing[@]}"
  fi
  bash "$(dirname "$0")/build-web-libs.sh"
fi
