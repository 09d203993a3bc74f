#!/usr/bin/env bash
# make cross-test: the game, its tools and its tests built for 64-bit ARM (the phones' CPU) and
# run under qemu-user; the seeded runner run compared between x86-64 and ARM64; and the
# renderer built against the GL ES 3.0 headers alone and run natively.
#   scripts/cross-test.sh HOST_BUILD CROSS_BUILD GLES3_BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
HOST=${1:-build/release}
CROSS=${2:-build/cross-arm64}
GLES3=${3:-build/gles3-only}
JOBS=${JOBS:-$(nproc)}
SKIPS=tests/cross/not-under-emulation.txt
TIMEFORMAT='  (%R s wall, %U s user, %S s system)'
started=$SECONDS
export SWAYSHOT_ASSETS=$PWD/assets

step() { printf '\n== cross-test: %s\n' "$*"; }

step "the cross toolchain, qemu-user and the arm64 packages"
time bash scripts/install-deps.sh arm64

step "building for aarch64 in $CROSS"
# The phone's configuration: no benchmarks, and the renderer on the GL ES 3.0 headers alone.
cmake --no-warn-unused-cli -S . -B "$CROSS" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DSWAYSHOT_BENCH=OFF -DSWAYSHOT_GLES3_ONLY=ON > /dev/null
time cmake --build "$CROSS" -j "$JOBS"

step "tests under qemu-aarch64"
patterns=()
echo "left out under emulation ($SKIPS):"
while IFS=$'\t' read -r pattern reason; do
  [[ -z "$pattern" || "$pattern" == \#* ]] && continue
  if [ -z "$reason" ]; then
    echo "$SKIPS: '$pattern' has no reason (pattern, a tab, then why)" >&2
    exit 1
  fi
  patterns+=("$pattern")
  printf '  %-36s %s\n' "$pattern" "$reason"
done < "$SKIPS"
exclude=$(IFS='|'; echo "${patterns[*]}")
names() { sed -n 's/^ *Test *#[0-9]*: //p'; }
(cd "$CROSS" && ctest -N) | names > "$CROSS/all-tests.txt"
for pattern in "${patterns[@]}"; do
  if ! grep -Eq -- "$pattern" "$CROSS/all-tests.txt"; then
    echo "$SKIPS: '$pattern' matches no test any more: remove it" >&2
    exit 1
  fi
done
(cd "$CROSS" && ctest -N -E "$exclude") | names > "$CROSS/tests-under-emulation.txt"
echo "run under emulation: $(wc -l < "$CROSS/tests-under-emulation.txt") of $(wc -l < "$CROSS/all-tests.txt") tests:"
sed 's/^/  /' "$CROSS/tests-under-emulation.txt"
rm -f "$CROSS/emulated.xml"
time (cd "$CROSS" && ctest -j "$JOBS" --timeout 300 --output-on-failure -E "$exclude" --output-junit emulated.xml)
# A test that skips itself under emulation would pass unseen: only the list above may leave out.
skipped=$(python3 -c '
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if t.get("status") == "notrun" or t.find("skipped") is not None:
        print(" ", t.get("name"))' "$CROSS/emulated.xml")
if [ -n "$skipped" ]; then
  printf 'skipped under emulation without a reason in %s:\n%s\n' "$SKIPS" "$skipped" >&2
  exit 1
fi

step "determinism: the seeded runner run on x86-64 and on ARM64"
if [ ! -f "$HOST/build.ninja" ]; then cmake -S . -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null; fi
cmake --build "$HOST" -j "$JOBS" --target runner_trace
# Events (tracks, poses, the suit, shots, hits) and their frames must be the same; numbers may
# differ by the tolerance at most, and the largest difference is printed.
for seed in 7 1234; do
  "$HOST/tests/determinism/runner_trace" --seed "$seed" --out "$CROSS/runner-$seed-x86_64.trace"
  qemu-aarch64 "$CROSS/tests/determinism/runner_trace" --seed "$seed" --out "$CROSS/runner-$seed-aarch64.trace"
  printf 'seed %s: ' "$seed"
  "$HOST/tests/determinism/runner_trace" --compare "$CROSS/runner-$seed-x86_64.trace" "$CROSS/runner-$seed-aarch64.trace" \
    --tolerance 1e-4
done

step "determinism: the bot's campaign replays, recorded on one CPU, played back on the other"
cmake --build "$HOST" -j "$JOBS" --target swayshot swayshot-tools
# Both builds come from this tree, so they share a build id and accept each other's replays.
rm -rf "$CROSS/replays-x86_64" "$CROSS/replays-aarch64"
"$HOST/swayshot" --headless --bot --seed 7 --data-dir "$CROSS/replays-x86_64" > /dev/null
qemu-aarch64 "$CROSS/swayshot" --headless --bot --seed 7 --data-dir "$CROSS/replays-aarch64" > /dev/null
echo "recorded on x86-64, played on ARM64:"
time qemu-aarch64 "$CROSS/swayshot-tools" replay verify "$CROSS"/replays-x86_64/replays/*.swreplay
echo "recorded on ARM64, played on x86-64:"
time "$HOST/swayshot-tools" replay verify "$CROSS"/replays-aarch64/replays/*.swreplay

step "the renderer against the GL ES 3.0 headers and libGLESv2 alone, run natively in $GLES3"
cmake -S . -B "$GLES3" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWAYSHOT_GLES3_ONLY=ON -DSWAYSHOT_BENCH=OFF > /dev/null
time cmake --build "$GLES3" -j "$JOBS" --target engine_render_tests swayshot
if ldd "$GLES3/swayshot" | grep -q epoxy; then
  echo "$GLES3/swayshot still loads GL through epoxy" >&2
  exit 1
fi
(cd "$GLES3" && ./tests/engine/render/engine_render_tests --gtest_brief=1)
mkdir -p build/screenshots
rm -f build/screenshots/gles3-only.png
SDL_VIDEODRIVER=offscreen "$GLES3/swayshot" --screenshot build/screenshots/gles3-only.png --frames 5 --data-dir "$GLES3/shot-data"
test -s build/screenshots/gles3-only.png

printf '\ncross-test passed in %d s\n' $((SECONDS - started))
