#!/bin/sh
# The web page's key to painted frame (bench/web_frame.mjs) in Debian's
# chromium, headless: builds the web build and the DevTools client as the
# browser test does, when they are missing, then adds the row to the results.
# Usage: bench/web_frame.sh [BUILD]    (default: build)
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
for tool in emcmake chromium npm; do
  command -v $tool >/dev/null 2>&1 || { echo "web_frame: $tool is not installed (make test-web installs it); not measured"; exit 0; }
done
jobs=${JOBS:-2}
(cd "$root" && NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null && cmake --build build-web -j "$jobs" >/dev/null) ||
  { echo "web_frame: the web build failed" >&2; exit 1; }
if ! cmp -s "$root/tests/web/package-lock.json" "$root/tests/web/node_modules/.tegn-lock" 2>/dev/null; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error) || exit 1
  cp "$root/tests/web/package-lock.json" "$root/tests/web/node_modules/.tegn-lock"
fi
out=$(node "$here/web_frame.mjs" "$root/build-web" 200) || { echo "web_frame: the page did not answer" >&2; exit 1; }
echo "  $out"
python3 - "$here" "$out" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import paired
r = json.loads(sys.argv[2])
paired.record("a cursor key to its painted frame", f"{r['keyToFrameMs']:.2f} ms",
              f"one frame {r['frameMs']:.2f} ms", (r["ratio"], r["min"], r["max"]), goal="≤ 1",
              group="The web page (headless Chromium, 1400 × 900)",
              note="the key event to the first animation frame after the canvas took its picture: "
                   "the page's key handling, the program's work in WebAssembly, the picture put")
PY
