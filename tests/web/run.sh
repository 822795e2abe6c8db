#!/bin/sh
# The browser test: installs what it needs when missing (Debian's emscripten
# and chromium, and puppeteer-core from tests/web/package-lock.json), builds
# the native tegn and the web build, and runs tests/web/browser_test.mjs.
#   JOBS=N sh tests/web/run.sh
set -e
cd "$(dirname "$0")/../.."
jobs=${JOBS:-2}
packages="emscripten libboost-dev chromium"
command -v npm >/dev/null 2>&1 || packages="$packages npm"
TEGN_EXTRA_PACKAGES="$packages" sh tools/deps.sh

cmake --preset default >/dev/null
cmake --build build -j "$jobs" --target tegn fonts
NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
cmake --build build-web -j "$jobs"

# The DevTools client, at the versions the lock file names.
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.tegn-lock 2>/dev/null; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json tests/web/node_modules/.tegn-lock
fi
node tests/web/browser_test.mjs build/tegn build-web
