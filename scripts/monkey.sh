#!/usr/bin/env bash
# Runs the monkey bot over seeds FIRST .. FIRST+SEEDS-1 in parallel, each in its own data
# directory, then lists the seeds that found a fault, grouped by the kind of fault.
# Usage: scripts/monkey.sh BUILD_DIR SEEDS [FIRST] (JOBS sets the parallel runs).
set -euo pipefail

build=${1:?build directory}
seeds=${2:?number of seeds}
first=${3:-1}
jobs=${JOBS:-$(nproc)}
game="$build/swayshot"
out="$build/monkey"

case "$seeds$first" in *[!0-9]*) echo "monkey: SEEDS and FIRST must be whole numbers" >&2; exit 2 ;; esac
[ -x "$game" ] || { echo "monkey: $game is not built" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out"

export game out
one() {
  local seed=$1 dir="$out/$1"
  mkdir -p "$dir/data"
  local rc=0
  timeout 300 "$game" --headless --bot --monkey --seed "$seed" --data-dir "$dir/data" >"$dir/out.txt" 2>"$dir/err.txt" || rc=$?
  echo "$rc" >"$dir/rc"
}
export -f one

seq "$first" $((first + seeds - 1)) | xargs -P "$jobs" -I{} bash -c 'one {}'

clean=0
: >"$out/failures.txt"
for seed in $(seq "$first" $((first + seeds - 1))); do
  dir="$out/$seed"
  if [ "$(cat "$dir/rc")" = 0 ]; then
    clean=$((clean + 1))
    continue
  fi
  what=$(grep -m1 "^monkey seed=$seed " "$dir/err.txt" | sed "s/^monkey seed=$seed //" || true)
  [ -n "$what" ] || what="crash: exit $(cat "$dir/rc"): $(tail -n 1 "$dir/err.txt")"
  printf '%s\t%s\n' "$seed" "$what" >>"$out/failures.txt"
done

failed=$((seeds - clean))
echo "MONKEY seeds=$seeds clean=$clean failed=$failed (outputs in $out/<seed>/)"
if [ "$failed" -gt 0 ]; then
  echo "failures by kind (count, kind, example seeds):"
  # A kind is the message without its numbers and without the runner's whereabouts.
  awk -F'\t' -v OFS='\t' '{ sub(/: the runner at .*/, "", $2); gsub(/[0-9]+(\.[0-9]+)?/, "N", $2); print }' \
    "$out/failures.txt" >"$out/kinds.txt"
  cut -f2 "$out/kinds.txt" | sort | uniq -c | sort -rn | while read -r n kind; do
    examples=$(awk -F'\t' -v k="$kind" '$2 == k { print $1 }' "$out/kinds.txt" | head -n 5 | paste -sd, -)
    echo "  $n  $kind  (seeds $examples)"
  done
  echo "each failure:"
  sed 's/^/  seed /' "$out/failures.txt"
  exit 1
fi
