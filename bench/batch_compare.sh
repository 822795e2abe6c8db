#!/bin/sh
# Converting 50 BDF files, timed as whole processes in the same run,
# interleaved, the medians printed with their ratios:
#   tegn-convert --out-dir, all 50 in one run (to PSF, and to OpenType bitmap)
#   tegn-convert, one process per file (to PSF)
#   bdf2psf, one process per file (to PSF)
#   FontForge, all 50 in one script, in its own language and in Python (to
#   OpenType bitmap, the nearest format it writes; it writes no PSF)
# The fonts are the two shipped ones and 48 of the console fonts, written out
# as BDF by tegn-convert (with the AVERAGE_WIDTH that bdf2psf asks for).
# A program that is not installed is left out, saying so; a ratio never fails
# the run, a conversion that does not write its 50 files does.
# Goals: the batch at least 2x faster a file than a process a file, at least
# 10x faster than bdf2psf, at least 50x faster than FontForge's script.
#
#   sh bench/batch_compare.sh [BUILD] [RUNS]    (defaults: build, 5)
#
# Needs console-setup-linux (the console fonts); bdf2psf and fontforge-nox
# for the references (tools/deps.sh installs them).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-5}
tool=$build/tegn-convert
fonts=$build/fonts
consolefonts=/usr/share/consolefonts

[ -x "$tool" ] || { echo "batch: no $tool: build it first (make build)" >&2; exit 1; }
[ -d "$consolefonts" ] || { echo "batch: no $consolefonts (console-setup-linux is not installed)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tegn-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"

# 48 console fonts spread over the sorted list (every ninth), and the two
# shipped fonts.
ls "$consolefonts"/*.psf.gz | sort | awk 'NR % 9 == 0' | head -48 >"$work/list"
[ "$(wc -l <"$work/list")" = 48 ] || { echo "batch: fewer than 48 console fonts in $consolefonts" >&2; exit 1; }
while read -r f; do
  "$tool" "$f" "$work/in/$(basename "$f" .psf.gz).bdf" 2>/dev/null
done <"$work/list"
"$tool" "$fonts/8x8font.SET" "$work/in/8x8font.bdf" 2>/dev/null
"$tool" "$fonts/normal.set" "$work/in/normal.bdf" 2>/dev/null
for f in "$work"/in/*.bdf; do
  # bdf2psf reads the width from AVERAGE_WIDTH (tenths of a pixel).
  awk '/^FONTBOUNDINGBOX / { w = $2 }
       /^STARTPROPERTIES / { print "STARTPROPERTIES " ($2 + 1); print "AVERAGE_WIDTH " (w * 10); next }
       { print }' "$f" >"$f.tmp" && mv "$f.tmp" "$f"
  # bdf2psf places the characters its symbol set names: all of them.
  grep '^ENCODING' "$f" | awk '$2 >= 0 { printf "U+%04X\n", $2 }' >"${f%.bdf}.symbols"
done
: >"$work/none.equivalents"

PYTHONPATH="$here" python3 - "$tool" "$work" "$runs" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time

from interleave import interleaved

tool, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
inputs = sorted(glob.glob(os.path.join(work, "in", "*.bdf")))
count = len(inputs)
if count != 50:
    sys.exit(f"batch: {count} BDF files made, not 50")


def fresh(name, base=work):
    d = os.path.join(base, name)
    shutil.rmtree(d, ignore_errors=True)
    os.mkdir(d)
    return d


def timed(cmd, out, ending):
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t = time.perf_counter() - start
    made = [n for n in os.listdir(out) if n.endswith(ending)]
    if r.returncode != 0 or len(made) != count:
        sys.exit(f"batch: {cmd[0]} failed (status {r.returncode}, {len(made)} of {count} files)\n"
                 f"{r.stderr.decode(errors='replace')[-2000:]}")
    return t


# The loops of one process a file run in sh, which adds its own fork and
# exec to each, the same for both programs.
tegn_loop = os.path.join(work, "tegn_loop.sh")
with open(tegn_loop, "w") as f:
    f.write('tool=$1; out=$2; shift 2\n'
            'for f in "$@"; do b=${f##*/}; "$tool" "$f" "$out/${b%.bdf}.psf" 2>/dev/null || exit 1; done\n')
