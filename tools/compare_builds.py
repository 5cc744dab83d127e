"""Compares every indicator class of this build with another build of the
library, value for value, over random bars, and says which classes give other
values and where.

    python tools/compare_builds.py OTHER_SITE [--cases N] [--seed S]

OTHER_SITE is a folder that holds the other build's kovalt_core and _lib (put
first on PYTHONPATH). Each build runs in a child process of its own (both
have the same module names) over the same cases: bars and sources made from
the seed, stepped bar by bar with `next`, every length kept for a run of bars
and then changed. Values compare bit for bit (every NaN alike, 0.0 apart from
-0.0); an exception compares by its type and text.

Two kinds of case:

- plain: prices with many digits that never repeat from one bar to the next,
  gaps of NaN bars, lengths of 2 and more. No series that a class averages
  holds a window of one value, except those three classes make themselves:
  the stochastic RSI averages a stochastic that holds still whenever the RSI
  repeats a value within the same range (at 100 while the RSI makes new
  highs, or at any level while an RSI pinned at 100 or 0 keeps its range),
  and its d line a k line that repeats when the value the stochastic adds is
  the one it drops; the know sure thing's line holds still through a gap
  (its averages add and drop NaN rates, counted as 0), and its signal line
  averages it; the Connors RSI takes an RSI of its streak, whose gains and
  losses stay at 1 while a streak grows. For the know sure thing, the first
  difference of each case must be such a window: a signal equal to its line;
  the windows of the other two lie inside the class and cannot be told from
  its values.
- flat: the same with runs of bars that do not move (open, high, low and
  close one value, or only the close one value), at price levels from
  0.0003 to 1e8, sources with runs of their own, and lengths of 1 too (a
  window of one value).

For every class the report gives, per kind, how many cases and values differ
and where the first difference of each case lies: for the flat kind, the
number of bars after the first window of one value in the case's inputs (a
difference before it, or a difference in a plain case that is not explained
as above, is a finding and fails the run); for a class of several lines, how
many values of each line differ.
"""

import argparse
import math
import os
import pickle
import random
import re
import struct
import subprocess
import sys
import tempfile
from collections import defaultdict

LEVELS = [0.0003, 0.1, 3.7, 64.0, 1234.56, 1e8 + 0.3, -2.5, 100.0]
LENGTH_PARAMETER = re.compile(r"(length|_period|^k$|^d$)")
SCALAR_FLOATS = {"mult": [None, 2.0, 1.5, 0.5], "factor": [None, 3.0, 1.5], "atr_coeff": [None, 1.0, 2.5],
                 "divisor": [None, 10000.0, 1.0]}
SCALAR_FLAGS = {"biased", "centered", "handle_na"}
SOURCES = {"src", "source1", "source2"}


# ---------------------------------------------------------------------------
# The cases, made in the parent and handed to both children.

def wiggle(rng, level):
    """A price near `level` with many digits."""
    return level * (1.0 + rng.uniform(-0.3, 0.3)) + rng.uniform(-1e-3, 1e-3) * abs(level)


def bar_around(rng, close):
    spread = abs(close) * rng.uniform(0.001, 0.05) + 1e-9
    open_ = close + rng.uniform(-spread, spread)
    return (open_, max(open_, close) + rng.uniform(0, spread), min(open_, close) - rng.uniform(0, spread), close,
            rng.uniform(10.0, 5000.0))


def make_rows(rng, count, flat):
    """Bars in segments: moving, NaN gaps and, with `flat`, bars that do not
    move. Moving closes never repeat the previous one."""
    rows = []
    level = rng.choice(LEVELS)
    while len(rows) < count:
        kind = rng.choices(["move", "gap", "flat", "flat close"], [6, 1, 3 if flat else 0, 2 if flat else 0])[0]
        size = rng.randint(1, 12)
        if kind == "move":
            if rng.random() < 0.3:
                level = rng.choice(LEVELS)
            for _ in range(size):
                rows.append(bar_around(rng, wiggle(rng, level)))
        elif kind == "gap":
            rows += [(math.nan,) * 5] * rng.randint(1, 3)
        elif kind == "flat":
            value = rng.choice(LEVELS) if rng.random() < 0.7 else wiggle(rng, level)
            volume = rng.choice([1.0, 2500.5, 0.0, None])
            for _ in range(size):
                rows.append((value, value, value, value, rng.uniform(10.0, 5000.0) if volume is None else volume))
        else:
            close = rng.choice(LEVELS) if rng.random() < 0.7 else wiggle(rng, level)
            high, low = close * 1.01 + 0.5, close * 0.99 - 0.5
            for _ in range(size):
                rows.append((close, high, low, close, rng.uniform(10.0, 5000.0)))
    return rows[:count]


