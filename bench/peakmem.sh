#!/bin/sh
# Peak resident memory of headless runs of the editor in a fresh folder:
# bench/make36.keys (a 36 x 36 font of 256 codes made, edited and saved, then
# "Afslut"), "Afslut" alone, and a script of 1 000 000 keys (glyph editing
# cursor keys, then "Afslut") from a file and from a pipe. GNU time reports the child's own peak (wait4's ru_maxrss); a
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
/usr/bin/time -f '%M' -o "$dir/empty.kib" "$build/bench/bench-empty" >/dev/null
empty=$(tail -1 "$dir/empty.kib")
echo "peak resident memory of a headless run: $mib MiB (goal 8 MiB or less)"
row() {  # measure, KiB: a row of the results, beside the empty program's peak
  python3 "$here/paired.py" row "Peak resident memory" "$1" \
    "$(awk -v k="$2" 'BEGIN { printf "%.2f MiB", k / 1024 }')" \
    "$(awk -v k="$empty" 'BEGIN { printf "empty C++ program %.2f MiB", k / 1024 }')" \
    "$(awk -v k="$2" -v e="$empty" 'BEGIN { printf "%.3f", k / e }')" "" \
    "$(awk -v k="$2" 'BEGIN { print (k <= 8192 ? "goal 8 MiB or less: met" : "goal 8 MiB or less: missed") }'); $3" >/dev/null
}
row "headless, bench/make36.keys" "$kib" "the machine's memory, the fonts, the frame buffer and the code's touched pages"
# 256 glyphs of 180 bytes and the header: 46087 bytes in 361 records.
if [ "$status" != 0 ] || [ "$saved" != 46208 ]; then
  echo "peakmem: the run FAILED (exit $status, big.set $saved bytes): the figure is not a full run" >&2
  exit 1
fi

# One run's peak in MiB and its time; fails unless it ends with exit code 0.
run() {
  what=$1
  shift
  status=0
  /usr/bin/time -f '%M %e' -o "$dir/kib" "$@" >/dev/null || status=$?
  if [ "$status" != 0 ]; then
    echo "peakmem: $what FAILED (exit $status)" >&2
    exit 1
  fi
  tail -1 "$dir/kib" | awk -v w="$what" '{ printf "peak resident memory, %s: %.2f MiB (%s s)\n", w, $1 / 1024, $2 }'
  row "headless, $what" "$(tail -1 "$dir/kib" | awk '{ print $1 }')" "key scripts are read as the program asks for keys"
}
printf '"fa"\n' >"$dir/afslut.keys"
run 'start and "Afslut"' "$tegn" --keys "$dir/afslut.keys" --dir "$dir"
# "rt", Right Left 499 997 times, Right, Esc and "fa": 1 000 000 keys.
awk 'BEGIN { print "\"rt\""; for (i = 0; i < 499997; i++) print "Right Left"; print "Right Esc \"fa\"" }' >"$dir/million.keys"
run '1 000 000 keys from a file' "$tegn" --keys "$dir/million.keys" --dir "$dir"
run '1 000 000 keys from a pipe' sh -c 'cat "$1" | "$2" --keys - --dir "$3"' sh "$dir/million.keys" "$tegn" "$dir"
