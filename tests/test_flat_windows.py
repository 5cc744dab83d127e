"""Windows of one value: a full window whose values all equal one finite
number averages to exactly that number, whatever rounding residue the running
window sum holds, so its mean absolute deviation and standard deviation are
exactly 0 and the ratios over them take their 0 / 0 case (CCI, Bollinger %B)
at any price level. Windows of zeros keep the zero rule, windows of
infinities what the running sum gives, and every value that no such window
touches stays what it was, to the bit."""

import math

from hypothesis import given, settings
from hypothesis import strategies as st
import pytest

import _lib
from bar_rows import context
from numeric_checks import assert_same_values, bits
from running_references import (divide, exponential_averages, mean_deviations, relative_strength,
                                 simple_averages, standard_deviations)

Sma = _lib.Incr_fn_sma_efc602
Ema = _lib.Incr_fn_ema_2a53d4
Rma = _lib.Incr_fn_rma_64b925
Rsi = _lib.Incr_fn_rsi_19e63a
Stdev = _lib.Incr_fn_stdev_ccbd7f
Dev = _lib.Incr_fn_dev_d9637b
Cci = _lib.Incr_fn_cci_315455
Bollinger = _lib.Incr_fn_bollinger_bands_6f6ef3
PctB = _lib.Incr_fn_bollinger_bands_pct_b_5af48b
Width = _lib.Incr_fn_bollinger_bands_width_20a612

NAN, INF = math.nan, math.inf
FLAT_ROW = (1.0, 1.0, 1.0, 1.0, 1.0)


def collected(cls, values, *arguments):
    return cls(context([FLAT_ROW] * len(values))).collect(values, *arguments)


# ---- Prices that move, then stay flat --------------------------------------------

# Five moves around the level, then the level five times: with length 4 the
# windows of the last two bars hold only the level, and the running sum still
# holds the moves' residue (at 64 it averaged to 63.99999999999997).
MOVES = [10.3, 12.7, 9.1, 15.4, 11.9]
LEVELS = [64.0, 0.1, 3.7, 1e8 + 0.3, 0.0003, -2.5, 100.0]


def moved_then_flat(level):
    return [move * level / 10 for move in MOVES] + [level] * 5


@pytest.mark.parametrize("level", LEVELS)
def test_a_flat_window_averages_to_its_price_and_deviates_by_nothing(level):
    prices = moved_then_flat(level)
    assert_same_values(collected(Sma, prices, 4)[-2:], [level] * 2)
    assert_same_values(collected(Dev, prices, 4)[-2:], [0.0] * 2)
    for biased in (None, True, False):
        assert_same_values(collected(Stdev, prices, 4, biased)[-2:], [0.0] * 2)


@pytest.mark.parametrize("level", LEVELS)
def test_cci_and_bollinger_of_a_flat_window_are_their_zero_cases(level):
    # (x - mean) / (0.015 * 0) and (x - lower) / (upper - lower): 0 / 0. Before,
    # the residue made them +-66.67, +-inf, or 0.75 at 1e8 + 0.3.
    prices = moved_then_flat(level)
    assert_same_values(collected(Cci, prices, 4)[-2:], [NAN] * 2)
    assert_same_values(collected(PctB, prices, 4)[-2:], [NAN] * 2)
    assert_same_values(collected(Bollinger, prices, 4)[-2:], [(level, level)] * 2)
    assert_same_values(collected(Width, prices, 4)[-2:], [(0.0 / level) * 100.0] * 2)  # -0.0 below 0


def k_lines(values):
    return [k_line for k_line, _ in values]


@pytest.mark.parametrize("cls, rows, arguments, line, expected", [
    # A first window of 0.1, 0.1, 0.1 sums to 0.30000000000000004: the seed
    # averaged to 0.10000000000000002.
    (Ema, [FLAT_ROW] * 3, ([0.1] * 3, 3), None, [NAN, NAN, 0.1]),
    (Rma, [FLAT_ROW] * 3, ([0.1] * 3, 3), None, [NAN, NAN, 0.1]),
    # The close less its average of three bars before, once that window held
    # one close: 0, not 2.8e-14.
    (_lib.Incr_fn_detrended_price_oscillator_8b4688, [(c, c, c, c, 1.0) for c in moved_then_flat(64.0) + [64.0] * 3],
     (4,), None, [0.0, 0.0]),
    # A stochastic RSI whose RSI makes new highs: the stochastic stays at 100,
    # and so does its k line (99.99999999999999 before).
    (_lib.Incr_fn_stochastic_rsi_412dd0, [FLAT_ROW] * 13,
     ([10.88, 10.98, 10.51, 11.0, 10.31, 10.08, 10.6, 10.03, 10.4, 10.77, 11.14, 11.51, 11.88], 3, 2, 3, 3),
     k_lines, [100.0, 100.0]),
], ids=["ema", "rma", "detrended_price_oscillator", "stochastic_rsi"])
def test_indicators_built_on_a_window_of_one_value(cls, rows, arguments, line, expected):
    values = cls(context(rows)).collect(*arguments)
    assert_same_values((line or list)(values)[-len(expected):], expected)


