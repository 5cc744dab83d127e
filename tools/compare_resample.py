"""Compares Ohlcv.resample of this build with another build of the library over
random series, bit for bit, and says which (period, count, alignment) give
other results.

    python tools/compare_resample.py OTHER_SITE [--series N] [--seed S]

OTHER_SITE is a folder that holds the other build's kovalt_core (put first on
PYTHONPATH). Each build runs in a child process of its own (both have the same
module names) over the same series, made in the parent from the seed: bars
ascending, unsorted stretches, repeated open times, gaps, series before and
across 1970 and near the years 1 and 9999, sub-second times and uneven steps,
bars without a close time and now and then one without an open time, NaN
prices, and a few series long enough that resampling checks for Ctrl-C
partway. A series is labelled with a
period of its own now and then, so that a shorter one is refused.

Every series is resampled to every period (years, months, weeks, days, hours,
minutes, seconds, ticks and ranges over a range of counts from 0 to 2**64 - 1,
and Unknown), with and without align_utc. A result compares by its label and,
per bucket, its times as the bar's own text (years beyond a datetime's
included) and its prices and volume as bits; an exception by its
type, text and notes.

Only aligned minutes and seconds above 60 and aligned hours above 24 may
differ: their cells now count from 1970-01-01 UTC instead of restarting with
every hour, minute or day. Any other difference fails the run (status 1).
"""

import collections
import datetime as dt
import hashlib
import math
import os
import pickle
import random
import re
import struct
import sys
import tempfile

# The child processes and the command line, as compare_builds has them.
from compare_builds import comparison_options, run_build

KINDS = ["Years", "Months", "Weeks", "Days", "Hours", "Minutes", "Seconds", "Ticks", "Ranges"]
COUNTS = [0, 1, 2, 3, 5, 7, 12, 13, 15, 24, 25, 30, 45, 48, 59, 60, 61, 90, 100, 120, 240, 360, 1000, 1440, 3600,
          86400, 10**8, 10**12, 2**63 - 1, 2**63, 2**64 - 1]
# (kind, count), None for Unknown
PERIODS = [(kind, count) for kind in KINDS for count in COUNTS] + [None]
OWN_PERIODS = [("Seconds", 1), ("Minutes", 1), ("Minutes", 5), ("Hours", 1), ("Days", 1), ("Ticks", 1)]

MICROSECONDS_PER_DAY = 86_400_000_000
EPOCH = dt.datetime(1970, 1, 1, tzinfo=dt.timezone.utc)
# Open times stay within the datetime years, and close times (up to a week
# later) too.
EARLIEST_OPEN = (dt.datetime(1, 1, 2, tzinfo=dt.timezone.utc) - EPOCH) // dt.timedelta(microseconds=1)
LATEST_OPEN = (dt.datetime(9999, 12, 20, tzinfo=dt.timezone.utc) - EPOCH) // dt.timedelta(microseconds=1)


def may_differ(period, align_utc):
    """The periods whose aligned grid changed: minutes and seconds above 60,
    hours above 24."""
    if not align_utc or period is None:
        return False
    kind, count = period
    return kind in ("Minutes", "Seconds") and count > 60 or kind == "Hours" and count > 24


# ---------------------------------------------------------------------------
# The series, made in the parent and handed to both children.

def random_start(rng):
    """Microseconds from 1970 of a series' first bar: mostly around 1970 and
    today, sometimes near the ends of the datetime years."""
    where = rng.choices(["around 1970", "recent", "any", "near year 1", "near year 9999"], [4, 4, 2, 1, 1])[0]
    if where == "around 1970":
        return rng.randint(-3 * MICROSECONDS_PER_DAY, 3 * MICROSECONDS_PER_DAY)
    if where == "recent":
        return rng.randint(-30 * 365 * MICROSECONDS_PER_DAY, 60 * 365 * MICROSECONDS_PER_DAY)
    if where == "any":
        return rng.randint(EARLIEST_OPEN, LATEST_OPEN)
    if where == "near year 1":
        return EARLIEST_OPEN + rng.randint(0, 40 * MICROSECONDS_PER_DAY)
    return LATEST_OPEN - rng.randint(0, 40 * MICROSECONDS_PER_DAY)


def random_prices(rng):
    if rng.random() < 0.03:
        return [math.nan] * 5
    close = rng.uniform(1.0, 1000.0)
    open_ = close * rng.uniform(0.97, 1.03)
    prices = [open_, max(open_, close) * rng.uniform(1.0, 1.02), min(open_, close) * rng.uniform(0.98, 1.0), close,
              rng.uniform(0.0, 5000.0)]
    if rng.random() < 0.03:
        prices[rng.randrange(5)] = math.nan
    return prices