def make_source(rng, rows, flat):
    """A source per bar: the close, or a series of its own (with runs of one
    value when `flat`)."""
    if rng.random() < 0.6:
        return [row[3] for row in rows]
    values = []
    while len(values) < len(rows):
        if flat and rng.random() < 0.3:
            values += [rng.choice(LEVELS)] * rng.randint(2, 10)
        elif rng.random() < 0.1:
            values += [math.nan] * rng.randint(1, 3)
        else:
            values.append(wiggle(rng, rng.choice(LEVELS)))
    return values[:len(rows)]


def length_plan(rng, count, flat):
    """One length per bar, in runs."""
    choices = [None, 2, 3, 4, 5, 8, 14] + ([1, 1, 2, 3] if flat else [])
    plan = []
    while len(plan) < count:
        plan += [rng.choice(choices)] * rng.randint(5, 60)
    return plan[:count]


def make_case(rng, parameters, flat):
    count = rng.randint(30, 160)
    rows = make_rows(rng, count, flat)
    arguments = []
    for name in parameters:
        if name in SOURCES:
            arguments.append(make_source(rng, rows, flat))
        elif name == "condition":
            arguments.append([rng.choice([True, False, None]) for _ in rows])
        elif name in SCALAR_FLOATS:
            arguments.append([rng.choice(SCALAR_FLOATS[name])] * count)
        elif name in SCALAR_FLAGS:
            arguments.append([rng.choice([None, True, False])] * count)
        elif LENGTH_PARAMETER.search(name):
            arguments.append(length_plan(rng, count, flat))
        else:
            raise SystemExit(f"compare_builds: no rule for the parameter {name!r}")
    # Per bar: the arguments of that bar's call.
    return rows, [tuple(argument[bar] for argument in arguments) for bar in range(count)]


def parameters_of(cls):
    return re.findall(r"_\d+_(\w+)=", cls.next.__text_signature__)


# ---------------------------------------------------------------------------
# A child: runs the cases over the build it imports.

def bits(value):
    if isinstance(value, float):
        return "nan" if math.isnan(value) else struct.pack("<d", value)
    if isinstance(value, tuple):
        return tuple(bits(item) for item in value)
    return (type(value).__name__, value)


def run_child(cases_path, results_path):
    import _lib
    from kovalt_core import Ctx, Ohlcv, OhlcvBar

    with open(cases_path, "rb") as file:
        cases = pickle.load(file)
    results = {}
    for name, class_cases in cases.items():
        cls = getattr(_lib, name)
        outcomes = []
        for rows, calls in class_cases:
            ctx = Ctx(Ohlcv.from_bars([OhlcvBar(None, None, *row) for row in rows]))
            indicator = cls(ctx)
            values = []
            for arguments in calls:
                ctx.next()
                try:
                    values.append(bits(indicator.next(*arguments)))
                except Exception as error:  # compared by type and text
                    values.append(("error", type(error).__name__, str(error)))
            outcomes.append(values)
        results[name] = outcomes
    with open(results_path, "wb") as file:
        pickle.dump(results, file)


# ---------------------------------------------------------------------------
# The parent.

def first_flat_window(rows, calls, parameters):
    """The first bar that ends a window of one finite value among the case's
    inputs: two equal bars in a row of a bar field or a source, or a length
    of 1 (a window of one value). The bar count when there is none."""
    sources = [index for index, name in enumerate(parameters) if name in SOURCES]
    lengths = [index for index, name in enumerate(parameters) if LENGTH_PARAMETER.search(name)]
    for bar in range(len(rows)):
        if any(calls[bar][index] == 1 for index in lengths):
            return bar
        if bar == 0:
            continue
        columns = [(rows[bar][field], rows[bar - 1][field]) for field in range(5)]
        columns += [(calls[bar][index], calls[bar - 1][index]) for index in sources]
        if any(now == before and math.isfinite(now) for now, before in columns):
            return bar
    return len(rows)


def signal_window_of_one_value(new_value):
    """A signal line equal to its line (a window of one value of the line)."""
    line, signal = new_value
    return signal == line


