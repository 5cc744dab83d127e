"""The window search behind highest, lowest, their offsets and every class
built on them (Williams %R, the Donchian channel, Aroon, the choppiness index,
the Chande Kroll stops and the stochastic RSI) against a plain scan of the
window kept here as the reference: random series with NaN runs, ties (0.0 and
-0.0 among them) and lengths that change between steps, compared bit for bit
at every step.

The reference is the search as a scan from the newest value to the oldest that
replaces its best on equality: among equal extremes the oldest wins, NaN values
are skipped and a NaN newest value gives offset 0; a length of 1 gives 0, one of
0 or below compares only src[1] with src. The parts of a class that do not
search (the average true range, the RSI, the simple average) come from the
library's own classes of those names, stepped alongside; the choppiness index's
sum of true ranges is the window sum of running_references.
"""

import math

import numpy
from hypothesis import given, settings
from hypothesis import strategies as st

import _lib
from bar_rows import context
from numeric_checks import bits
from running_references import WindowSum

Highestbars = _lib.Incr_fn_highestbars_07aaa5
Lowestbars = _lib.Incr_fn_lowestbars_66f489
Highest = _lib.Incr_fn_highest_4a34ad
Lowest = _lib.Incr_fn_lowest_109c16
WilliamsPctR = _lib.Incr_fn_williams_pct_r_983092
Donchian = _lib.Incr_fn_donchian_channel_405434
Aroon = _lib.Incr_fn_aroon_008e11
Choppiness = _lib.Incr_fn_choppiness_index_8653e7
ChandeKroll = _lib.Incr_fn_chande_kroll_stop_df5e32
StochasticRsi = _lib.Incr_fn_stochastic_rsi_412dd0
Atr = _lib.Incr_fn_atr_e95e1c
Rsi = _lib.Incr_fn_rsi_19e63a
Sma = _lib.Incr_fn_sma_efc602

NAN = math.nan
INF = math.inf
INT64_MIN = -(2**63)
INT64_MAX = 2**63 - 1


# ---- The reference ------------------------------------------------------------


def at(values, k):
    """values[k] counted back from the newest (the last element); NaN where the
    series holds no such element."""
    return values[-1 - k] if 0 <= k < len(values) else NAN


def is_nan(x):
    return x != x


def divide(a, b):
    """IEEE division, as the library divides: x / 0 is infinite or NaN."""
    with numpy.errstate(all="ignore"):
        return float(numpy.float64(a) / numpy.float64(b))


def log10(x):
    """The C library's log10 with its IEEE answers outside the positive numbers."""
    if is_nan(x) or x < 0:
        return NAN
    if x == 0:
        return -INF
    return math.log10(x)


def max_or_nan(a, b):
    if is_nan(a):
        return a
    if is_nan(b):
        return b
    return b if a < b else a


class Scan:
    """One window search object: it counts its own steps for the warm-up."""

    def __init__(self, highest):
        self.highest = highest
        self.steps = 0

    def offset(self, values, length):
        self.steps += 1
        if length > 0 and self.steps < length:
            return None
        best, offset = at(values, 0), 0

        def consider(k):
            nonlocal best, offset
            candidate = at(values, k)
            if is_nan(candidate):
                return
            if (candidate >= best) if self.highest else (candidate <= best):
                best, offset = candidate, k

        if length >= 2:
            for k in range(1, min(length - 1, len(values) - 1) + 1):
                consider(k)
        elif length <= 0:
            consider(1)
            consider(0)
        return -offset

    def value(self, values, length):
        offset = self.offset(values, length)
        return NAN if offset is None else at(values, -offset)


def true_range(highs, lows, closes):
    high, low, previous_close = at(highs, 0), at(lows, 0), at(closes, 1)
    if is_nan(at(highs, 1)) or is_nan(at(lows, 1)) or is_nan(previous_close):
        return high - low
    return max_or_nan(max_or_nan(high - low, abs(high - previous_close)), abs(low - previous_close))


class Stepped:
    """A library object on its own context over the same bars, stepped bar by bar."""

    def __init__(self, cls, rows):
        self.ctx = context(rows)
        self.obj = cls(self.ctx)

    def next(self, *args):
        self.ctx.next()
        return self.obj.next(*args)


# ---- The classes, step by step --------------------------------------------------
# Each reference takes the bar rows and one tuple of `next` arguments per bar and
# gives the results the class must give.


def window_reference(highest, as_value):
    def reference(rows, calls):
        scan, src, results = Scan(highest), [], []
        for source, length in calls:
            src.append(source)
            window = 14 if length is None else length
            results.append(scan.value(src, window) if as_value else scan.offset(src, window))
        return results

    return reference


