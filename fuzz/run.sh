#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time.
#   fuzz/run.sh <build-dir> <seconds per target>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/fuzz}
seconds=${2:-60}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed" >&2
  exit 1
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build"
# New inputs go to a scratch corpus; the checked-in seeds are only read.
work="$build/corpus-csv"
mkdir -p "$work"
"$build/csv_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work" "$here/corpus/csv"
