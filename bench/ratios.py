#!/usr/bin/env python3
"""Prints each benchmark X beside its reference X_ref as a ratio of their
times. Reads Google Benchmark's JSON (--benchmark_format=json) on stdin."""
import json
import sys

data = json.load(sys.stdin)
times = {b["name"]: b["real_time"] for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
unit = {b["name"]: b["time_unit"] for b in data["benchmarks"]}
print(f"{'benchmark':34} {'time':>12} {'reference':>12} {'ratio':>7}")
for name, t in times.items():
    if name.endswith("_ref"):
        continue
    ref = times.get(name + "_ref")
    if ref is None:
        print(f"{name:34} {t:10.1f}{unit[name]:>2}")
        continue
    print(f"{name:34} {t:10.1f}{unit[name]:>2} {ref:10.1f}{unit[name]:>2} {t / ref:7.2f}")
