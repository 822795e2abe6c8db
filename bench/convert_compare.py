#!/usr/bin/env python3
"""tegn-convert beside Debian's bdf2psf on the same BDF font of 900 glyphs
(the first 900 of the X11 font 8x13 of xfonts-base, written out by pcf2bdf),
both converting it whole to PSF, paired and interleaved (bench/paired.py).
Both PSFs are read back first: the same glyph count, cell and pixels for
every character, or bdf2psf is left out. Needs pcf2bdf, bdf2psf and
xfonts-base (tools/deps.sh installs them).
Usage: bench/convert_compare.py [BUILD] [ROUNDS]"""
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
tool = os.path.abspath(os.path.join(build, "tegn-convert"))
pcf = "/usr/share/fonts/X11/misc/8x13.pcf.gz"
keep = 900
if not os.access(tool, os.X_OK):
    sys.exit(f"convert_compare: {tool} not built")
for p in ("pcf2bdf", "bdf2psf"):
    if not shutil.which(p):
        print(f"  {p} is not installed (sh tools/deps.sh): not measured")
        sys.exit(0)
if not os.path.exists(pcf):
    print(f"  xfonts-base is not installed (no {pcf}): not measured")
    sys.exit(0)

work = tempfile.mkdtemp(prefix="tegn-convert-compare-")
try:
    full = os.path.join(work, "full.bdf")
    subprocess.run(["pcf2bdf", "-o", full, pcf], check=True)
    out, header, n = [], True, 0
    for line in open(full, encoding="latin-1"):
        if line.startswith("CHARS "):
            out.append(f"CHARS {keep}\n")
            header = False
            continue
        if header:
            out.append(line)
            continue
        if line.startswith("STARTCHAR"):
            n += 1
        if line.startswith("ENDFONT"):
            continue
        if n <= keep:
            out.append(line)
    out.append("ENDFONT\n")
    font = os.path.join(work, "font.bdf")
    open(font, "w", encoding="latin-1").writelines(out)
    glyphs, _ = fontread.read_bdf(font)
    # bdf2psf places the characters its symbol set names: all of them but
    # U+0000, which it does not place, and no equivalents.
    symbols = os.path.join(work, "all.set")
    named = sorted(c for c in glyphs if c > 0)
    with open(symbols, "w") as f:
        for code in named:
            f.write(f"U+{code:04X}\n")
    none = os.path.join(work, "none.equivalents")
    open(none, "w").close()
    ours_psf, theirs_psf = os.path.join(work, "ours.psf"), os.path.join(work, "theirs.psf")
    ours_cmd = [tool, font, ours_psf]
    theirs_cmd = ["bdf2psf", "--fb", font, none, symbols, str(len(glyphs)), theirs_psf]
    paired.run_once(ours_cmd)
    paired.run_once(theirs_cmd)

    def by_char(path):
        w, h, gl, table = fontread.read_psf(path)
        return (w, h, len(gl)), {ch: gl[i] for ch, i in table.items()}
    (ow, oh, on), ours = by_char(ours_psf)
    (tw, th, tn), theirs = by_char(theirs_psf)
    want = {chr(c) for c in named}
    ours = {ch: g for ch, g in ours.items() if ch in want}
    theirs = {ch: g for ch, g in theirs.items() if ch in want}
    if (ow, oh) != (tw, th) or ours != theirs or len(ours) != len(want):
        print(f"  bdf2psf's PSF differs from tegn-convert's ({tn} glyphs of {tw} x {th}, {len(theirs)} characters; "
              f"ours {on} of {ow} x {oh}, {len(ours)} characters): left out")
        sys.exit(0)
    print(f"  checked: both PSFs hold {len(ours)} characters of {ow} x {oh} with the same pixels")
    rs = paired.rounds({"ours": lambda: paired.run_once(ours_cmd), "theirs": lambda: paired.run_once(theirs_cmd)},
                       count=count, per_round=10)
    paired.record("BDF of 900 glyphs to PSF", f"tegn-convert {paired.fmt_time(paired.figure(rs, 'ours'))}",
                  f"bdf2psf {paired.fmt_time(paired.figure(rs, 'theirs'))}",
                  paired.paired_ratio(rs, "theirs", "ours"), goal="≥ 10",
                  group="tegn-convert beside other converters (ratio: how many times faster)",
                  note="whole processes; bdf2psf is a Perl program, most of its time its start and parse")
finally:
    shutil.rmtree(work, ignore_errors=True)
