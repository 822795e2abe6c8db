"""Timed runs taken in turns, so that a change in the machine's load falls
on every program alike: each runner (a function that runs its program once
and returns the seconds it took) is run once to warm the caches, then all of
them in turn, `runs` times. Returns each runner's times."""


def interleaved(runners, runs):
    times = {k: [] for k in runners}
    for run in runners.values():
        run()  # warm the caches
    for _ in range(runs):
        for k, run in runners.items():
            times[k].append(run())
    return times
