#!/bin/sh
# The window host's cost under a virtual X display (Xvfb): the CPU time tegn
# spends per key typed in the glyph editor (cursor moves and toggles, each
# drawn in the window), its peak resident memory and its threads. Keys come
# from xdotool through the X test extension, as a user's would.
# Usage: bench/window_cpu.sh [BUILD] [KEYS]    (default: build 400)
build=${1:-build}
keys=${2:-400}
tegn="$build/tegn"
[ -x "$tegn" ] || { echo "window_cpu: $tegn not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "window_cpu: $tool not installed; not measured"; exit 0; }
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/tegn-windowcpu-XXXXXX")
xpid=""
tpid=""
cleanup() {
  [ -n "$tpid" ] && kill "$tpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
cp "$build/fonts/8x8font.SET" "$build/fonts/normal.set" "$dir/"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xpid=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
[ -s "$dir/display" ] || { echo "window_cpu: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -1 "$dir/display")"
export DISPLAY
unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=dummy "$tegn" --host window --scale 2 --dir "$dir" --report "$dir/report" >/dev/null 2>"$dir/err" &
tpid=$!
wid=$(timeout 10 xdotool search --sync --name '^tegn$' | head -1)
[ -n "$wid" ] || { echo "window_cpu: no window appeared" >&2; cat "$dir/err" >&2; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null
sleep 0.3
cpu() { awk '{ print $1 }' "/proc/$tpid/schedstat"; }  # nanoseconds on the CPU
settle() {  # waits until tegn has stopped working through keys
  last=$(cpu)
  while sleep 0.3; now=$(cpu); [ "$now" != "$last" ]; do last=$now; done
}
xdotool key --delay 20 r t
settle
seq=""
n=0
while [ $n -lt "$keys" ]; do
  case $((n % 4)) in
    0 | 2) seq="$seq Right" ;;
    1) seq="$seq Return" ;;
    3) seq="$seq Up" ;;
  esac
  n=$((n + 1))
done
before=$(cpu)
start=$(date +%s%N)
# shellcheck disable=SC2086
xdotool key --delay 2 $seq
settle
after=$(cpu)
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$tpid/status")
threads=$(awk '/^Threads/ { print $2 }' "/proc/$tpid/status")
xdotool key --delay 20 Escape f a  # "Afslut"
i=0
while kill -0 "$tpid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
read=$(sed -n 's/.*"keys_read": \([0-9]*\).*/\1/p' "$dir/report" 2>/dev/null)
if [ "$read" != $((keys + 5)) ]; then
  echo "window_cpu: tegn read ${read:-no} keys of $((keys + 5)): the figure is not a full run" >&2
  exit 1
fi
tpid=""
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/paired.py" row "The window host under Xvfb" "CPU a key typed (cursor, toggle)" \
  "$(awk -v c=$((after - before)) -v k="$keys" 'BEGIN { printf "%.3f ms", c / k / 1e6 }')" "goal 1 ms" \
  "$(awk -v c=$((after - before)) -v k="$keys" 'BEGIN { printf "%.4f", c / k / 1e6 }')" "≤ 1" \
  "keys from xdotool through the X server; each key's frame drawn and presented by SDL" >/dev/null
python3 "$here/paired.py" row "The window host under Xvfb" "peak resident memory" \
  "$(awk -v h="$hwm" 'BEGIN { printf "%.1f MiB", h / 1024 }')" "goal 32 MiB" \
  "$(awk -v h="$hwm" 'BEGIN { printf "%.4f", h / 1024 / 32 }')" "≤ 1" "SDL and the X client libraries, loaded when the window opens" >/dev/null
awk -v c=$((after - before)) -v k="$keys" -v h="$hwm" -v t="$threads" 'BEGIN {
  printf "window host under Xvfb: %.3f ms CPU a key over %d keys (goal 1 ms or less)\n", c / k / 1e6, k
  printf "window host under Xvfb: peak resident %.1f MiB (goal 32 MiB or less), %d threads\n", h / 1024, t
}'
