#!/bin/sh
# Peak resident memory of one headless run of the editor: bench/make36.keys
# (a 36 x 36 font of 256 codes made, edited and saved, then "Afslut") in a
# fresh folder. GNU time reports the child's own peak (wait4's ru_maxrss); a
# child started from a large process such as Python would carry that
# process's peak over its exec.
# Usage: bench/peakmem.sh [BUILD]    (default: build)
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
tegn="$build/tegn"
[ -x "$tegn" ] || { echo "peakmem: $tegn not built" >&2; exit 1; }
if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
  else
    echo "peakmem: GNU time missing (sudo apt-get install time); peak memory not measured"
    exit 0
  fi
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/tegn-peakmem-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$build/fonts/8x8font.SET" "$build/fonts/normal.set" "$dir/"
status=0
/usr/bin/time -f '%M' -o "$dir/kib" "$tegn" --keys "$here/make36.keys" --dir "$dir" >/dev/null || status=$?
kib=$(tail -1 "$dir/kib")
saved=0
[ -f "$dir/big.set" ] && saved=$(wc -c <"$dir/big.set")
mib=$(awk -v k="$kib" 'BEGIN { printf "%.2f", k / 1024 }')
echo "peak resident memory of a headless run: $mib MiB (goal 8 MiB or less)"
# 256 glyphs of 180 bytes and the header: 46087 bytes in 361 records.
if [ "$status" != 0 ] || [ "$saved" != 46208 ]; then
  echo "peakmem: the run FAILED (exit $status, big.set $saved bytes): the figure is not a full run" >&2
  exit 1
fi
