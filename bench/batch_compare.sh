#!/bin/sh
# Converting 50 BDF files, timed as whole processes, paired and interleaved
# (bench/paired.py), each program's outputs read back beside tegn-convert's
# first (a program that did other work is left out):
#   tegn-convert --out-dir, all 50 in one run (to PSF, and to OpenType bitmap)
#   tegn-convert, one process per file (to PSF)
#   bdf2psf, one process per file (to PSF)
#   FontForge, all 50 in one script, in its own language and in Python
#   (Debian's python3 with FontForge's module; to OpenType bitmap, the
#   nearest format it writes; it writes no PSF)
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

# 48 console fonts spread over the sorted list (every third), and the two
# shipped fonts. Fonts with glyphs of no character (ENCODING -1) are passed
# over: FontForge places those at codes of its own, over other glyphs.
ls "$consolefonts"/*.psf.gz | sort | awk 'NR % 3 == 0' >"$work/list"
kept=0
while read -r f && [ $kept -lt 48 ]; do
  out="$work/in/$(basename "$f" .psf.gz).bdf"
  "$tool" "$f" "$out" 2>/dev/null
  if grep -q '^ENCODING -1' "$out"; then rm -f "$out"; else kept=$((kept + 1)); fi
done <"$work/list"
[ $kept = 48 ] || { echo "batch: fewer than 48 usable console fonts in $consolefonts" >&2; exit 1; }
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
import glob, os, shutil, subprocess, sys

import fontread
import paired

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
    t = paired.run_once(cmd)
    made = [n for n in os.listdir(out) if n.endswith(ending)]
    if len(made) != count:
        sys.exit(f"batch: {cmd[0]} wrote {len(made)} of {count} files")
    return t


def script(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


# The loops of one process a file run in sh, which adds its own fork and
# exec to each, the same for both programs.
tegn_loop = script("tegn_loop.sh",
                   'tool=$1; out=$2; shift 2\n'
                   'for f in "$@"; do b=${f##*/}; "$tool" "$f" "$out/${b%.bdf}.psf" 2>/dev/null || exit 1; done\n')
bdf2psf_loop = script("bdf2psf_loop.sh",
                      'out=$1; eq=$2; shift 2\n'
                      'for f in "$@"; do b=${f##*/}; b=${b%.bdf}\n'
                      '  n=$(grep -c "^STARTCHAR" "$f")\n'
                      '  bdf2psf --fb "$f" "$eq" "${f%.bdf}.symbols" $n "$out/$b.psf" 2>/dev/null || exit 1; done\n')
ff_script = script("convert.pe",
                   'i = 2\nwhile (i < $argc)\n  Open($argv[i])\n'
                   '  Generate($argv[1] + "/" + $fontname + ".otb", "otb")\n  Close()\n  i++\nendloop\n')
py_script = script("convert.py",
                   'import sys, fontforge\nfor p in sys.argv[2:]:\n    f = fontforge.open(p)\n'
                   '    f.generate(sys.argv[1] + "/" + f.fontname + ".otb", "otb")\n    f.close()\n')

runners, outputs = {}, {}


def runner(name, command, ending, base=work):
    """Runs command(d) with d a fresh folder `name` under base, which must
    then hold a file ending in `ending` for each input."""
    def run():
        d = fresh(name, base)
        outputs[name] = d
        return timed(command(d), d, ending)
    return run


def batch(to, base=work, name=None):
    return runner(name or "tegn-" + to, lambda d: [tool, "--to", to, "--out-dir", d] + inputs, "." + to, base)


runners["batch"] = batch("psf")
runners["batch-otb"] = batch("otb")
shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
if shm:
    memory = os.path.join(shm, "tegn-batch-" + str(os.getpid()))
    os.mkdir(memory)
    runners["batch-memory"] = batch("psf", memory, "tegn-memory")


runners["process"] = runner("tegn-one", lambda d: ["sh", tegn_loop, tool, d] + inputs, ".psf")
missing = []
if shutil.which("bdf2psf"):
    equivalents = os.path.join(work, "none.equivalents")
    runners["bdf2psf"] = runner("bdf2psf", lambda d: ["sh", bdf2psf_loop, d, equivalents] + inputs, ".psf")
else:
    missing.append("bdf2psf")
if shutil.which("fontforge"):
    def fontforge(name, cmd):
        return runner(name, lambda d: cmd + [d] + inputs, ".otb")
    runners["ff"] = fontforge("ff", ["fontforge", "-lang=ff", "-script", ff_script])
    if subprocess.run(["/usr/bin/python3", "-c", "import fontforge"], capture_output=True).returncode == 0:
        runners["py"] = fontforge("py", ["/usr/bin/python3", py_script])
    else:
        missing.append("FontForge's Python module (python3-fontforge)")
else:
    missing.append("FontForge (fontforge-nox)")

# Each program once, its outputs read back beside tegn-convert's.
for run in runners.values():
    run()


