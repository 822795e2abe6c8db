#!/bin/sh
# Runs every libFuzzer target of a build for the given seconds, each from its
# seed corpus in tests/fuzz/corpus/NAME (new inputs go to BUILD/corpus/NAME).
# Fails on the first finding; the crashing input is left in BUILD/findings.
set -e
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/findings"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target" | sed 's/^fuzz_//')
  mkdir -p "$build/corpus/$name" "$root/tests/fuzz/corpus/$name"
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$name-" -print_final_stats=1 \
      "$build/corpus/$name" "$root/tests/fuzz/corpus/$name" 2>"$build/findings/$name.log"; then
    echo "!! $name found a problem: see $build/findings/$name.log"
    tail -30 "$build/findings/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/findings/$name.log" | tail -2
  fi
done
exit $status