bdf2psf_loop = os.path.join(work, "bdf2psf_loop.sh")
with open(bdf2psf_loop, "w") as f:
    f.write('out=$1; eq=$2; shift 2\n'
            'for f in "$@"; do b=${f##*/}; b=${b%.bdf}\n'
            '  n=$(grep -c "^STARTCHAR" "$f")\n'
            '  bdf2psf --fb "$f" "$eq" "${f%.bdf}.symbols" $n "$out/$b.psf" 2>/dev/null || exit 1; done\n')
ff_script = os.path.join(work, "convert.pe")
with open(ff_script, "w") as f:
    f.write('i = 2\nwhile (i < $argc)\n  Open($argv[i])\n'
            '  Generate($argv[1] + "/" + $fontname + ".otb", "otb")\n  Close()\n  i++\nendloop\n')
py_script = os.path.join(work, "convert.py")
with open(py_script, "w") as f:
    f.write('import sys, fontforge\nfor p in sys.argv[2:]:\n    f = fontforge.open(p)\n'
            '    f.generate(sys.argv[1] + "/" + f.fontname + ".otb", "otb")\n    f.close()\n')

runners = {}


def batch(to, base=work):
    def run():
        d = fresh("tegn-" + to, base)
        return timed([tool, "--to", to, "--out-dir", d] + inputs, d, "." + to)
    return run


runners["batch"] = batch("psf")
runners["batch-otb"] = batch("otb")
shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
if shm:
    memory = os.path.join(shm, "tegn-batch-" + str(os.getpid()))
    os.mkdir(memory)
    runners["batch-memory"] = batch("psf", memory)


def per_process():
    d = fresh("tegn-one")
    return timed(["sh", tegn_loop, tool, d] + inputs, d, ".psf")


runners["process"] = per_process
missing = []
if shutil.which("bdf2psf"):
    def bdf2psf():
        d = fresh("bdf2psf")
        return timed(["sh", bdf2psf_loop, d, os.path.join(work, "none.equivalents")] + inputs, d, ".psf")
    runners["bdf2psf"] = bdf2psf
else:
    missing.append("bdf2psf")
if shutil.which("fontforge"):
    def fontforge(lang, script):
        def run():
            d = fresh("ff-" + lang)
            return timed(["fontforge", "-lang=" + lang, "-script", script, d] + inputs, d, ".otb")
        return run
    runners["ff"] = fontforge("ff", ff_script)
    runners["py"] = fontforge("py", py_script)
else:
    missing.append("FontForge (fontforge-nox)")

try:
    times = interleaved(runners, runs)
finally:
    if shm:
        shutil.rmtree(memory, ignore_errors=True)
med = {k: statistics.median(v) for k, v in times.items()}

print(f"{count} BDF files converted, median of {runs} interleaved runs (whole processes, start to exit), load {os.getloadavg()[0]:.1f}:")
def line(label, key, note=""):
    print(f"  {label:<44}{med[key] * 1e3:9.1f} ms  {med[key] * 1e3 / count:7.2f} ms a file{note}")
line("tegn-convert --out-dir, to PSF", "batch")
if shm:
    line("  the same into /dev/shm (no disk to sync)", "batch-memory")
line("tegn-convert --out-dir, to OpenType bitmap", "batch-otb")
line("tegn-convert, a process a file, to PSF", "process")
if "bdf2psf" in med:
    line("bdf2psf, a process a file, to PSF", "bdf2psf")
if "ff" in med:
    line("FontForge script, to OpenType bitmap", "ff")
    line("FontForge Python script, to OpenType bitmap", "py")
print(f"  a process a file / --out-dir               {med['process'] / med['batch']:8.1f}x  (goal: at least 2)")
if "bdf2psf" in med:
    print(f"  bdf2psf / --out-dir                        {med['bdf2psf'] / med['batch']:8.1f}x  (goal: at least 10)")
    print(f"  bdf2psf / a process a file                 {med['bdf2psf'] / med['process']:8.1f}x")
if "ff" in med:
    print(f"  FontForge script / --out-dir (OTB)         {med['ff'] / med['batch-otb']:8.1f}x  (goal: at least 50)")
    print(f"  FontForge Python script / --out-dir (OTB)  {med['py'] / med['batch-otb']:8.1f}x")
for m in missing:
    print(f"  {m} is not installed: left out (sh tools/deps.sh installs it)")
PY
