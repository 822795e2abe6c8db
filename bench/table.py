#!/usr/bin/env python3
"""Writes docs/performance.md from the rows that a run of make bench
collected (bench/paired.py's JSON lines): one table, a row a measure, in the
order measured, under the heading of its group.
Usage: bench/table.py RESULTS OUTPUT"""
import datetime
import json
import os
import platform
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import paired  # noqa: E402

rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8") if line.strip()]


def cpu_model():
    try:
        for line in open("/proc/cpuinfo", encoding="utf-8"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def cell(text):
    return str(text).replace("|", "\\|").replace("\n", " ")


def goal(row):
    if not row["goal"]:
        return ""
    return f"{row['goal']}: {'met' if paired.goal_met(row['goal'], row['ratio']) else 'missed'}"


out = []
out.append("# Performance")
out.append("")
out.append("Written by `make bench` (`bench/run.sh`, then `bench/table.py`); do not edit by hand. "
           f"Machine: {os.cpu_count()} cores, {cell(cpu_model())}, {platform.system()} {platform.release()}.")
out.append("")
out.append("Every ratio is the median of paired ratios: the program and its reference run in turns, "
           "in a fresh random order each pass (`bench/paired.py`), or as the interleaved repetitions "
           "of a Google Benchmark program (`bench/ratios.py`), and each round's or repetition's ratio "
           "is taken before the median. Min–max are the least and greatest of those ratios. Load is the "
           "machine's one-minute load average when the row was measured. Every comparison with another "
           "program first reads that program's output back and compares it with tegn's (glyph count, "
           "size and pixels), and leaves the program out when it did other work. A goal is reported, "
           "never a failure of the run.")
out.append("")
out.append("| Measure | This project | Reference | Ratio | Min–max | Goal | Load | Commit | Date | Where the cost goes |")
out.append("|---|---|---|---|---|---|---|---|---|---|")
group = None
for r in rows:
    if r.get("group") and r["group"] != group:
        group = r["group"]
        out.append(f"| **{cell(group)}** | | | | | | | | | |")
    ratio = "-" if r["ratio"] != r["ratio"] else f"{r['ratio']:.2f}"
    spread = "-" if r["min"] != r["min"] else f"{r['min']:.2f}–{r['max']:.2f}"
    out.append(f"| {cell(r['measure'])} | {cell(r['ours'])} | {cell(r['reference'])} | {ratio} | {spread} | "
               f"{cell(goal(r))} | {r['load']} | {cell(r['commit'])} | {r['date']} | {cell(r.get('note', ''))} |")
out.append("")
stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
out.append(f"Last written {stamp}.")
out.append("")
tmp = sys.argv[2] + ".tmp"
with open(tmp, "w", encoding="utf-8") as f:
    f.write("\n".join(out))
os.replace(tmp, sys.argv[2])
print(f"table: {len(rows)} rows written to {sys.argv[2]}")
