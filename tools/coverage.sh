#!/bin/sh
# Line coverage of the fuzz corpora: the replay programs built with clang's
# source coverage (the coverage preset, build-coverage) run once over each
# target's seeds in tests/fuzz/corpus/NAME and over what fuzzing kept in
# FUZZBUILD/corpus/NAME, then llvm-cov reports the lines of the files that
# the fuzzing is meant to reach: the converter's readers, font/ and
# graf/fontfile.cpp (everything else with ALL=1).
#   tools/coverage.sh [FUZZBUILD [JOBS]]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzbuild=${1:-build-fuzz}
jobs=${2:-4}
build="$root/build-coverage"
cd "$root"

# Debian's llvm tools sit beside its clang under the version's own name.
version=$(clang++ --version | sed -nE 's/.*clang version ([0-9]+).*/\1/p' | head -1)
profdata=$(command -v "llvm-profdata-$version" || command -v llvm-profdata)
cov=$(command -v "llvm-cov-$version" || command -v llvm-cov)

cmake --preset coverage >/dev/null
targets="replay_loadfont replay_editor replay_keyscript"
for f in bdf png psf set yaff freetype; do targets="$targets replay_read_$f replay_convert_$f"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

rm -rf "$build/profiles"
mkdir -p "$build/profiles"
objects=""
for target in $targets; do
  name=${target#replay_}
  seeds=$(echo "$name" | sed 's/^read_/convert_/')
  folders="$root/tests/fuzz/corpus/$seeds"
  [ -d "$fuzzbuild/corpus/$name" ] && folders="$folders $fuzzbuild/corpus/$name"
  # shellcheck disable=SC2086
  LLVM_PROFILE_FILE="$build/profiles/$name.profraw" "$build/tests/fuzz/$target" $folders >/dev/null
  if [ -z "$objects" ]; then objects="$build/tests/fuzz/$target"; else objects="$objects -object $build/tests/fuzz/$target"; fi
done
"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/profiles/all.profdata"

filter='^(tools/convert/(bdf|png|psf|setfile|yaff|freetype)/[a-z]+\.cpp|font/[a-z]+\.cpp|graf/fontfile\.cpp)$'
[ -n "$ALL" ] && filter='.'
# shellcheck disable=SC2086
"$cov" report $objects -instr-profile="$build/profiles/all.profdata" \
    -ignore-filename-regex='(/usr/|tests/)' >"$build/report.txt"
# The files asked for and their lines: count, missed, covered.
awk -v filter="$filter" '
  NR == 1 { printf "%-36s %8s %8s %8s\n", "File", "Lines", "Missed", "Cover"; next }
  /^-/ || $1 == "TOTAL" { next }
  # llvm-cov report: file, regions (3), functions (3), lines (3), branches (3).
  $1 ~ filter { printf "%-36s %8s %8s %8s\n", $1, $8, $9, $10 }' "$build/report.txt"
