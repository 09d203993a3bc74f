#!/usr/bin/env bash
# Runs every benchmark binary of a Release build tree; each prints its BENCH lines.
set -euo pipefail
build=${1:-build/release}
status=0
while IFS= read -r bin; do
  echo "== $(basename "$bin")" >&2
  "$bin" || { echo "benchmark $(basename "$bin") failed" >&2; status=1; }
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort)

# The web build in headless Chromium beside the native bot of this build (make web builds it).
web=${WEB_BUILD:-build/web}
if [ -f "$web/swayshot.wasm" ]; then
  echo "== web" >&2
  [ -f tests/web/node_modules/.package-lock.json ] ||
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  node bench/web/web-bench.mjs "$web" "$build/swayshot" || { echo "benchmark web failed" >&2; status=1; }
else
  echo "== web: no $web/swayshot.wasm, BENCH web not measured (make web builds it)" >&2
fi
exit $status
