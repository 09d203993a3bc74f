#!/usr/bin/env bash
# Builds the C libraries of the web build with emcmake from Debian's source packages into
# ~/.cache/swayshot/web-<versions> (SWAYSHOT_WEB_LIBS overrides), and prints that folder.
# Does nothing when the folder is complete. scripts/install-deps.sh web runs it.
set -euo pipefail

# Debian 12's versions; a change here makes a new cache folder.
SDL2_VERSION=2.26.5
BULLET_VERSION=3.24
BOX2D_VERSION=2.4.1
SQLITE_VERSION=3.40.1
MIXER_VERSION=2.6.2

CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/swayshot"
PREFIX="${SWAYSHOT_WEB_LIBS:-$CACHE_ROOT/web-sdl2-$SDL2_VERSION-bullet-$BULLET_VERSION-box2d-$BOX2D_VERSION-sqlite-$SQLITE_VERSION-mixer-$MIXER_VERSION}"
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

# emscripten's tools need Debian's node modules.
export NODE_PATH=/usr/share/nodejs
JOBS="${JOBS:-$(nproc)}"
WORK="$PREFIX.work"
rm -rf "$WORK" "$PREFIX"
mkdir -p "$WORK/apt/lists/partial" "$WORK/apt/cache/archives/partial" "$WORK/src" "$PREFIX/include" "$PREFIX/lib"

# A deb-src list of our own, at the address of the machine's own Debian list.
uri=$(grep -hoE '^URIs: *[^ ]+' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | grep -v security | head -1 || true)
[ -n "$uri" ] || uri=$(grep -hoE '^deb +[^ ]+' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | head -1 || true)
[ -n "$uri" ] || uri=http://deb.debian.org/debian
cat >"$WORK/apt/web-src.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
APT_OPTS=(-o "Dir::Etc::sourcelist=$WORK/apt/web-src.sources" -o Dir::Etc::sourceparts=-
  -o "Dir::State::Lists=$WORK/apt/lists" -o "Dir::Cache=$WORK/apt/cache" -o Debug::NoLocking=1)
echo "build-web-libs: fetching the source packages into $WORK/src" >&2
apt-get "${APT_OPTS[@]}" update -q >&2
fetch() {  # source package, expected upstream version
  (cd "$WORK/src" && apt-get "${APT_OPTS[@]}" source --download-only "$1" >&2)
  local dsc
  dsc=$(ls "$WORK/src/$1"_*.dsc | head -1)
  case "$(basename "$dsc")" in
    "$1_$2"*) ;;
    *) echo "build-web-libs: $1 is not version $2 ($dsc)" >&2; exit 1 ;;
  esac
  (cd "$WORK/src" && dpkg-source -x --no-check "$dsc" "$1" >&2)
}
fetch libsdl2 "$SDL2_VERSION"
fetch bullet "$BULLET_VERSION"
fetch box2d "$BOX2D_VERSION"
fetch sqlite3 "$SQLITE_VERSION"
fetch libsdl2-mixer "$MIXER_VERSION"

EMCM=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
  -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX")
cd "$WORK"

echo "build-web-libs: SDL2 $SDL2_VERSION" >&2
"${EMCM[@]}" -S src/libsdl2 -B b/sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF >&2
cmake --build b/sdl2 -j "$JOBS" >&2
cmake --install b/sdl2 >&2

echo "build-web-libs: Bullet $BULLET_VERSION (float)" >&2
"${EMCM[@]}" -S src/bullet -B b/bullet -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=OFF >&2
cmake --build b/bullet -j "$JOBS" --target LinearMath BulletCollision BulletDynamics >&2
mkdir -p "$PREFIX/include/bullet"
(cd src/bullet/src && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
find b/bullet -name 'libLinearMath.a' -o -name 'libBulletCollision.a' -o -name 'libBulletDynamics.a' \
  | xargs -I{} cp {} "$PREFIX/lib/"

echo "build-web-libs: Box2D $BOX2D_VERSION" >&2
"${EMCM[@]}" -S src/box2d -B b/box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
  -DBOX2D_BUILD_DOCS=OFF -DBUILD_SHARED_LIBS=OFF >&2
cmake --build b/box2d -j "$JOBS" >&2
cmake --install b/box2d >&2

echo "build-web-libs: SQLite $SQLITE_VERSION (amalgamation)" >&2
mkdir -p b/sqlite
(cd b/sqlite && ../../src/sqlite3/configure --disable-tcl >&2 && make -j "$JOBS" sqlite3.c >&2)
emcc -O2 -c b/sqlite/sqlite3.c -o b/sqlite/sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION >&2
emar rcs "$PREFIX/lib/libsqlite3.a" b/sqlite/sqlite3.o
cp b/sqlite/sqlite3.h b/sqlite/sqlite3ext.h "$PREFIX/include/" 2>/dev/null || cp b/sqlite/sqlite3.h "$PREFIX/include/"

echo "build-web-libs: SDL2_mixer $MIXER_VERSION (WAV only)" >&2
"${EMCM[@]}" -S src/libsdl2-mixer -B b/mixer -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_DEPS_SHARED=OFF >&2
cmake --build b/mixer -j "$JOBS" >&2
cmake --install b/mixer >&2

# Bullet's own install is left out (it installs every library); its package file is written here.
mkdir -p "$PREFIX/lib/pkgconfig"
cat >"$PREFIX/lib/pkgconfig/bullet.pc" <<'PC'
prefix=${pcfiledir}/../..
Name: bullet
Description: Bullet physics (float), the three libraries the game uses
Version: 3.24
Cflags: -I${prefix}/include/bullet
Libs: -L${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath
PC

touch "$PREFIX/.complete"
cd /
rm -rf "$WORK"
echo "$PREFIX"
