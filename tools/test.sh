#!/bin/sh
# make test: tools/test.sh JOBS
# Every test in three stages: the normal build, the same tests under
# ASan + UBSan, and the browser test. A stage that fails does not stop the
# next; at the end the stages that failed are named and the status is 1.
jobs=${1:-2}
failed=""
stage() {
  name=$1
  shift
  echo "== make test: $name"
  if ! "$@"; then failed="$failed|$name"; fi
}
normal() {
  cmake --preset default >/dev/null && cmake --build build -j "$jobs" &&
    ctest --test-dir build --output-on-failure -j "$jobs"
}
sanitized() {
  cmake --preset asan >/dev/null && cmake --build build-asan -j "$jobs" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
}
browser() {
  JOBS=$jobs sh tests/web/run.sh
}
stage "the normal build (build/)" normal
stage "ASan + UBSan (build-asan/)" sanitized
stage "the browser test (tests/web/run.sh)" browser
if [ -n "$failed" ]; then
  echo "make test: failed:" >&2
  echo "$failed" | tr '|' '\n' | sed -n 's/^./  &/p' >&2
  exit 1
fi
echo "make test: all three stages passed: the normal build, ASan + UBSan, the browser test"
