#!/usr/bin/env python3
"""Prints each benchmark X beside its reference X_ref: the median of the
paired ratios X / X_ref over the repetitions (Google Benchmark runs the
repetitions of all benchmarks interleaved in a random order, so repetition i
of X and of X_ref ran close together), with the least and greatest ratio,
and X's rate counters (such as keys per second). A benchmark X_memcpy (a
memcpy or memset of as many bytes as X moves) is a second reference in X's
line. Reads Google Benchmark's JSON (--benchmark_format=json, without
--benchmark_report_aggregates_only) on stdin; each row with a reference also
goes to the results table (bench/paired.py).
Usage: bench_X --benchmark_format=json ... | ratios.py [GROUP]"""
import contextlib
import io
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import paired  # noqa: E402

NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
group = sys.argv[1] if len(sys.argv) > 1 else ""

data = json.load(sys.stdin)
runs = {}      # name -> [seconds per repetition]
errors = {}
counters = {}  # name -> {counter: [values]}
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
        "error_occurred", "error_message", "aggregate_name", "aggregate_unit", "label"}
for b in data["benchmarks"]:
    if b.get("run_type", "iteration") != "iteration":
        continue
    name = b.get("run_name", b["name"])
    if b.get("error_occurred"):
        errors[name] = b.get("error_message", "")
        continue
    runs.setdefault(name, []).append(b["real_time"] * NS[b["time_unit"]] * 1e-9)
    for k, v in b.items():
        if k not in skip and isinstance(v, (int, float)):
            counters.setdefault(name, {}).setdefault(k, []).append(v)


def reference(name, suffix):
    base, slash, args = name.partition("/")
    for n in (name + suffix, base + suffix + slash + args):
        if n in runs:
            return n
    return None


def ratio(a, b):
    pairs = [x / y for x, y in zip(runs[a], runs[b]) if y > 0]
    return (statistics.median(pairs), min(pairs), max(pairs)) if pairs else (float("nan"),) * 3


# What each family's reference is, and where the rest of its cost goes:
# (name prefix, reference, note), the first prefix that matches.
NOTES = [
    ("DrawGlyph", "stores of the same bytes",
     "the reference stores exactly the bytes the drawer writes; the drawer turns the glyph's rows into "
     "the frame buffer's strips, and an unaligned glyph's rows into two bytes each"),
    ("DrawLine", "stores of the same bytes", "each point's byte found through the offset tables"),
    ("PutSystemText", "stores of the same bytes", "each character's 8 rows looked up and put into its strips"),
    ("FillBlock", "a plain strided fill", ""),
    ("OpenCloseWindow", "a plain strided copy", "the window's record, its saved background and its frame"),
    ("SaveGraphicsArea", "a plain strided copy", ""),
    ("RestoreGraphicsArea", "a plain strided copy", ""),
    ("Key", "memcpy of a screen (31 680 bytes)",
     "the key read, handled and its frame complete in the frame buffer; a full-grid redraw draws every "
     "set cell of the 36 × 36 grid"),
    ("StartUpToMenuProcess", "an empty process", "fork, exec and the process's start and end"),
    ("StartUpToMenu", "the same memory mapped, the fonts read",
     "the units' start-ups, the menu's windows drawn, the fonts loaded"),
    ("StartAndAfslutProcess", "empty C++ program, libc alone", "as the start + \"Afslut\" row below"),
    ("MakeAndSave36x36", "", "in the process, without its start"),
    ("FramePathWholeScreen", "a memset of the window's pixels", "every pixel of the picture converted"),
    ("FramePathCursorMove", "a memcpy of the frame buffer", "the changed rows found and converted"),
    ("TerminalFrame", "a copy of the frame buffer", "the changed braille cells composed"),
    ("TerminalKeyToPty", "a pty round trip", "the key's bytes to the host, the program's work, the frame's "
     "bytes back through the pty"),
    ("Undo1MKeysScript", "the same keys without the undo", "the undo resumes a checkpoint near the end"),
    ("Undo", "the same keys given live", "an undo resumes the checkpoint before it and replays the keys after it"),
    ("Redo", "the same keys given live", "the redo of that undo: its keys given again to the live machine"),
    ("Record", "the same keys without the record",
     "the state an edit changes compared at each wait, and the checkpoints taken"),
    ("Journal", "the same keys recorded, no journal", "records made, written and synced by a thread"),
    ("Resume", "the same keys given live", "the journal read and the run replayed to its last key"),
    ("ConsoleFontsToTtf", "FontForge converting the same fonts",
     "FontForge writes the strike alone (no outlines), read back with the same pixels"),
]


