#!/usr/bin/env python3
"""tegn's whole life as a process, start-up to the menu and the end by
"Afslut" (the headless host with a key script of "fa"), beside an empty C++
program linked as tegn is (build/bench/bench-empty) and one linked with the
shared C++ run-time (bench-empty-shared), and tegn ended by Ctrl-Break.

Paired and interleaved: each round starts every program 40 times, in a fresh
random order each time, and takes each one's median; the figures are the
medians over 7 rounds, the ratios the medians of the rounds' ratios.
Usage: bench/startend.py BUILD [TEGN]  (TEGN: another tegn to time, such as an older build)"""
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
tegn = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "tegn")
empty = os.path.join(build, "bench", "bench-empty")
shared = os.path.join(build, "bench", "bench-empty-shared")
for p in (tegn, empty, shared):
    if not os.access(p, os.X_OK):
        sys.exit(f"startend: {p} not built")

folder = tempfile.mkdtemp(prefix="tegn-startend-")
try:
    for f in ("8x8font.SET", "normal.set"):
        shutil.copy(os.path.join(build, "fonts", f), folder)
    for name, text in (("afslut.keys", '"fa"\n'), ("break.keys", "Ctrl-Break\n")):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    programs = {
        "tegn, start and \"Afslut\"": ([tegn, "--keys", os.path.join(folder, "afslut.keys"), "--dir", folder], 0),
        "tegn, start and Ctrl-Break": ([tegn, "--keys", os.path.join(folder, "break.keys"), "--dir", folder], 255),
        "empty program linked as tegn": ([empty], 0),
        "empty program, shared C++ run-time": ([shared], 0),
    }
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]

    def once(argv, status):
        t = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        _, st = os.waitpid(pid, 0)
        t = time.perf_counter() - t
        if not os.WIFEXITED(st) or os.WEXITSTATUS(st) != status:
            sys.exit(f"startend: {argv[0]} did not end with exit code {status}")
        return t

    rounds = []
    for _ in range(7):
        times = {k: [] for k in programs}
        for _ in range(40):
            order = list(programs)
            random.shuffle(order)
            for k in order:
                times[k].append(once(*programs[k]))
        rounds.append({k: statistics.median(v) for k, v in times.items()})

    def median(key):
        return statistics.median(r[key] for r in rounds) * 1e3

    def ratio(a, b):
        return statistics.median(r[a] / r[b] for r in rounds)

    names = list(programs)
    for k in names:
        print(f"{k:42} {median(k):7.3f} ms")
    for label, a, b, goal in (('start + "Afslut" / empty linked as tegn', 0, 2, "  (goal 1.2 or less)"),
                              ('start + "Afslut" / empty, shared run-time', 0, 3, ""),
                              ('start + Ctrl-Break / start + "Afslut"', 1, 0, "")):
        print(f"{label:42} {ratio(names[a], names[b]):7.2f}{goal}")
finally:
    shutil.rmtree(folder, ignore_errors=True)
