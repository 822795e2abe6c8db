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
rm -f "$build"/findings/*.log  # the last run's, which may have had more processes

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

# How many processes a target runs, and at what priority. With enough cores
# each target gets its share (-fork). Where the cores only just go round,
# the cores beyond one a target that keeps a rate go to the slowest of them,
# as independent processes on the target's one corpus (each takes up what
# the others add): two more to the editor, whose every input is up to 400
# keys through the whole editor, then one more to each reader that one core
# does not carry to ten million executions in ten minutes (yaff, PSF, BDF,
# PNG, in that order; FreeType's own work keeps read_freetype far from it
# whatever it gets). The round trips and termkeys, which keep no rate, run
# at a lower priority, so that the others keep whole cores.
copies() {
  spare=$((cores - goals))
  if [ "$share" -ne 1 ]; then echo 1; return; fi
  case $1 in
    editor) need=2; n=3 ;;
    read_yaff) need=3; n=2 ;;
    read_psf) need=4; n=2 ;;
    read_bdf) need=5; n=2 ;;
    read_png) need=6; n=2 ;;
    *) need=0; n=1 ;;
  esac
  if [ "$spare" -ge "$need" ]; then echo "$n"; else echo 1; fi
}
priority() {
  case $1 in
    convert_*|termkeys) echo 10 ;;
    *) echo 0 ;;
  esac
}

targets=""
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] && targets="$targets $target"
done
count=$(echo $targets | wc -w)
[ "$count" -gt 0 ] || { echo "no fuzz targets in $build"; exit 1; }
# The targets that keep a rate: all but the round trips and termkeys.
goals=0
for target in $targets; do
  [ "$(priority "$(basename "$target" | sed 's/^fuzz_//')")" -eq 0 ] && goals=$((goals + 1))
done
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
  n=$(copies "$name")
  rm -f "$build/findings/$name"-[0-9].log  # an earlier run's extra processes
  for k in $(seq "$n"); do
    log="$build/findings/$name.log"
    [ "$k" -gt 1 ] && log="$build/findings/$name-$k.log"
    nice -n "$(priority "$name")" "$target" $fork -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -max_len="$(max_len "$name")" -artifact_prefix="$build/findings/$name-" -print_final_stats=1 \
        "$build/corpus/$name" "$root/tests/fuzz/corpus/$seeds" >"$log" 2>&1 &
    pids="$pids $!:$name:$log"
  done
done

status=0
results=""
for entry in $pids; do
  pid=${entry%%:*}
  rest=${entry#*:}
  name=${rest%%:*}
  log=${rest#*:}
  if ! wait "$pid"; then
    status=1
    results="$results $name"
    echo "!! $name found a problem: see $log"
    tail -30 "$log"
  fi
done

# Per target: the executions of all its processes and the most edges one of
# them reached, from each log's last progress line ("#RUNS ... cov: EDGES").
for target in $targets; do
  name=$(basename "$target" | sed 's/^fuzz_//')
  runs=0
  edges=0
  for log in "$build/findings/$name.log" "$build/findings/$name"-[0-9].log; do
    [ -f "$log" ] || continue
    line=$(grep -E '^#[0-9]+' "$log" | tail -1)
    r=$(echo "$line" | sed -nE 's/^#([0-9]+).*/\1/p')
    e=$(echo "$line" | sed -nE 's/.*cov: ([0-9]+).*/\1/p')
    runs=$((runs + ${r:-0}))
    [ "${e:-0}" -gt "$edges" ] && edges=$e
  done
  result=ok
  case " $results " in *" $name "*) result=FOUND ;; esac
  printf '%-14s %-5s %12s executions %6s edges\n' "$name" "$result" "$runs" "$edges"
done
exit $status