# ---- The rules kept -----------------------------------------------------------------

def stepped(cls, values, lengths, *extra):
    """`next` bar by bar, one length per bar."""
    ctx = context([FLAT_ROW] * len(values))
    indicator = cls(ctx)
    results = []
    for value, length in zip(values, lengths):
        ctx.next()
        results.append(indicator.next(value, length, *extra))
    return results


# The running sum of length 3 over 3, 0.1, NaN, 0.1, 0.1 step by step,
# (newest + sum) - dropped, the NaN adding nothing.
GAPPED = [3.0]
for newest, dropped in [(0.1, 0.0), (0.0, 0.0), (0.1, 3.0), (0.1, 0.1)]:
    GAPPED.append((newest + GAPPED[-1]) - dropped)

# The same over 3, 7, 0.1 four times with length 3, then 5 on the last step:
# its drop-out is then the 3 again.
LENGTHENED = [3.0]
for newest, dropped in [(7.0, 0.0), (0.1, 0.0), (0.1, 3.0), (0.1, 7.0), (0.1, 3.0)]:
    LENGTHENED.append((newest + LENGTHENED[-1]) - dropped)


@pytest.mark.parametrize("values, lengths, expected", [
    # Zeros of either sign take the zero rule: 0.0, never -0.0.
    ([0.1, 0.2, -0.0, 0.0, -0.0], [2] * 5, [NAN, (0.2 + 0.1) / 2, ((0.2 + 0.1) - 0.1) / 2, 0.0, 0.0]),
    ([-0.0, -0.0, -0.0], [2] * 3, [NAN, 0.0, 0.0]),
    # Infinities give what the running sum gives: inf, then inf - inf.
    ([INF, INF, INF], [2] * 3, [NAN, INF, NAN]),
    ([-INF, -INF, -INF], [2] * 3, [NAN, -INF, NAN]),
    # Equal values whose sum overflows average to themselves (inf before).
    ([1e308, 1e308, 1e308], [2] * 3, [NAN, 1e308, 1e308]),
    # A NaN ends the run: the windows 0.1, NaN, 0.1 and NaN, 0.1, 0.1 count
    # it as 0; the window after them holds 0.1 alone.
    ([3.0, 0.1, NAN, 0.1, 0.1, 0.1], [3] * 6, [NAN, NAN, NAN, GAPPED[3] / 3, GAPPED[4] / 3, 0.1]),
    # The length of each step decides: 3 on step 5 (a window of 0.1 alone),
    # 5 on step 6 (back to the 7) takes the running sum.
    ([3.0, 7.0, 0.1, 0.1, 0.1, 0.1], [3] * 5 + [5], [NAN, NAN, LENGTHENED[2] / 3, LENGTHENED[3] / 3, 0.1,
                                                     LENGTHENED[5] / 5]),
    # A window of one value: always the value itself (the sum of 3, 7, 0.1
    # with length 1 is (0.1 + 7) - 7, 0.09999999999999964).
    ([3.0, 7.0, 0.1], [1] * 3, [3.0, 7.0, 0.1]),
], ids=["zeros", "negative-zeros", "infinities", "negative-infinities", "overflowing", "gap", "lengths",
        "length-1"])
def test_zeros_infinities_gaps_and_lengths(values, lengths, expected):
    assert_same_values(stepped(Sma, values, lengths), expected)


# ---- Random streams against the references ------------------------------------------

# Runs of one value at many price levels (and zeros, infinities and values
# whose sum overflows), gaps of NaN, and single values between them.
RUN_VALUES = st.one_of(st.sampled_from([0.1, 0.7, 3.7, 64.0, 1e8 + 0.3, 0.0003, -2.5, 100.0, 0.0, -0.0, INF, -INF,
                                        1e308]),
                       st.floats(-1e6, 1e6))
