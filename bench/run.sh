#!/bin/sh
# Every benchmark of a build beside its reference, then the whole-process
# measures: tegn's start and end, creating and saving a font beside the
# durable floor and FontForge, the peak memory of headless runs, the window
# host under Xvfb and tegn-convert beside other converters. Each row goes to
# one results file, from which bench/table.py writes docs/performance.md.
# A ratio never fails the run; a benchmark that does not run, or a program
# that does not do its work, does.
# Usage: bench/run.sh [BUILD]    (default: build; make bench builds and runs it)
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
results=$(mktemp "${TMPDIR:-/tmp}/tegn-bench-XXXXXX")
trap 'rm -f "$results"' EXIT
TEGN_BENCH_RESULTS=$results
export TEGN_BENCH_RESULTS
echo "cores: $(nproc), load $(cut -d' ' -f1 /proc/loadavg)"
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  name=$(basename "$b")
  echo
  echo "== $name"
  json=$(mktemp)
  # Repetitions of all benchmarks interleaved in a random order, each one
  # reported, so that ratios.py pairs repetition i of X with that of X_ref.
  if "$b" --benchmark_format=json --benchmark_repetitions=5 \
      --benchmark_enable_random_interleaving=true >"$json"; then
    python3 "$here/ratios.py" "In-process benchmarks ($name)" <"$json" || status=1
  else
    echo "$name failed" >&2
    status=1
  fi
  rm -f "$json"
done
[ "$found" = 1 ] || { echo "run: no benchmarks in $build/bench" >&2; status=1; }
for step in "start and end as a process:python3 $here/startend.py $build" \
            "create and save beside the durable floor and FontForge:python3 $here/create_save.py $build" \
            "peak memory:sh $here/peakmem.sh $build" \
            "window host:sh $here/window_cpu.sh $build" \
            "tegn-convert beside bdf2psf:python3 $here/convert_compare.py $build" \
            "tegn-convert --out-dir beside a process a file, bdf2psf and FontForge:sh $here/batch_compare.sh $build" \
            "the web page:sh $here/web_frame.sh $build"
do
  echo
  echo "== ${step%%:*}"
  sh -c "${step#*:}" || status=1
done
echo
python3 "$here/table.py" "$results" "$here/../docs/performance.md" || status=1
exit $status
