#!/usr/bin/env python3
"""Creating and saving a 36 x 36 font of 256 glyphs (bench/make36.keys: a new
font, six pixels set in codes 0 and 1, "Gem font", "Afslut"), as whole
processes, paired and interleaved (bench/paired.py), beside:
  the durable floor: a static C program (bench/durable.c) that writes the
    same bytes tegn saved to a new file, syncs it, renames it into place and
    syncs the folder, as tegn's save does, and nothing else;
  FontForge making the same font: 256 glyphs with those six pixels (squares
    on the pixel grid of a 36-pixel strike), the strike written as BDF, in
    its own scripting language (the fontforge program) and in Python (Debian's
    python3 with FontForge's module).
Before timing, every program's output is read back: tegn's and FontForge's
256 glyphs must have the same pixels, the floor's file the same bytes as
tegn's. A program that did other work is left out of the comparison, saying
why. Usage: bench/create_save.py [BUILD] [ROUNDS]"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fontread  # noqa: E402
import paired  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else "build"
count = int(sys.argv[2]) if len(sys.argv) > 2 else 7
here = os.path.dirname(os.path.abspath(__file__))
tegn = os.path.abspath(os.path.join(build, "tegn"))
tool = os.path.abspath(os.path.join(build, "tegn-convert"))
durable = os.path.abspath(os.path.join(build, "bench", "bench-durable"))
fonts = os.path.abspath(os.path.join(build, "fonts"))
keys = os.path.join(here, "make36.keys")
for p in (tegn, tool, durable):
    if not os.access(p, os.X_OK):
        sys.exit(f"create_save: {p} not built")

# The six pixels make36.keys sets, as (x, y) of the strike: x from the
# glyph's origin, y up from the baseline (27 rows above it, 9 below).
PIXELS = {0: [(17, 8), (18, 8), (17, 9), (18, 9)], 1: [(17, 8), (17, 9)]}
UNIT = 28  # font units a pixel: an em of 1008 units is 36 pixels

NATIVE = """New()
Reencode("iso8859-1")
SetFontNames("big", "big", "big")
ScaleToEm(756, 252)
i = 0
while (i < 256)
  Select(i)
  SetWidth(1008)
  i++
endloop
Select(0)
Import($1 + "/g0.eps")
Select(1)
Import($1 + "/g1.eps")
BitmapsAvail([36])
Generate($2 + "/big.", "bdf")
"""

PYTHON = """import sys
import fontforge
f = fontforge.font()
f.encoding = "iso8859-1"
f.fontname = f.familyname = f.fullname = "big"
f.em = 1008
f.ascent, f.descent = 756, 252
pixels = %r
for i in range(256):
    g = f.createChar(i)
    g.width = 1008
    pen = g.glyphPen()
    for x, y in pixels.get(i, []):
        x0, y0 = %d * x, %d * y
        pen.moveTo((x0, y0)); pen.lineTo((x0, y0 + %d)); pen.lineTo((x0 + %d, y0 + %d)); pen.lineTo((x0 + %d, y0))
        pen.closePath()
    pen = None
