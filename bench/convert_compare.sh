#!/bin/sh
# Times tegn-convert beside Debian's bdf2psf on the same BDF font of 900
# glyphs (the first 900 of the X11 font 8x13, written out by pcf2bdf),
# both converting it whole to PSF, in the same run, interleaved; the medians
# are printed. The goal: tegn-convert at least 10 times faster (reported,
# never a failure).
#
#   sh bench/convert_compare.sh [BUILD] [RUNS]    (defaults: build, 20)
#
# Needs pcf2bdf, bdf2psf and xfonts-base (tools/deps.sh installs them).
set -e
build=${1:-build}
runs=${2:-20}
tool=$build/tegn-convert
pcf=/usr/share/fonts/X11/misc/8x13.pcf.gz
glyphs=900

[ -x "$tool" ] || { echo "no $tool: build it first (make build)" >&2; exit 1; }
for p in pcf2bdf bdf2psf; do
  command -v $p >/dev/null || { echo "$p is not installed (sh tools/deps.sh)" >&2; exit 1; }
done
[ -e "$pcf" ] || { echo "xfonts-base is not installed (no $pcf)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pcf2bdf -o "$work/full.bdf" "$pcf"
# The header, the first $glyphs glyphs, ENDFONT.
awk -v keep=$glyphs '
  /^CHARS / { print "CHARS " keep; header = 1; next }
  !header { print; next }
  /^STARTCHAR/ { n++ }
  /^ENDFONT/ { next }
  n <= keep { print }
  END { print "ENDFONT" }' "$work/full.bdf" >"$work/font.bdf"
count=$(grep -c '^STARTCHAR' "$work/font.bdf")
# bdf2psf places the characters its symbol sets name: name them all, and
# no equivalents, so that both tools convert every glyph.
grep '^ENCODING' "$work/font.bdf" | awk '$2 >= 0 { printf "U+%04X\n", $2 }' >"$work/all.set"
: >"$work/none.equivalents"

now() { date +%s%N; }

# Each tool once before timing, so that neither pays for a cold cache.
"$tool" "$work/font.bdf" "$work/ours.psf"
bdf2psf --fb "$work/font.bdf" "$work/none.equivalents" "$work/all.set" $count "$work/theirs.psf" 2>/dev/null

# Interleaved: one run of each in turn, so that both see the same load.
: >"$work/ours.t"
: >"$work/theirs.t"
i=0
while [ $i -lt "$runs" ]; do
  start=$(now)
  "$tool" "$work/font.bdf" "$work/ours.psf"
  echo $(($(now) - start)) >>"$work/ours.t"
  start=$(now)
  bdf2psf --fb "$work/font.bdf" "$work/none.equivalents" "$work/all.set" $count "$work/theirs.psf" 2>/dev/null
  echo $(($(now) - start)) >>"$work/theirs.t"
  i=$((i + 1))
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours=$(median "$work/ours.t")
theirs=$(median "$work/theirs.t")

# A ratio below the goal is reported, never a failure of the run.
awk -v n=$count -v runs=$runs -v ours=$ours -v theirs=$theirs 'BEGIN {
  printf "BDF of %d glyphs to PSF, median of %d interleaved runs each (whole process, start to exit):\n", n, runs
  printf "  tegn-convert  %8.2f ms\n", ours / 1e6
  printf "  bdf2psf       %8.2f ms\n", theirs / 1e6
  printf "  tegn-convert is %.1f times faster (goal: at least 10)\n", theirs / ours
}'
