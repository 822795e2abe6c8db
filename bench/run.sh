#!/bin/sh
# Every benchmark of a build beside its reference (the median of three runs),
# then the peak memory of a headless run and the comparison with FontForge.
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
  if "$b" --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >"$json"; then
    python3 "$here/ratios.py" <"$json" || status=1
  else
    echo "$(basename "$b") failed" >&2
    status=1
  fi
  rm -f "$json"
done
[ "$found" = 1 ] || { echo "run: no benchmarks in $build/bench" >&2; status=1; }
echo
echo "== peak memory"
sh "$here/peakmem.sh" "$build" || status=1
echo
echo "== FontForge"
sh "$here/compare.sh" "$build" || status=1
echo
echo "== tegn-convert beside bdf2psf"
sh "$here/convert_compare.sh" "$build" || status=1
exit $status
