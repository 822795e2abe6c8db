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


status = 0
print(f"{'benchmark':38} {'time':>10} {'reference':>10} {'ratio':>6} {'min–max':>12}")
for name in sorted(set(runs) | set(errors)):
    if name.partition("/")[0].endswith(("_ref", "_memcpy")):
        continue
    if name in errors:
        print(f"{name:38} ERROR: {errors[name]}")
        status = 1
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
        if os.environ.get("TEGN_BENCH_RESULTS"):
            import io
            import contextlib
            with contextlib.redirect_stdout(io.StringIO()):
                paired.record(name + ", CPU a key", f"{c:.1f} µs", f"goal {cpu_goal[0]:g} µs",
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
    if os.environ.get("TEGN_BENCH_RESULTS"):
        import io
        import contextlib
        with contextlib.redirect_stdout(io.StringIO()):
            paired.record(name, paired.fmt_time(t), paired.fmt_time(r), (m, lo, hi), group=group)
sys.exit(status)