# FontForge rasterises and writes only the selected glyphs.
f.selection.all()
f.bitmapSizes = ((36,),)
f.regenBitmaps((36,))
f.generate(sys.argv[1] + "/big.", "bdf")
""" % (PIXELS, UNIT, UNIT, UNIT, UNIT, UNIT, UNIT)


def eps(pixels):
    lines = ["%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 1008 1008"]
    for x, y in pixels:
        x0, y0 = UNIT * x, UNIT * y
        lines.append(f"newpath {x0} {y0} moveto {x0 + UNIT} {y0} lineto {x0 + UNIT} {y0 + UNIT} lineto "
                     f"{x0} {y0 + UNIT} lineto closepath fill")
    return "\n".join(lines) + "\n"


work = tempfile.mkdtemp(prefix="tegn-create-save-")
try:
    for code, px in PIXELS.items():
        with open(os.path.join(work, f"g{code}.eps"), "w") as f:
            f.write(eps(px))
    with open(os.path.join(work, "make36.pe"), "w") as f:
        f.write(NATIVE)
    with open(os.path.join(work, "make36.py"), "w") as f:
        f.write(PYTHON)

    def fresh(name):
        d = os.path.join(work, name)
        shutil.rmtree(d, ignore_errors=True)
        os.mkdir(d)
        return d

    def editor_dir():
        d = fresh("tegn")
        for name in ("8x8font.SET", "normal.set"):
            shutil.copy(os.path.join(fonts, name), d)
        return d

    # The reference outputs, made once and read back.
    d = editor_dir()
    paired.run_once([tegn, "--keys", keys, "--dir", d])
    saved = os.path.join(work, "big.set")
    shutil.copy(os.path.join(d, "big.set"), saved)
    ours, cell = fontread.read_set(saved)
    want = {c: frozenset(PIXELS.get(c, [])) for c in range(256)}
    if cell != (36, 36) or not fontread.same_up_to_shift(ours, want):
        sys.exit("create_save: tegn's big.set does not hold the 256 glyphs of make36.keys")
    print(f"  checked: tegn saved 256 glyphs of 36 x 36, {sum(map(len, ours.values()))} pixels set")

    programs = {}

    def tegn_run():
        d = editor_dir()
        return paired.run_once([tegn, "--keys", keys, "--dir", d])
    programs["tegn"] = tegn_run

    def floor_run():
        d = fresh("floor")
        return paired.run_once([durable, d, saved])
    floor_dir = fresh("floor")
    paired.run_once([durable, floor_dir, saved])
    if open(os.path.join(floor_dir, "big.set"), "rb").read() != open(saved, "rb").read():
        sys.exit("create_save: the durable floor did not write tegn's bytes")
    print("  checked: the floor wrote the same 46 208 bytes")
    programs["floor"] = floor_run

    peers = {}
    if shutil.which("fontforge"):
        peers["FontForge script"] = ["fontforge", "-lang=ff", "-script", os.path.join(work, "make36.pe"), work]
    else:
        print("  FontForge is not installed (fontforge-nox): left out")
    if os.access("/usr/bin/python3", os.X_OK) and subprocess.run(
            ["/usr/bin/python3", "-c", "import fontforge"], capture_output=True).returncode == 0:
        peers["FontForge Python"] = ["/usr/bin/python3", os.path.join(work, "make36.py")]
    else:
        print("  FontForge's Python module is not installed (python3-fontforge): left out")
    for label, argv in peers.items():
        d = fresh("peer")
        paired.run_once(argv + [d])
        out = os.path.join(d, "big-36.bdf")
        theirs, props = fontread.read_bdf(out) if os.path.exists(out) else ({}, {})
        if props.get("PIXEL_SIZE") != 36 or len(theirs) != 256 or not fontread.same_up_to_shift(theirs, ours):
            print(f"  {label}: its BDF is not the same 256 glyphs ({len(theirs)} glyphs): left out")
            continue
        print(f"  checked: {label} wrote 256 glyphs of a 36-pixel strike, the same pixels as tegn's")

        def peer_run(argv=argv):
            return paired.run_once(argv + [fresh("peer")])
        programs[label] = peer_run

    rs = paired.rounds(programs, count=count, per_round=10)
    t, fl = paired.figure(rs, "tegn"), paired.figure(rs, "floor")
    tc, fc = paired.figure(rs, "tegn", cpu=True), paired.figure(rs, "floor", cpu=True)
    group = "Create and save a 36 × 36 font of 256 glyphs"
    paired.record("create + save, wall", f"tegn {paired.fmt_time(t)}", f"durable floor {paired.fmt_time(fl)}",
                  paired.paired_ratio(rs, "tegn", "floor"), goal="≤ 2", group=group,
                  note="the floor's time is its write, two fsyncs and a rename; tegn adds its start-up, "
                       "the fonts' reads and the keys")
    paired.record("create + save, CPU", f"tegn {paired.fmt_time(tc)}", f"durable floor {paired.fmt_time(fc)}",
                  paired.paired_ratio(rs, "tegn", "floor", cpu=True), goal="≤ 1.5", group=group,
                  note="CPU of the process (user + system, wait4): tegn's start-up, the record reads of "
                       "two fonts and the save in 128-byte records beyond the floor's one write")
    for label in peers:
        if label in programs:
            p = paired.figure(rs, label)
            paired.record(f"{label} / tegn, wall", f"{label} {paired.fmt_time(p)}", f"tegn {paired.fmt_time(t)}",
                          paired.paired_ratio(rs, label, "tegn"), group=group,
                          note="the same 256 glyphs, read back; FontForge builds outlines and rasterises them")
finally:
    shutil.rmtree(work, ignore_errors=True)
