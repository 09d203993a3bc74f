#!/usr/bin/env bash
# Lays out the web build's folder: the page and its files (web/, copied as they are) and the
# build's swayshot.js, swayshot.wasm and swayshot.data, with build-id.txt naming this build (a
# hash of those three) for the page's versioned cache.
#   scripts/web-package.sh CMAKE_BUILD_DIR OUT_DIR
set -euo pipefail
build="$1"
out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
rm -rf "$out"
mkdir -p "$out"
if [ -d "$root/web" ]; then cp -R "$root/web/." "$out/"; fi
for f in swayshot.js swayshot.wasm swayshot.data; do cp "$build/$f" "$out/$f"; done
(cd "$out" && cat swayshot.js swayshot.wasm swayshot.data | sha256sum | cut -c1-16) >"$out/build-id.txt"
echo "web: $out ($(du -sh "$out" | cut -f1)): swayshot.wasm $(du -k "$out/swayshot.wasm" | cut -f1) KB, swayshot.data $(du -k "$out/swayshot.data" | cut -f1) KB"
