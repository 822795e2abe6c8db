#!/bin/sh
# Creating and saving a 36 x 36 font of 256 glyphs (codes 0 to 255, a few
# pixels set), timed in the same run with this editor's headless host
# (bench/make36.keys), with the durable floor (bench/durable.c: nothing but
# writing the same 46 208 bytes, syncing and renaming them into place), and
# with FontForge's scripting in its own language and in Python (a new font
# of 256 glyphs, a 36-pixel bitmap strike, a BDF generated). Each is run RUNS
# times, interleaved, each time in a fresh folder; the medians and their
# ratios are printed, with an empty process start for scale and tegn run to
# its menu with no keys (what its start costs, the rest being the keys and
# the save). FontForge is left out where it is not installed.
# Usage: bench/compare.sh [BUILD] [RUNS]    (defaults: build, 7)
set -e
build=${1:-build}
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
tegn="$build/tegn"
durable="$build/bench/bench-durable"
[ -x "$tegn" ] || { echo "compare: $tegn not built" >&2; exit 1; }
[ -x "$durable" ] || { echo "compare: $durable not built" >&2; exit 1; }

if ! command -v fontforge >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    echo "compare: installing fontforge-nox"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq fontforge-nox >/dev/null
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    echo "compare: installing fontforge-nox"
    sudo -n apt-get update -qq && DEBIAN_FRONTEND=noninteractive sudo -n apt-get install -y -qq fontforge-nox >/dev/null
  else
    echo "compare: FontForge is not installed (sudo apt-get install fontforge-nox); left out"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tegn-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# FontForge's own scripting language: 256 glyphs, three squares imported into
# codes 0 and 1 as outlines, the 36-pixel strike rasterised from them.
cat >"$work/dots.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000" viewBox="0 0 1000 1000">
<path d="M100 100 H200 V200 H100 Z M300 100 H400 V200 H300 Z M100 300 H200 V400 H100 Z"/>
</svg>
EOF
cat >"$work/make36.pe" <<'EOF'
New()
Reencode("iso8859-1")
SetFontNames("big", "big", "big")
i = 0
while (i < 256)
  Select(i)
  SetWidth(1000)
  i++
endloop
Select(0)
Import($1)
Select(1)
Import($1)
BitmapsAvail([36])
Generate($2 + "/big.", "bdf")
EOF
cat >"$work/make36.py" <<'EOF'
import sys
import fontforge
f = fontforge.font()
f.encoding = "iso8859-1"
f.fontname = f.familyname = f.fullname = "big"
for i in range(256):
    f.createChar(i).width = 1000
for i in (0, 1):
    f[i].importOutlines(sys.argv[1])
f.bitmapSizes = ((36,),)  # one strike of 36 pixels
f.generate(sys.argv[2] + "/big.", "bdf")
EOF

PYTHONPATH="$here" python3 - "$tegn" "$here/make36.keys" "$build/fonts" "$work" "$runs" "$durable" <<'PY'
import os, shutil, statistics, subprocess, sys, time

from interleave import interleaved

tegn, keys, fonts, work, runs, durable = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6]
have_ff = shutil.which("fontforge") is not None


def fresh(name):
    d = os.path.join(work, name)
    shutil.rmtree(d, ignore_errors=True)
    os.mkdir(d)
    return d


def timed(cmd, check):
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t = time.perf_counter() - start
    why = check(r)
    if why:
        sys.exit(f"compare: {' '.join(cmd[:1])} failed: {why}\n{r.stderr.decode(errors='replace')}")
    return t


def editor():
    d = fresh("tegn")
    for f in ("8x8font.SET", "normal.set"):
        shutil.copy(os.path.join(fonts, f), d)

    def check(r):
        p = os.path.join(d, "big.set")
        if r.returncode != 0:
            return f"exit status {r.returncode}"
        if not os.path.exists(p) or os.path.getsize(p) != 46208:  # 256 x 180 + 7 in 361 records
            return "big.set missing or not 256 glyphs of 36 x 36"
        with open(p, "rb") as f:
            if f.read(7) != bytes([0x07, 0xB4, 255, 0, 36, 36, 180]):
                return "big.set has the wrong header"
        return None
    return timed([tegn, "--keys", keys, "--dir", d], check)


def fontforge(lang):
    d = fresh("ff")

    def check(r):
        p = os.path.join(d, "big-36.bdf")
        if r.returncode != 0:
            return f"exit status {r.returncode}"
        if not os.path.exists(p):
            return "big-36.bdf missing"
        text = open(p, encoding="latin-1").read()
        # FontForge's Python leaves out the empty glyphs it was given.
        if ("\nCHARS 256\n" not in text and lang == "ff") or "\nPIXEL_SIZE 36\n" not in text:
            return "big-36.bdf is not 256 glyphs of a 36-pixel strike"
        return None
    script = os.path.join(work, "make36.pe" if lang == "ff" else "make36.py")
    return timed(["fontforge", "-lang=" + lang, "-script", script, os.path.join(work, "dots.svg"), d], check)


def floor():
    d = fresh("floor")

    def check(r):
        p = os.path.join(d, "big.set")
        if r.returncode != 0:
            return f"exit status {r.returncode}"
        return None if os.path.getsize(p) == 46208 else "big.set is not 46 208 bytes"
    return timed([durable, d], check)


def empty():
    return timed(["/bin/true"], lambda r: None if r.returncode == 0 else "failed")


def start():
    # tegn started in a folder with the shipped fonts and no keys: it ends
    # (124) when the menu waits for its first key.
    d = fresh("start")
    for f in ("8x8font.SET", "normal.set"):
        shutil.copy(os.path.join(fonts, f), d)
    return timed([tegn, "--keys", "/dev/null", "--dir", d],
                 lambda r: None if r.returncode == 124 else f"exit status {r.returncode}")


runners = {"tegn": editor, "floor": floor, "empty": empty, "start": start}
if have_ff:
    runners["ff"] = lambda: fontforge("ff")
    runners["py"] = lambda: fontforge("py")
times = interleaved(runners, runs)
med = {k: statistics.median(v) for k, v in times.items()}
print(f"36 x 36 font of 256 glyphs created and saved, median of {runs} interleaved runs:")
print(f"  tegn (headless host)       {med['tegn'] * 1e3:8.2f} ms   (fastest {min(times['tegn']) * 1e3:.2f} ms)")
print(f"  durable floor (C program)  {med['floor'] * 1e3:8.2f} ms")
print(f"  empty process (/bin/true)  {med['empty'] * 1e3:8.2f} ms")
print(f"  tegn to its menu, no keys  {med['start'] * 1e3:8.2f} ms")
print(f"  ratio tegn / floor         {med['tegn'] / med['floor']:8.2f}x  (goal: 2x or less)")
print(f"  beyond their starts: tegn's keys and save {(med['tegn'] - med['start']) * 1e3:.2f} ms, "
      f"the floor's save {(med['floor'] - med['empty']) * 1e3:.2f} ms")
if have_ff:
    print(f"  FontForge script           {med['ff'] * 1e3:8.2f} ms")
    print(f"  FontForge Python script    {med['py'] * 1e3:8.2f} ms")
    print(f"  ratio FontForge / tegn     {med['ff'] / med['tegn']:8.1f}x (script), "
          f"{med['py'] / med['tegn']:.1f}x (Python)  (goal: 50x or more)")
PY