def psf_chars(path, symbols):
    w, h, gl, table = fontread.read_psf(path)
    return (w, h), {ch: gl[i] for ch, i in table.items() if ch in symbols}


def base(p):
    return os.path.splitext(os.path.basename(p))[0]


bad = set()
for p in inputs:
    b = base(p)
    one = open(os.path.join(outputs["tegn-one"], b + ".psf"), "rb").read()
    if open(os.path.join(outputs["tegn-psf"], b + ".psf"), "rb").read() != one:
        sys.exit(f"batch: {b}: --out-dir and a process a file wrote different PSFs")
    if "bdf2psf" in runners:
        symbols = {chr(int(line[2:], 16)) for line in open(p[:-4] + ".symbols") if line.startswith("U+")}
        # bdf2psf does not place the control characters (U+0000, U+007F).
        symbols = {ch for ch in symbols if ord(ch) >= 0x20 and not 0x7F <= ord(ch) < 0xA0}
        ours = psf_chars(os.path.join(outputs["tegn-psf"], b + ".psf"), symbols)
        theirs = psf_chars(os.path.join(outputs["bdf2psf"], b + ".psf"), symbols)
        if ours != theirs:
            bad.add("bdf2psf")
print(f"  checked: --out-dir and a process a file wrote the same 50 PSFs")
if "bdf2psf" in runners and "bdf2psf" not in bad:
    print("  checked: bdf2psf's 50 PSFs hold the same characters, cells and pixels as tegn-convert's")
# An OpenType bitmap holds the same work when it has every glyph of one of
# the inputs at that glyph's code with its pixels (FontForge names its
# files by the font's name, so the input is found by its glyphs).
# A glyph of several characters may stand at any of them.
wanted = []
for p in inputs:
    aliases = {}
    wanted.append((fontread.read_bdf(p, aliases)[0], aliases))


def holds_an_input(otb):
    got = fontread.via_bdf(tool, otb)[0]
    for want, aliases in wanted:
        found = {}
        for c in want:
            at = next((a for a in [c] + aliases.get(c, []) if a in got), None)
            if at is None:
                break
            found[c] = got[at]
        if len(found) == len(want) and fontread.same_up_to_shift(found, want):
            return True
    return False


for k in ("batch-otb", "ff", "py"):
    if k not in runners:
        continue
    made = glob.glob(os.path.join(outputs["tegn-otb" if k == "batch-otb" else k], "*.otb"))
    if len(made) != count or not all(holds_an_input(p) for p in made):
        if k == "batch-otb":
            sys.exit("batch: tegn-convert's OpenType bitmaps do not hold the inputs' glyphs")
        bad.add(k)
    elif k != "batch-otb":
        print(f"  checked: {'FontForge script' if k == 'ff' else 'FontForge Python'}'s 50 OpenType bitmaps "
              "hold every glyph of the inputs, as tegn-convert's do")
for k in sorted(bad):
    print(f"  {k} did other work than tegn-convert (its outputs read back differ): left out")
    del runners[k]

try:
    rs = paired.rounds(runners, count=runs, per_round=1, warm=False)
finally:
    if shm:
        shutil.rmtree(memory, ignore_errors=True)
group = "tegn-convert beside other converters (ratio: how many times faster)"
f = lambda k: paired.fmt_time(paired.figure(rs, k))
paired.record("50 BDF files: a process a file / --out-dir, to PSF", f"--out-dir {f('batch')}",
              f"a process a file {f('process')}", paired.paired_ratio(rs, "process", "batch"), goal="≥ 2",
              group=group, note="one start instead of 50; every file still synced before its rename")
if shm:
    paired.record("50 BDF files to PSF, into /dev/shm / onto the disk", f"/dev/shm {f('batch-memory')}",
                  f"disk {f('batch')}", paired.paired_ratio(rs, "batch-memory", "batch"), group=group,
                  note="the share of the disk's syncs in the batch")
if "bdf2psf" in runners:
    paired.record("50 BDF files to PSF: bdf2psf / --out-dir", f"--out-dir {f('batch')}",
                  f"bdf2psf a process a file {f('bdf2psf')}", paired.paired_ratio(rs, "bdf2psf", "batch"),
                  goal="≥ 10", group=group, note="bdf2psf starts Perl for each file")
for k, label in (("ff", "FontForge script"), ("py", "FontForge Python")):
    if k in runners:
        paired.record(f"50 BDF files to OpenType bitmap: {label} / --out-dir", f"--out-dir {f('batch-otb')}",
                      f"{label} {f(k)}", paired.paired_ratio(rs, k, "batch-otb"), goal="≥ 50" if k == "ff" else "",
                      group=group, note="FontForge starts once and converts in ~3.5 ms a font; the 50 syncs "
                      "of new files are most of the batch's own time")
for m in missing:
    print(f"  {m} is not installed: left out (sh tools/deps.sh installs it)")
PY