# The classes that make windows of one value from plain input (see above),
# and how to tell, from the first value that differs, that such a window
# made the difference (None: the window is inside the class and cannot be
# told from its values).
EXPLAINED_IN_PLAIN = {"Incr_fn_stochastic_rsi_412dd0": None,
                      "Incr_fn_know_sure_thing_be210c": signal_window_of_one_value,
                      "Incr_fn_connors_rsi_f62bc9": None}


def explained_without_flat_input(name, new_value):
    """Whether a first difference comes from a window of one value that the
    class makes itself."""
    if name not in EXPLAINED_IN_PLAIN:
        return False
    check = EXPLAINED_IN_PLAIN[name]
    return check is None or isinstance(new_value, tuple) and check(new_value)


def run_build(site, cases_path, results_path, script=__file__):
    """The results of `script --child` over the cases, run on the build in
    `site` (this one when None)."""
    environment = dict(os.environ)
    if site is not None:
        environment["PYTHONPATH"] = os.pathsep.join(filter(None, [site, environment.get("PYTHONPATH")]))
    subprocess.run([sys.executable, script, "--child", cases_path, results_path], env=environment, check=True)
    with open(results_path, "rb") as file:
        return pickle.load(file)


def comparison_options(description, count_option, count_default, count_help):
    """The command line of a comparison: the other build's folder, how many
    cases (`count_option`), the seed, and the hidden --child of the child
    processes (which needs no folder)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("other_site", nargs="?")
    parser.add_argument(count_option, type=int, default=count_default, help=count_help)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.other_site is None and not options.child:
        parser.error("the other build's folder is needed")
    return options


def main():
    options = comparison_options(__doc__.splitlines()[0], "--cases", 150, "cases per class and kind")
    if options.child:
        return run_child(*options.child)

    import _lib

    names = sorted(name for name in dir(_lib) if name.startswith("Incr_fn_"))
    rng = random.Random(options.seed)
    kinds = {}
    for kind in ("plain", "flat"):
        kinds[kind] = {name: [make_case(rng, parameters_of(getattr(_lib, name)), kind == "flat")
                              for _ in range(options.cases)] for name in names}
    findings = 0
    with tempfile.TemporaryDirectory() as folder:
        cases_path = os.path.join(folder, "cases")
        for kind, cases in kinds.items():
            with open(cases_path, "wb") as file:
                pickle.dump(cases, file)
            ours = run_build(None, cases_path, os.path.join(folder, "ours"))
            theirs = run_build(options.other_site, cases_path, os.path.join(folder, "theirs"))
            print(f"{kind} cases ({options.cases} per class):")
            for name in names:
                parameters = parameters_of(getattr(_lib, name))
                changed_cases, changed_values, compared, offsets = 0, 0, 0, defaultdict(int)
                lines = defaultdict(int)
                for (rows, calls), new, old in zip(cases[name], ours[name], theirs[name]):
                    compared += len(new)
                    differing = [bar for bar, (a, b) in enumerate(zip(new, old)) if a != b]
                    if not differing:
                        continue
                    changed_cases += 1
                    changed_values += len(differing)
                    for bar in differing:
                        if isinstance(new[bar], tuple) and isinstance(old[bar], tuple):
                            for line, (a, b) in enumerate(zip(new[bar], old[bar])):
                                lines[line] += a != b
                    first = differing[0]
                    start = first_flat_window(rows, calls, parameters)
                    offset = first - start
                    offsets["before" if offset < 0 else "0" if offset == 0 else "1-4" if offset < 5 else "5+"] += 1
                    explained = kind == "flat" and offset >= 0 or explained_without_flat_input(name, new[first])
                    if not explained:
                        findings += 1
                        print(f"  finding: {name} differs at bar {first}, first window of one value at "
                              f"bar {start}: {new[first]!r} != {old[first]!r}")
                if changed_cases:
                    where = ", ".join(f"{key}: {offsets[key]}" for key in ("before", "0", "1-4", "5+")
                                      if offsets[key])
                    by_line = "; by line: " + ", ".join(str(lines[line]) for line in sorted(lines)) if lines else ""
                    print(f"  {name[8:]}: {changed_values} of {compared} values in {changed_cases} cases differ"
                          f" (first difference, bars after the first window of one value in the inputs: {where})"
                          f"{by_line}")
            print(f"  every other class: identical over {options.cases} cases")
    print(f"{findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