def note(name):
    for prefix, ref, text in NOTES:
        if name.startswith(prefix):
            return ref, text
    return "", ""


def label(name):
    """The benchmark's name without Google Benchmark's decorations."""
    parts = [p for p in name.split("/") if not p.startswith(("repeats:", "iterations:", "manual_time",
                                                            "real_time", "min_time:"))]
    return "/".join(parts)


def record(*args, **kwargs):
    """A row of the results table (bench/paired.py), when bench/run.sh
    collects them; what paired.record prints is left out here."""
    if os.environ.get("TEGN_BENCH_RESULTS"):
        with contextlib.redirect_stdout(io.StringIO()):
            paired.record(*args, **kwargs)


status = 0
print(f"{'benchmark':38} {'time':>10} {'reference':>10} {'ratio':>6} {'min–max':>12}")
for name in sorted(set(runs) | set(errors)):
    if name.partition("/")[0].endswith(("_ref", "_memcpy")):
        if name in errors and not errors[name].startswith("left out:"):
            print(f"{name:38} ERROR: {errors[name]}")
            status = 1
        continue
    if name in errors:
        print(f"{name:38} ERROR: {errors[name]}")
        status = 1
        continue
    b_, s_, a_ = name.partition("/")
    ref_error = next((errors[n] for n in (name + "_ref", b_ + "_ref" + s_ + a_) if n in errors), None)
    if ref_error and ref_error.startswith("left out:"):
        print(f"{name:38} {paired.fmt_time(statistics.median(runs[name])):>10}  reference {ref_error}")
        continue
    t = statistics.median(runs[name])
    cpu = counters.get(name, {}).pop("cpu_us", None)
    cpu_goal = counters.get(name, {}).pop("cpu_goal_us", None)
    rates = " ".join(f"{k}/s={statistics.median(v) / 1e3:.1f}k" if statistics.median(v) >= 1e3
                     else f"{k}/s={statistics.median(v):.1f}" for k, v in counters.get(name, {}).items())
    if cpu and cpu_goal:
        c = statistics.median(cpu)
        ratios = [v / cpu_goal[0] for v in cpu]
        print(f"{name + ', CPU':38} {c:8.1f}µs  (goal {cpu_goal[0]:g} µs or less)")
        record(label(name) + ", CPU a key", f"{c:.1f} µs", f"goal {cpu_goal[0]:g} µs",
               (statistics.median(ratios), min(ratios), max(ratios)), goal="≤ 1", group=group,
               note="the host process's CPU (schedstat) a key: reading the key, the program's "
                    "work, the frame's comparison and the bytes written")
    ref = reference(name, "_ref")
    mem = reference(name, "_memcpy")
    extra = rates
    if mem:
        m, lo, hi = ratio(name, mem)
        extra += f" memcpy={paired.fmt_time(statistics.median(runs[mem]))} ({m:.2f})"
    if not ref:
        print(f"{name:38} {paired.fmt_time(t):>10} {'':>10} {'':>6} {'':>12} {extra}".rstrip())
        continue
    r = statistics.median(runs[ref])
    m, lo, hi = ratio(name, ref)
    print(f"{name:38} {paired.fmt_time(t):>10} {paired.fmt_time(r):>10} {m:6.2f} {lo:5.2f}–{hi:<6.2f} {extra}".rstrip())
    what, text = note(name)
    record(label(name), paired.fmt_time(t), (what + " " if what else "") + paired.fmt_time(r), (m, lo, hi),
           group=group, note=text)
sys.exit(status)