parts = st.one_of(
    st.tuples(RUN_VALUES, st.integers(2, 10)).map(lambda run: [run[0]] * run[1]),
    st.integers(1, 3).map(lambda count: [NAN] * count),
    st.lists(st.floats(-1e6, 1e6), min_size=1, max_size=4),
)
LENGTHS = [None, 1, 2, 3, 4, 5, 8, 0, -1]


@st.composite
def streams(draw):
    """Up to 80 values and one length per value, each length kept for a run of
    one to thirty steps."""
    values = [value for part in draw(st.lists(parts, min_size=1, max_size=20), label="parts") for value in part][:80]
    lengths = []
    while len(lengths) < len(values):
        lengths += [draw(st.sampled_from(LENGTHS), label="length")] * draw(st.integers(1, 30), label="run")
    return values, lengths[:len(values)]


def with_default(lengths):
    return [14 if length is None else length for length in lengths]


def one_value_window(values, step, length):
    """Whether the window of `length` values ending at `step` holds one finite
    non-zero value and lies within the series."""
    if length is None or not 1 <= length <= step + 1:
        return False
    window = values[step + 1 - length: step + 1]
    return window[0] != 0.0 and math.isfinite(window[0]) and all(value == window[0] for value in window)


def with_seed_reads(reference, *arguments):
    """A reference of exponential_averages' or relative_strength's kind, and the
    seed reads it notes per step."""
    reads = []
    return reference(*arguments, seed_reads=reads), reads


def touched_by_a_seed(new_reads, old_reads):
    """Per step, whether an exponential average (with the rule or without) may
    still carry a seed read over a window of one value: from such a read until
    both read their seed on one step over other windows, which gives both the
    same value again (the seed's sum does not depend on the rule)."""
    touched, per_step = [False] * len(new_reads[0]), []
    for new, old in zip(new_reads, old_reads):
        for average, ((new_read, new_one), (old_read, old_one)) in enumerate(zip(new, old)):
            if new_read and old_read and not new_one and not old_one:
                touched[average] = False
            if new_read and new_one or old_read and old_one:
                touched[average] = True
        per_step.append(any(touched))
    return per_step


@settings(max_examples=300, deadline=None)
@given(stream=streams(), biased=st.sampled_from([None, True, False]))
def test_every_value_is_the_references_and_only_windows_of_one_value_changed(stream, biased):
    values, lengths = stream
    defaulted = with_default(lengths)
    ctx = context([FLAT_ROW] * len(values))
    objects = {cls: cls(ctx) for cls in (Sma, Ema, Rma, Rsi, Dev, Cci)}
    stdev = Stdev(ctx)
    results = {cls: [] for cls in objects}
    results[Stdev] = []
    for value, length in zip(values, lengths):
        ctx.next()
        for cls, indicator in objects.items():
            results[cls].append(indicator.next(value, length))
        results[Stdev].append(stdev.next(value, length, biased))

    # Each value is the reference's, and against the reference without the
    # rule each differs only where its window held one value, or where the
    # seed it comes from did.
    def references(exact_flat):
        sma = simple_averages(values, defaulted, exact_flat=exact_flat)
        deviation = mean_deviations(values, defaulted, exact_flat=exact_flat)
        return {
            Sma: sma,
            Stdev: standard_deviations(values, lengths, biased, exact_flat=exact_flat),
            Dev: deviation,
            Cci: [divide(value - mean, 0.015 * spread) for value, mean, spread in zip(values, sma, deviation)],
            Ema: with_seed_reads(exponential_averages, values, defaulted, False, True, exact_flat),
            Rma: with_seed_reads(exponential_averages, values, defaulted, True, True, exact_flat),
            Rsi: with_seed_reads(relative_strength, values, lengths, True, exact_flat),
        }

    now, before = references(True), references(False)
    for cls in now:
        if cls in (Ema, Rma, Rsi):
            (expected, new_reads), (old, old_reads) = now[cls], before[cls]
            touched = touched_by_a_seed(new_reads, old_reads)
        else:
            expected, old = now[cls], before[cls]
            window_lengths = lengths if cls is Stdev else defaulted
            touched = [one_value_window(values, step, length) for step, length in enumerate(window_lengths)]
        assert bits(results[cls]) == bits(expected), cls.__name__
        for step, (new, previous) in enumerate(zip(results[cls], old)):
            assert bits(new) == bits(previous) or touched[step], (cls.__name__, step)


