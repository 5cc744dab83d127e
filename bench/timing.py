"""Timing helpers the benchmarks share."""

import argparse
import gc
import json
import os
import statistics
import subprocess
import sys
import time
import timeit


def best_of(function, repeat=3):
    """The best time of `function()` and its last result. Each result is
    dropped only after the clock has stopped, so no run pays for the teardown
    of the one before."""
    best, result = float("inf"), None
    for _ in range(repeat):
        result = None
        gc.collect()
        started = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - started)
    return best, result


def best_per_call(statement, namespace, number=200_000, repeat=7):
    """The best time of one execution of `statement` over `repeat` rounds."""
    return min(timeit.repeat(statement, globals=namespace, number=number, repeat=repeat)) / number


def alternating_medians(functions, rounds=7):
    """The median time of each of `functions` (a dict name -> callable), run in
    alternating rounds (a, b, c, a, b, c, ...) so that a drift of the machine's
    speed during the run falls on every side alike. Each result is dropped
    after the clock has stopped."""
    times = {name: [] for name in functions}
    for _ in range(rounds):
        for name, function in functions.items():
            gc.collect()
            started = time.perf_counter()
            result = function()
            times[name].append(time.perf_counter() - started)
            del result
    return {name: statistics.median(values) for name, values in times.items()}


def alternating_per_call(statements, namespace, number=200_000, rounds=7):
    """The median time of one execution of each statement (a dict name ->
    statement text), measured in alternating rounds of `number` executions."""
    timers = {name: timeit.Timer(statement, globals=namespace) for name, statement in statements.items()}
    times = {name: [] for name in statements}
    for _ in range(rounds):
        for name, timer in timers.items():
            times[name].append(timer.timeit(number) / number)
    return {name: statistics.median(values) for name, values in times.items()}


def builds_side_by_side(script, builds, rounds):
    """Runs `script --child-figures` for each build (a list of "LABEL=SITE"),
    alternately (a, b, c, a, b, c, ...) for `rounds` rounds, each child with
    its build's folder first on PYTHONPATH, so that a drift of the machine's
    speed falls on every build alike. A child prints its figures (name:
    seconds) as one JSON line; the result is {label: {name: median}}."""
    pairs = [entry.split("=", 1) for entry in builds]
    figures = {label: {} for label, _ in pairs}
    for _ in range(rounds):
        for label, site in pairs:
            environment = dict(os.environ)
            if site != "-":
                environment["PYTHONPATH"] = os.pathsep.join(filter(None, [site, environment.get("PYTHONPATH")]))
            output = subprocess.run([sys.executable, script, "--child-figures"], env=environment, check=True,
                                    stdout=subprocess.PIPE, text=True).stdout
            for name, seconds in json.loads(output.strip().splitlines()[-1]).items():
                figures[label].setdefault(name, []).append(seconds)
    return {label: {name: statistics.median(values) for name, values in by_name.items()}
            for label, by_name in figures.items()}


def print_side_by_side(figures, per=None):
    """Each figure of each build, with its ratio against the first build's;
    `per` maps a figure's name to the count it is divided by (a time per bar
    is printed in ns, a whole time in ms)."""
    labels = list(figures)
    names = list(figures[labels[0]])
    width = max(len(name) for name in names)
    print(f"medians of children run alternately; ratios against {labels[0]}")
    print(f"{'':{width}}  " + "  ".join(f"{label:>24}" for label in labels))
    for name in names:
        cells = []
        for label in labels:
            seconds, base = figures[label][name], figures[labels[0]][name]
            count = (per or {}).get(name)
            shown = f"{seconds / count * 1e9:9.2f} ns" if count else f"{seconds * 1e3:9.2f} ms"
            cells.append(shown + (f" ({seconds / base:5.3f})" if label != labels[0] else " " * 8))
        print(f"{name:{width}}  " + "  ".join(f"{cell:>24}" for cell in cells))


def run_benchmark(script, description, measure, report, per=None, plain=None):
    """The command line of a benchmark that can run builds side by side:

        python SCRIPT [--build LABEL=SITE ...] [--rounds N]

    Without --build, `plain()` (by default `report(measure())`) on the build
    installed here. With it, each build (SITE a folder that holds its
    kovalt_core and _lib, or `-` for the one installed here) runs `measure()`
    in children of its own (builds_side_by_side); then every figure of every
    build with its ratio against the first build's (print_side_by_side, `per`
    as there), and `report` of each build's figures."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", action="append", default=[], metavar="LABEL=SITE",
                        help="a build to run side by side (SITE a folder, or - for this one); repeatable")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of children with --build")
    parser.add_argument("--child-figures", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.child_figures:
        print(json.dumps(measure()))
    elif options.build:
        figures = builds_side_by_side(script, options.build, options.rounds)
        print_side_by_side(figures, per)
        for label, by_name in figures.items():
            print(f"{label}:")
            report(by_name)
    elif plain is not None:
        plain()
    else:
        report(measure())
