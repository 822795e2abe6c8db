#!/bin/sh
# Runs every libFuzzer target of a build for the given seconds, all at once,
# with the cores shared out among them (libFuzzer's -fork: a target given more
# than one core runs that many fuzzing processes). Each starts from its seed
# corpus in tests/fuzz/corpus/NAME; new inputs go to BUILD/corpus/NAME. Fails
# when any target finds a problem; the input is left in BUILD/findings.
#   tools/fuzz.sh [BUILD [SECONDS [CORES]]]
set -e
build=${1:-build-fuzz}
seconds=${2:-60}
cores=${3:-$(nproc 2>/dev/null || echo 2)}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/findings"

# The longest input of each target: the editor takes a key a byte, a loaded
# font is at most 46208 bytes, the readers see fonts of a few KiB.
max_len() {
  case $1 in
    editor) echo 400 ;;
    loadfont) echo 46208 ;;
    keyscript) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

targets=""
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] && targets="$targets $target"
done
count=$(echo $targets | wc -w)
[ "$count" -gt 0 ] || { echo "no fuzz targets in $build"; exit 1; }
share=$((cores / count))
[ "$share" -ge 1 ] || share=1
echo "== $count targets for $seconds s on $cores cores ($share each)"

pids=""
for target in $targets; do
  name=$(basename "$target" | sed 's/^fuzz_//')
  seeds=$(echo "$name" | sed 's/^read_/convert_/')
  mkdir -p "$build/corpus/$name" "$root/tests/fuzz/corpus/$seeds"
  fork=""
  [ "$share" -gt 1 ] && fork="-fork=$share"
  "$target" $fork -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$(max_len "$name")" \
      -artifact_prefix="$build/findings/$name-" -print_final_stats=1 \
      "$build/corpus/$name" "$root/tests/fuzz/corpus/$seeds" >"$build/findings/$name.log" 2>&1 &
  pids="$pids $!:$name"
done

status=0
for entry in $pids; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then result=ok; else result=FOUND; status=1; fi
  log="$build/findings/$name.log"
  # The last progress line: "#RUNS ... cov: EDGES ..." (also in fork mode).
  line=$(grep -E '^#[0-9]+' "$log" | tail -1)
  runs=$(echo "$line" | sed -E 's/^#([0-9]+).*/\1/')
  edges=$(echo "$line" | sed -nE 's/.*cov: ([0-9]+).*/\1/p')
  printf '%-14s %-5s %12s executions %6s edges\n' "$name" "$result" "${runs:-?}" "${edges:-?}"
  if [ "$result" = FOUND ]; then
    echo "!! $name found a problem: see $log"
    tail -30 "$log"
  fi
done
exit $status