# ---- The run looked for only when a window's ends are equal ---------------------------
# The library looks for the run of equal values only when a window's newest and oldest
# values are equal, scanning back to the values it has not looked at yet; the references
# note the run on every step. Long runs at many levels and long windows make the scans
# cross stretches of many steps, and seeds of the exponential averages read the run after
# the steps they put off.

LONG_RUN_VALUES = st.one_of(st.sampled_from([0.1, 3.7, 64.0, 1e8 + 0.3, 0.0003, -2.5, 0.0, -0.0, INF, -INF, 1e308]),
                            st.floats(-1e6, 1e6))
long_parts = st.one_of(
    st.tuples(LONG_RUN_VALUES, st.integers(1, 60)).map(lambda run: [run[0]] * run[1]),
    # A run broken by one other value: windows with equal ends around it hold two values.
    st.tuples(LONG_RUN_VALUES, st.integers(1, 12), RUN_VALUES, st.integers(1, 12)).map(
        lambda run: [run[0]] * run[1] + [run[2]] + [run[0]] * run[3]),
    st.integers(1, 3).map(lambda count: [NAN] * count),
    st.lists(st.floats(-1e6, 1e6), min_size=1, max_size=6),
)
LONG_LENGTHS = [None, 0, -1, 1, 2, 3, 4, 5, 8, 13, 20, 40, 2**40, 2**63 - 1, -2**63]
BOLLINGER_LENGTH, BOLLINGER_MULT = 20, 2.0


@st.composite
def long_streams(draw):
    """Up to 250 values and one length per value, each length kept for one to
    sixty steps."""
    values = [value for part in draw(st.lists(long_parts, min_size=5, max_size=40), label="parts")
              for value in part][:250]
    lengths = []
    while len(lengths) < len(values):
        lengths += [draw(st.sampled_from(LONG_LENGTHS), label="length")] * draw(st.integers(1, 60), label="run")
    return values, lengths[:len(values)]


def bollinger_references(values, lengths):
    """Bollinger's bands, %B and width of the references, default length and
    multiplier."""
    windows = [BOLLINGER_LENGTH if length is None else length for length in lengths]
    basis = simple_averages(values, windows)
    deviation = standard_deviations(values, windows)
    bands = [(middle + BOLLINGER_MULT * spread, middle - BOLLINGER_MULT * spread)
             for middle, spread in zip(basis, deviation)]
    return {
        Bollinger: bands,
        PctB: [divide(value - lower, upper - lower) for value, (upper, lower) in zip(values, bands)],
        Width: [divide(upper - lower, middle) * 100.0 for (upper, lower), middle in zip(bands, basis)],
    }


def references_noting_the_run_on_every_step(values, lengths, biased):
    """Every class built on the window state, by the references."""
    defaulted = with_default(lengths)
    sma = simple_averages(values, defaulted)
    deviation = mean_deviations(values, defaulted)
    return {
        Sma: sma,
        Dev: deviation,
        Cci: [divide(value - mean, 0.015 * spread) for value, mean, spread in zip(values, sma, deviation)],
        Ema: exponential_averages(values, defaulted),
        Rma: exponential_averages(values, defaulted, True),
        Rsi: relative_strength(values, lengths),
        **bollinger_references(values, lengths),
    }


@settings(max_examples=200, deadline=None)
@given(stream=long_streams(), biased=st.sampled_from([None, True, False]))
def test_the_run_looked_for_only_at_equal_ends_is_the_run_noted_on_every_step(stream, biased):
    values, lengths = stream
    expected = references_noting_the_run_on_every_step(values, lengths, biased)
    expected[Stdev] = standard_deviations(values, lengths, biased)
    ctx = context([FLAT_ROW] * len(values))
    objects = {cls: cls(ctx) for cls in expected}
    results = {cls: [] for cls in expected}
    for value, length in zip(values, lengths):
        ctx.next()
        for cls, indicator in objects.items():
            extra = (biased,) if cls is Stdev else ()
            results[cls].append(indicator.next(value, length, *extra))
    for cls in expected:
        assert bits(results[cls]) == bits(expected[cls]), cls.__name__
    # collect, the first length for every bar.
    first = [lengths[0]] * len(values)
    collect_expected = references_noting_the_run_on_every_step(values, first, biased)
    collect_expected[Stdev] = standard_deviations(values, first, biased)
    for cls, reference in collect_expected.items():
        extra = (biased,) if cls is Stdev else ()
        assert bits(collected(cls, values, lengths[0], *extra)) == bits(reference), cls.__name__
