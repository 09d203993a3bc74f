#!/usr/bin/env bash
# Runs every benchmark binary of a Release build tree; each prints its BENCH lines.
set -euo pipefail
build=${1:-build/release}
status=0
while IFS= read -r bin; do
  echo "== $(basename "$bin")" >&2
  "$bin" || { echo "benchmark $(basename "$bin") failed" >&2; status=1; }
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort)
exit $status