def random_series(rng, long):
    """Rows of (open, close) times in microseconds from 1970 (None when
    missing) and five prices, and the series' own period."""
    count = rng.randint(4000, 12000) if long else rng.choice([1, 2, 3, rng.randint(4, 60), rng.randint(60, 400)])
    step = rng.choice([1, 15, 60, 300, 3600, 4 * 3600, 86400, 7 * 86400]) * 1_000_000
    jitter = rng.choice([0, 0, 0, 1, 999_999, step // 3])  # sub-second offsets, or uneven steps
    missing_close = rng.choice([0.0, 0.0, 0.1, 1.0])
    missing_open = rng.choice([0.0] * 9 + [0.01])
    time = random_start(rng)
    rows = []
    for _ in range(count):
        move = rng.choices(["step", "gap", "same", "back"], [20, 2, 1, 1 if rng.random() < 0.5 else 0])[0]
        if move == "step":
            time += step + (rng.randint(-jitter, jitter) if jitter else 0)
        elif move == "gap":
            time += step * rng.randint(2, 500)
        elif move == "back":
            time -= step * rng.randint(1, 50)
        time = min(max(time, EARLIEST_OPEN), LATEST_OPEN)
        open_time = None if rng.random() < missing_open else time
        close_time = None if rng.random() < missing_close else time + step
        rows.append((open_time, close_time, *random_prices(rng)))
    if rng.random() < 0.1:
        rng.shuffle(rows)
    own = rng.choice(OWN_PERIODS) if rng.random() < 0.15 else None
    return rows, own


# ---------------------------------------------------------------------------
# A child: resamples every series over the build it imports.

BAR_TIMES = re.compile(r"open_time: (None|Some\([^)]*\)), close_time: (None|Some\([^)]*\))")


def bits(value):
    return "nan" if math.isnan(value) else struct.pack("<d", value).hex()


def series_of(rows, own):
    from kovalt_core import Ohlcv, OhlcvBar, Timeframe

    def time(microseconds):
        return None if microseconds is None else EPOCH + dt.timedelta(microseconds=microseconds)

    series = Ohlcv.from_bars([OhlcvBar(time(row[0]), time(row[1]), *row[2:]) for row in rows])
    if own is not None:
        series.timeframe = getattr(Timeframe, own[0])(own[1])
    return series


def outcome(series, period, align_utc):
    from kovalt_core import Timeframe

    timeframe = Timeframe.Unknown() if period is None else getattr(Timeframe, period[0])(period[1])
    try:
        resampled = series.resample(timeframe, align_utc)
    except Exception as error:  # compared by type, text and notes
        return ("error", type(error).__name__, str(error), tuple(getattr(error, "__notes__", ())))
    buckets = []
    for bucket in resampled:
        times = BAR_TIMES.search(str(bucket)).groups()
        buckets.append((*times, *(bits(value) for value in (bucket.open, bucket.high, bucket.low, bucket.close,
                                                            bucket.volume))))
    first = buckets[0][:2] if buckets else None
    digest = hashlib.sha256(repr(buckets).encode()).hexdigest()
    return ("buckets", str(resampled.timeframe), len(buckets), first, digest)


def run_child(series_path, results_path):
    import kovalt_core

    with open(series_path, "rb") as file:
        cases = pickle.load(file)
    results = []
    for rows, own in cases:
        series = series_of(rows, own)
        results.append({(period, align_utc): outcome(series, period, align_utc)
                        for period in PERIODS for align_utc in (False, True)})
    with open(results_path, "wb") as file:
        pickle.dump({"module": kovalt_core.__file__, "results": results}, file)
    return 0


# ---------------------------------------------------------------------------
# The parent.

def outcome_name(result):
    return "buckets" if result[0] == "buckets" else result[1]


def period_text(period):
    return "Unknown" if period is None else f"{period[0]}({period[1]})"


def main():
    options = comparison_options(__doc__.splitlines()[0], "--series", 200, "random series")
    if options.child:
        return run_child(*options.child)

    rng = random.Random(options.seed)
    cases = [random_series(rng, long=index % 50 == 49) for index in range(options.series)]
    with tempfile.TemporaryDirectory() as folder:
        series_path = os.path.join(folder, "series")
        with open(series_path, "wb") as file:
            pickle.dump(cases, file)
        ours = run_build(None, series_path, os.path.join(folder, "ours"), script=__file__)
        theirs = run_build(options.other_site, series_path, os.path.join(folder, "theirs"), script=__file__)
    print(f"this build: {ours['module']}\nthe other:  {theirs['module']}")
    if ours["module"] == theirs["module"]:
        print("both processes imported the same build")
        return 1

    differing = collections.defaultdict(list)  # (period, align_utc) -> series indexes
    outcomes = collections.Counter()
    changes = collections.defaultdict(collections.Counter)  # kind -> (old outcome -> new outcome) -> results
    for index, (new, old) in enumerate(zip(ours["results"], theirs["results"])):
        for key, result in new.items():
            outcomes[outcome_name(result)] += 1
            if result != old[key]:
                differing[key].append(index)
                if key[0] is not None:
                    changes[key[0][0]][f"{outcome_name(old[key])} -> {outcome_name(result)}"] += 1
    resamples = sum(outcomes.values())
    print(f"{options.series} series, {len(PERIODS)} periods, with and without align_utc: {resamples} resamples "
          f"per build ({', '.join(f'{count} {name}' for name, count in sorted(outcomes.items()))})")
    findings = sorted((key for key in differing if not may_differ(*key)), key=lambda key: str(key))
    allowed = [(period, True) for period in PERIODS if may_differ(period, True)]
    print("aligned periods whose grid changed (series that differ / series):")
    for kind in ("Hours", "Minutes", "Seconds"):
        line = ", ".join(f"{count}: {len(differing.get(((kind, count), True), []))}"
                         for (period_kind, count), _ in allowed if period_kind == kind)
        print(f"  {kind:8} {line}")
        print(f"  {'':8} by outcome, before -> now: "
              + ", ".join(f"{change}: {count}" for change, count in sorted(changes[kind].items())))
    same = sum(1 for period in PERIODS for align_utc in (False, True) if not may_differ(period, align_utc))
    print(f"every other (period, align_utc): {same - len(findings)} of {same} identical on every series")
    for period, align_utc in findings:
        indexes = differing[(period, align_utc)]
        new, old = ours["results"][indexes[0]][(period, align_utc)], theirs["results"][indexes[0]][(period, align_utc)]
        print(f"  finding: {period_text(period)} align_utc={align_utc} differs on {len(indexes)} series, "
              f"first series {indexes[0]}: {new!r} != {old!r}")
    print(f"{len(findings)} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