def williams_reference(rows, calls):
    highs, lows, results = [], [], []
    highest, lowest = Scan(True), Scan(False)
    for (_, high, low, _, _), (source, length) in zip(rows, calls):
        highs.append(high)
        lows.append(low)
        window = 14 if length is None else length
        hh, ll = highest.value(highs, window), lowest.value(lows, window)
        results.append(divide(100.0 * (source - hh), hh - ll))
    return results


def donchian_reference(rows, calls):
    highs, lows, results = [], [], []
    highest, lowest = Scan(True), Scan(False)
    for (_, high, low, _, _), (_, length) in zip(rows, calls):
        highs.append(high)
        lows.append(low)
        window = 20 if length is None else length
        lower = lowest.value(lows, window)
        upper = highest.value(highs, window)
        results.append((upper, lower, 0.5 * (upper + lower)))
    return results


def aroon_reference(rows, calls):
    highs, lows, results = [], [], []
    highest, lowest = Scan(True), Scan(False)

    def line(window, offset):
        return NAN if offset is None else divide(float((window + offset) * 100), float(window))

    for (_, high, low, _, _), (length,) in zip(rows, calls):
        highs.append(high)
        lows.append(low)
        window = 14 if length is None else length
        span = window if window == INT64_MAX else window + 1
        results.append((line(window, highest.offset(highs, span)), line(window, lowest.offset(lows, span))))
    return results


def choppiness_reference(rows, calls):
    highs, lows, closes, ranges, results = [], [], [], [], []
    highest, lowest, range_sum = Scan(True), Scan(False), WindowSum()
    for (_, high, low, close, _), (length,) in zip(rows, calls):
        highs.append(high)
        lows.append(low)
        closes.append(close)
        window = 14 if length is None else length
        ranges.append(true_range(highs, lows, closes))
        total = range_sum.advance(ranges, window)
        hh, ll = highest.value(highs, window), lowest.value(lows, window)
        results.append(divide(100.0 * log10(divide(total, hh - ll)), log10(float(window))))
    return results


def chande_kroll_reference(rows, calls):
    highs, lows, first_high, first_low, results = [], [], [], [], []
    high_window, low_window, short_window, long_window = Scan(True), Scan(False), Scan(True), Scan(False)
    atr = Stepped(Atr, rows)
    for (_, high, low, _, _), (atr_length, coeff, stop_length) in zip(rows, calls):
        highs.append(high)
        lows.append(low)
        p = 10 if atr_length is None else atr_length
        q = 1.0 if coeff is None else coeff
        stop = 9 if stop_length is None else stop_length
        hh = high_window.value(highs, p)
        average = atr.next(p)
        ll = low_window.value(lows, p)
        first_high.append(hh - q * average)
        short_stop = short_window.value(first_high, stop)
        first_low.append(ll + q * average)
        long_stop = long_window.value(first_low, stop)
        results.append((short_stop, long_stop))
    return results


def stochastic_rsi_reference(rows, calls):
    rsi_values, results = [], []
    lowest, highest = Scan(False), Scan(True)
    rsi, k_average, d_average = Stepped(Rsi, rows), Stepped(Sma, rows), Stepped(Sma, rows)
    for source, stoch_length, rsi_length, k, d in calls:
        value = rsi.next(source, 14 if rsi_length is None else rsi_length)
        rsi_values.append(value)
        window = 14 if stoch_length is None else stoch_length
        ll = lowest.value(rsi_values, window)
        hh = highest.value(rsi_values, window)
        k_line = k_average.next(divide(100.0 * (value - ll), hh - ll), k)
        results.append((k_line, d_average.next(k_line, d)))
    return results


# ---- Random input ---------------------------------------------------------------

# Few distinct values, so that ties are common; NaN comes in runs.
TIE_PRONE = [0.0, -0.0, 1.0, -1.0, 2.0, 2.5, 100.0, INF, -INF]
numbers = st.one_of(st.sampled_from(TIE_PRONE), st.floats(-1e6, 1e6, width=64))
runs = st.one_of(numbers.map(lambda x: [x]), st.integers(1, 4).map(lambda count: [NAN] * count))
values = st.lists(runs, min_size=1, max_size=30).map(lambda parts: [x for part in parts for x in part])

# Lengths in runs, so that a length holds for a while and then changes; None is
# the class's default. 10**15 and the 64-bit limits never finish their warm-up.
LENGTHS = [None, INT64_MIN, -3, -1, 0, 1, 2, 3, 4, 5, 8, 10**15, INT64_MAX]
length_runs = st.lists(st.tuples(st.sampled_from(LENGTHS), st.integers(1, 12)), min_size=1, max_size=6)


