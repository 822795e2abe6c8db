"""Paired, interleaved timing of whole processes, and the results table's rows.

A measure is taken in rounds. In each round every program of the measure is
run `per_round` times, in a fresh random order each pass, so that a change in
the machine's load falls on all of them alike; a program's figure for the
round is the median of its runs. A ratio is then the median over the rounds of
that round's ratio (a paired ratio), given with its least and greatest round.

Each row also goes, as one JSON object a line, to the file that
TEGN_BENCH_RESULTS names (bench/run.sh sets it), from which bench/table.py
writes docs/performance.md."""
import datetime
import json
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time


def run_once(argv, status=0, cwd=None, stdin=None):
    """Runs argv to its end with standard output and error discarded. Returns
    (wall seconds, CPU seconds of the child: user + system). Stops the whole
    benchmark when the program does not end with `status`."""
    if os.sep not in argv[0]:
        argv = [shutil.which(argv[0]) or argv[0]] + list(argv[1:])
    null = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    if stdin is not None:
        actions.append((os.POSIX_SPAWN_OPEN, 0, stdin, os.O_RDONLY, 0))
    else:
        actions.append((os.POSIX_SPAWN_DUP2, null, 0))
    old = os.getcwd()
    try:
        if cwd:
            os.chdir(cwd)
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        _, st, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.chdir(old)
        os.close(null)
    if not os.WIFEXITED(st) or os.WEXITSTATUS(st) != status:
        sys.exit(f"bench: {argv[0]} did not end with exit status {status} ({st:#x})")
    return wall, usage.ru_utime + usage.ru_stime


def rounds(programs, count=7, per_round=20, warm=True):
    """programs: name -> function running the program once and returning
    (wall, cpu) seconds. Returns a list of `count` rounds, each a dict
    name -> (median wall, median cpu) of that round."""
    names = list(programs)
    if warm:
        for n in names:
            programs[n]()
    out = []
    for _ in range(count):
        walls = {n: [] for n in names}
        cpus = {n: [] for n in names}
        for _ in range(per_round):
            order = names[:]
            random.shuffle(order)
            for n in order:
                w, c = programs[n]()
                walls[n].append(w)
                cpus[n].append(c)
        out.append({n: (statistics.median(walls[n]), statistics.median(cpus[n])) for n in names})
    return out


def figure(rs, name, cpu=False):
    """The median over the rounds of a program's figure, in seconds."""
    return statistics.median(r[name][1 if cpu else 0] for r in rs)


def paired_ratio(rs, a, b, cpu=False):
    """(median, least, greatest) over the rounds of a's figure over b's."""
    i = 1 if cpu else 0
    ratios = [r[a][i] / r[b][i] for r in rs if r[b][i] > 0]
    if not ratios:
        return (float("nan"),) * 3
    return statistics.median(ratios), min(ratios), max(ratios)


def commit():
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        out = subprocess.run(["git", "-C", here, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
        dirty = subprocess.run(["git", "-C", here, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True).stdout.strip()
        return out.stdout.strip() + ("+" if dirty else "") if out.returncode == 0 else "?"
    except OSError:
        return "?"


def load():
    return os.getloadavg()[0]


def fmt_time(seconds):
    if seconds != seconds:
        return "-"
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.2f} µs"
    return f"{seconds * 1e9:.1f} ns"


def record(measure, ours, reference, ratio, goal="", note="", group=""):
    """One row of the results: measure (what), ours and reference (texts:
    the figures with their labels), ratio (median, least, greatest), goal
    (a text such as "≤ 1.3", or empty), note (where the remaining cost goes).
    Prints it and appends it to TEGN_BENCH_RESULTS when that is set."""
    med, lo, hi = ratio
    row = {
        "group": group, "measure": measure, "ours": ours, "reference": reference,
        "ratio": med, "min": lo, "max": hi, "goal": goal, "note": note,
        "load": round(load(), 1), "commit": commit(),
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d"),
    }
    met = ""
    if goal:
        met = "  " + ("met" if goal_met(goal, med) else "missed") + f" (goal {goal})"
    print(f"  {measure}: {ours} / {reference} = {med:.2f} ({lo:.2f}–{hi:.2f}){met}")
    path = os.environ.get("TEGN_BENCH_RESULTS")
    if path:
        with open(path, "a", encoding="utf-8") as f:
            f.write(json.dumps(row, ensure_ascii=False) + "\n")
    return row


def goal_met(goal, value):
    """Goals are written "≤ X" (at most X) or "≥ X" (at least X)."""
    g = goal.strip()
    try:
        if g.startswith("≤"):
            return value <= float(g[1:].strip().rstrip("×"))
        if g.startswith("≥"):
            return value >= float(g[1:].strip().rstrip("×"))
    except ValueError:
        pass
    return False


def max_rss_kib_children():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss


if __name__ == "__main__":
    # For shell scripts: paired.py row GROUP MEASURE OURS REFERENCE RATIO [GOAL] [NOTE]
    # (a single ratio, its own least and greatest).
    if len(sys.argv) >= 7 and sys.argv[1] == "row":
        _, _, grp, what, ours_text, ref_text, value = sys.argv[:7]
        extra = sys.argv[7:] + ["", ""]
        v = float(value)
        record(what, ours_text, ref_text, (v, v, v), goal=extra[0], note=extra[1], group=grp)
    else:
        sys.exit("usage: paired.py row GROUP MEASURE OURS REFERENCE RATIO [GOAL] [NOTE]")
