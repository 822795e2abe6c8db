#!/bin/sh
# Every benchmark of a build beside its reference (the median of five runs,
# the runs of all benchmarks interleaved in a random order), then tegn's
# start and end as a process in paired runs, the peak memory of headless
# runs, the window host under Xvfb and the comparisons with other programs. A ratio never fails the run; a benchmark that does not
# run, or a run that does not do its work, does.
# Usage: bench/run.sh [BUILD]    (default: build; make bench builds and runs it)
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
echo "cores: $(nproc)"
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo
  echo "== $(basename "$b")"
  json=$(mktemp)
  if "$b" --benchmark_format=json --benchmark_repetitions=5 \
      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true >"$json"; then
    python3 "$here/ratios.py" <"$json" || status=1
  else
    echo "$(basename "$b") failed" >&2
    status=1
  fi
  rm -f "$json"
done
[ "$found" = 1 ] || { echo "run: no benchmarks in $build/bench" >&2; status=1; }
echo
echo "== start and end as a process"
python3 "$here/startend.py" "$build" || status=1
echo
echo "== peak memory"
sh "$here/peakmem.sh" "$build" || status=1
echo
echo "== window host"
sh "$here/window_cpu.sh" "$build" || status=1
echo
echo "== FontForge"
sh "$here/compare.sh" "$build" || status=1
echo
echo "== tegn-convert beside bdf2psf"
sh "$here/convert_compare.sh" "$build" || status=1
echo
echo "== tegn-convert --out-dir beside a process a file, bdf2psf and FontForge"
sh "$here/batch_compare.sh" "$build" || status=1
exit $status
