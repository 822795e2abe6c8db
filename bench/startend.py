#!/usr/bin/env python3
"""tegn's whole life as a process, start-up to the menu and the end by
"Afslut" (the headless host with the key script "fa"), paired and interleaved
(bench/paired.py) beside the empty C++ program linked as tegn is, once with
libc alone (bench-empty: the floor) and once with every library tegn loads
at its start (bench-empty-libraries), and tegn ended by Ctrl-Break.
Usage: bench/startend.py BUILD [ROUNDS]"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import paired  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else "build"
count = int(sys.argv[2]) if len(sys.argv) > 2 else 7
tegn = os.path.join(build, "tegn")
empty = os.path.join(build, "bench", "bench-empty")
libraries = os.path.join(build, "bench", "bench-empty-libraries")
for p in (tegn, empty, libraries):
    if not os.access(p, os.X_OK):
        sys.exit(f"startend: {p} not built")


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    return [line.split("[")[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line]


folder = tempfile.mkdtemp(prefix="tegn-startend-")
try:
    for f in ("8x8font.SET", "normal.set"):
        shutil.copy(os.path.join(build, "fonts", f), folder)
    for name, text in (("afslut.keys", '"fa"\n'), ("break.keys", "Ctrl-Break\n")):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    # The work is checked by the exit status of each run: 0 after "Afslut",
    # 255 after Ctrl-Break (paired.run_once stops the benchmark otherwise).
    programs = {
        "afslut": lambda: paired.run_once([tegn, "--keys", os.path.join(folder, "afslut.keys"), "--dir", folder], 0),
        "break": lambda: paired.run_once([tegn, "--keys", os.path.join(folder, "break.keys"), "--dir", folder], 255),
        "empty": lambda: paired.run_once([empty], 0),
        "libraries": lambda: paired.run_once([libraries], 0),
    }
    print(f"  tegn needs {', '.join(needed(tegn))}; the empty programs {', '.join(needed(empty))} "
          f"and {', '.join(needed(libraries))}")
    rs = paired.rounds(programs, count=count, per_round=40)
    t = paired.fmt_time(paired.figure(rs, "afslut"))
    group = "tegn's start and end as a process"
    paired.record('start + "Afslut"', f"tegn {t}",
                  f"empty C++ program, libc alone {paired.fmt_time(paired.figure(rs, 'empty'))}",
                  paired.paired_ratio(rs, "afslut", "empty"), goal="≤ 1.3", group=group,
                  note="beyond the floor: loading tegn's libraries, relocating a larger program, "
                       "the page faults of its code, start-up and the fonts' record reads")
    paired.record('start + "Afslut", tegn\'s libraries in the reference', f"tegn {t}",
                  f"empty C++ program with tegn's libraries {paired.fmt_time(paired.figure(rs, 'libraries'))}",
                  paired.paired_ratio(rs, "afslut", "libraries"), group=group,
                  note="the share of tegn's own work, with the libraries it loads on both sides")
    paired.record("start + Ctrl-Break", f"tegn {paired.fmt_time(paired.figure(rs, 'break'))}",
                  f'start + "Afslut" {t}', paired.paired_ratio(rs, "break", "afslut"), group=group,
                  note="the same start; the end by the break handler's exit chain")
finally:
    shutil.rmtree(folder, ignore_errors=True)
