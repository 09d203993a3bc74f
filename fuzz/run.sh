#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time.
#   fuzz/run.sh <build-dir> <seconds per target> [target...]   (default: every target)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/fuzz}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(csv json)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed" >&2
  exit 1
fi
# Seeds of each target, read only; the asset files are seeds of the JSON reader too.
declare -A seeds=([csv]="$here/corpus/csv" [json]="$here/corpus/json $here/../assets")
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
for t in "${targets[@]}"; do
  [ -n "${seeds[$t]:-}" ] || { echo "fuzz: no target '$t' (targets: ${!seeds[*]})" >&2; exit 2; }
  cmake --build "$build" --target "${t}_fuzz"
done
for t in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the checked-in seeds are only read.
  work="$build/corpus-$t"
  mkdir -p "$work"
  # shellcheck disable=SC2086  # the seed list splits into directories
  "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" ${seeds[$t]}
done