def lengths_for(count, plan):
    lengths = [length for length, repeat in plan for _ in range(repeat)]
    return [lengths[min(i, len(lengths) - 1)] for i in range(count)]


def row_from(high, low, close):
    return (close, high, low, close, 10.0)


@st.composite
def bar_rows(draw):
    highs = draw(values)
    count = len(highs)
    lows = draw(st.lists(st.one_of(numbers, st.just(NAN)), min_size=count, max_size=count))
    closes = draw(st.lists(st.one_of(numbers, st.just(NAN)), min_size=count, max_size=count))
    return [row_from(h, l, c) for h, l, c in zip(highs, lows, closes)]


def run_class(cls, rows, calls):
    stepped = Stepped(cls, rows)
    return [stepped.next(*args) for args in calls]


def assert_same_at_every_step(cls, reference, rows, calls):
    ours = run_class(cls, rows, calls)
    expected = reference(rows, calls)
    for step, (a, b) in enumerate(zip(ours, expected)):
        assert bits(a) == bits(b), f"step {step}: {a!r} != {b!r} (arguments {calls[step]!r})"


# ---- The tests ------------------------------------------------------------------

SOURCE_CLASSES = [
    (Highestbars, window_reference(True, as_value=False)),
    (Lowestbars, window_reference(False, as_value=False)),
    (Highest, window_reference(True, as_value=True)),
    (Lowest, window_reference(False, as_value=True)),
]


@settings(max_examples=300, deadline=None)
@given(series=values, plan=length_runs, which=st.integers(0, len(SOURCE_CLASSES) - 1))
def test_source_window_classes_match_the_scan(series, plan, which):
    cls, reference = SOURCE_CLASSES[which]
    calls = list(zip(series, lengths_for(len(series), plan)))
    rows = [row_from(1.0, 1.0, 1.0)] * len(series)
    assert_same_at_every_step(cls, reference, rows, calls)


@settings(max_examples=200, deadline=None)
@given(rows=bar_rows(), plan=length_runs, data=st.data())
def test_bar_window_classes_match_the_scan(rows, plan, data):
    lengths = lengths_for(len(rows), plan)
    sources = data.draw(st.lists(numbers, min_size=len(rows), max_size=len(rows)))
    assert_same_at_every_step(WilliamsPctR, williams_reference, rows, list(zip(sources, lengths)))
    assert_same_at_every_step(Donchian, donchian_reference, rows, list(zip(sources, lengths)))
    assert_same_at_every_step(Aroon, aroon_reference, rows, [(length,) for length in lengths])
    assert_same_at_every_step(Choppiness, choppiness_reference, rows, [(length,) for length in lengths])


@settings(max_examples=200, deadline=None)
@given(rows=bar_rows(), atr_plan=length_runs, stop_plan=length_runs,
       coeff=st.sampled_from([None, 0.0, 1.0, -2.5, 3.0]))
def test_chande_kroll_stop_matches_the_scan(rows, atr_plan, stop_plan, coeff):
    calls = list(zip(lengths_for(len(rows), atr_plan), [coeff] * len(rows), lengths_for(len(rows), stop_plan)))
    assert_same_at_every_step(ChandeKroll, chande_kroll_reference, rows, calls)


@settings(max_examples=200, deadline=None)
@given(series=values, stoch_plan=length_runs, rsi_plan=length_runs,
       k=st.sampled_from([1, 2, 3]), d=st.sampled_from([1, 3]))
def test_stochastic_rsi_matches_the_scan(series, stoch_plan, rsi_plan, k, d):
    count = len(series)
    rows = [row_from(1.0, 1.0, 1.0)] * count
    calls = list(zip(series, lengths_for(count, stoch_plan), lengths_for(count, rsi_plan), [k] * count, [d] * count))
    assert_same_at_every_step(StochasticRsi, stochastic_rsi_reference, rows, calls)


def test_a_long_series_with_a_steady_length_matches_the_scan():
    """Thousands of steps under one length, so the window slides far past its
    start, with a window longer than the runs of rising and falling values."""
    rng = numpy.random.default_rng(3)
    walk = numpy.round(numpy.cumsum(rng.normal(0.0, 1.0, 3000)), 1)
    walk[rng.choice(len(walk), 200, replace=False)] = NAN
    series = walk.tolist()
    for cls, reference in SOURCE_CLASSES:
        calls = [(x, 50) for x in series]
        rows = [row_from(1.0, 1.0, 1.0)] * len(series)
        assert_same_at_every_step(cls, reference, rows, calls)
