#!/usr/bin/env python3
"""Prints each benchmark X beside its reference X_ref as a ratio of their
times, with X's rate counters (such as keys per second). Reads Google
Benchmark's JSON (--benchmark_format=json) on stdin; with repetitions it
takes each benchmark's median. A benchmark X_memcpy (a memcpy or memset of
as many bytes as X moves) is printed in X's line as a second ratio."""
import json
import sys

NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

data = json.load(sys.stdin)
by_name = {}
for b in data["benchmarks"]:
    name = b.get("run_name", b["name"])
    if b.get("run_type", "iteration") == "iteration":
        by_name.setdefault(name, dict(b, name=name))
    elif b.get("aggregate_name") == "median":
        by_name[name] = dict(b, name=name)
runs = sorted(by_name.values(), key=lambda b: b["name"])


def num(v):
    return f"{v:10.3f}" if v < 10 else f"{v:10.1f}"


def rates(b):
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "error_occurred", "error_message", "aggregate_name", "aggregate_unit", "label"}
    out = []
    for k, v in b.items():
        if k in skip or not isinstance(v, (int, float)):
            continue
        out.append(f"{k}/s={v / 1e3:.1f}k" if v >= 1e3 else f"{k}/s={v:.1f}")
    return " ".join(out)


def memcpy_ratio(name, t):
    base, slash, args = name.partition("/")
    m = by_name.get(base + "_memcpy" + slash + args)
    if m is None or m.get("error_occurred"):
        return ""
    r = m["real_time"] * NS[m["time_unit"]]
    return f"memcpy={r:.3g}ns ({t / r:.2f})"


print(f"{'benchmark':34} {'time':>12} {'reference':>12} {'ratio':>7}")
for b in runs:
    name = b["name"]
    if name.partition("/")[0].endswith(("_ref", "_memcpy")):
        continue
    if b.get("error_occurred"):
        print(f"{name:34} ERROR: {b.get('error_message', '')}")
        continue
    unit = b["time_unit"]
    t = b["real_time"] * NS[unit]
    base, slash, args = name.partition("/")
    ref = by_name.get(name + "_ref") or by_name.get(base + "_ref" + slash + args)
    extra = " ".join(x for x in (rates(b), memcpy_ratio(name, t)) if x)
    if ref is None or ref.get("error_occurred"):
        print(f"{name:34} {num(t / NS[unit])}{unit:>2} {'':>12} {'':>7} {extra}".rstrip())
        continue
    r = ref["real_time"] * NS[ref["time_unit"]]
    print(f"{name:34} {num(t / NS[unit])}{unit:>2} {num(r / NS[unit])}{unit:>2} {t / r:7.2f} {extra}".rstrip())
