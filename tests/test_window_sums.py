"""Running window sums (the sum and simple average behind many indicators):
a sum made infinite by an infinite input, or by finite inputs that overflow
together, is taken afresh from the window's values once that input has left
the window; a window that holds only zeros sums to exactly 0, so a ratio of
such sums takes its zero case instead of rounding residue. Every other value
stays the same to the bit."""

import math

from hypothesis import example, given, settings
from hypothesis import strategies as st
import pytest

import _lib
from _lib import Incr_fn_ease_of_movement_a2767b as EaseOfMovement
from _lib import Incr_fn_know_sure_thing_be210c as KnowSureThing
from _lib import Incr_fn_sma_efc602 as Sma
from bar_rows import context
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, bits
from running_references import WindowSum, divide, nz

NAN, INF = math.nan, math.inf


def reference_averages(values, lengths, mended=True):
    """The simple average as the running sum keeps it, one length per step;
    without `mended`, as it was kept before (see WindowSum)."""
    window, series, averages = WindowSum(mended), [], []
    for value, length in zip(values, lengths):
        series.append(value)
        averages.append(window.average(series, length))
    return averages


def window_is_all_zero(values, step, length):
    """Whether the window of `length` values ending at `step` holds only 0 and NaN."""
    return all(nz(value) == 0.0 for value in values[max(0, step + 1 - length) : step + 1])


def sma_along(values, lengths):
    ctx = Ctx(Ohlcv.from_bars([OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0, volume=1.0)] * len(values)))
    sma = Sma(ctx)
    results = []
    for value, length in zip(values, lengths):
        ctx.next()
        results.append(sma.next(value, length))
    return results


# The running sum of length 3 over 0.1, 0.2, 0.3, 0, NaN, 0, 0.5 step by step,
# (newest + sum) - dropped, where a 0 and the NaN add nothing.
RUNNING = [0.1]
for newest, dropped in [(0.2, 0.0), (0.3, 0.0), (0.0, 0.1), (0.0, 0.2), (0.0, 0.3), (0.5, 0.0)]:
    RUNNING.append((newest + RUNNING[-1]) - dropped)


@pytest.mark.parametrize("values, expected", [
    ([1, 2, INF, 4, 5, 6, 7], [NAN, NAN, INF, INF, INF, 5.0, 6.0]),
    ([1, 2, -INF, 4, 5, 6, 7], [NAN, NAN, -INF, -INF, -INF, 5.0, 6.0]),
    ([1, INF, -INF, 4, 5, 6, 7], [NAN, NAN, NAN, NAN, NAN, 5.0, 6.0]),  # the newer one decides
    ([1, 2, INF, NAN, 5, 6, 7], [NAN, NAN, INF, INF, INF, 11 / 3, 6.0]),  # NaN counts as 0, as before
    # Taken afresh oldest first: (0.1 + 0.2) + 0.3 over 3.
    ([INF, 0.1, 0.2, 0.3], [NAN, NAN, INF, float.fromhex("0x1.999999999999bp-3")]),
    # Finite values that overflow together leave the same way.
    ([1e308, 1e308, 1, 2, 3, 4], [NAN, NAN, INF, INF, 2.0, 3.0]),
    ([-1e308, -1e308, 1, 2, 3, 4], [NAN, NAN, -INF, -INF, 2.0, 3.0]),
    # The rebuild after the infinity overflows again; the next one waits for
    # that window's newest value to leave. The window of three 1e308 averages
    # to 1e308 itself, though its sum overflows.
    ([INF, 1e308, 1e308, 1e308, 1, 2, 3, 4], [NAN, NAN, INF, 1e308, INF, INF, 2.0, 3.0]),
    # A window of zeros is exactly 0, not the residue RUNNING[5] / 3; the
    # running sum keeps it, so the next window gives what it gave before.
    ([0.1, 0.2, 0.3, 0, NAN, 0, 0.5], [NAN, NAN, RUNNING[2] / 3, RUNNING[3] / 3, RUNNING[4] / 3, 0.0,
                                       RUNNING[6] / 3]),
])
def test_sma_recovers_once_the_infinity_has_left_the_window(values, expected):
    assert bits(sma_along(values, [3] * len(values))) == bits(expected)


def bars_with(volumes, closes):
    return Ohlcv.from_bars([OhlcvBar(open=c, high=c + 1.0, low=c - 1.0, close=c, volume=v)
                            for v, c in zip(volumes, closes)])


def test_indicators_over_window_sums_recover():
    closes = [10.0 + (i % 7) * 0.5 + i * 0.1 for i in range(90)]
    # A zero volume makes the ease of movement infinite on bar 30.
    volumes = [1000.0] * 90
    volumes[30] = 0.0
    movement = EaseOfMovement(Ctx(bars_with(volumes, closes))).collect(14)
    assert math.isinf(movement[43]) and all(math.isfinite(v) for v in movement[44:])
    # A zero price makes the rates of change against it infinite: the know
    # sure thing's averages carry them only as long as they are in their
    # windows, the last one (length 15 over the rate of change of length 30)
    # until bar 74, its signal line (length 9) until bar 82.
    closes[30] = 0.0
    ctx = Ctx(bars_with(volumes, closes))
    kst = KnowSureThing(ctx)
    lines = []
    for close in closes:
        ctx.next()
        lines.append(kst.next(close))
    assert math.isinf(lines[74][0]) and math.isnan(lines[82][1])
    assert all(math.isfinite(v) for line in lines[75:] for v in line[:1])
    assert all(math.isfinite(v) for line in lines[83:] for v in line)


def test_volume_weighted_average_recovers_after_volumes_that_overflow_together():
    # Two volumes of 1e308 overflow the volume sum (and the products are
    # infinite); once both have left the window of 3 the average is a number.
    rows = [(1.0, 1.5, 0.5, 1.25, 1e308)] * 2 + [(1.0, 1.5, 0.5, 1.25, 2.0)] * 6
    values = _lib.Incr_fn_vwma_1af19a(context(rows)).collect([2.0] * 8, 3)
    assert_same_values(values, [NAN] * 4 + [2.0] * 4)


values_with_infinities = st.lists(
    st.one_of(st.floats(-1e6, 1e6), st.sampled_from([INF, -INF, NAN, 1e308, -1e308, 0.0, 0.0, 0.1, 0.2, 0.7])),
    min_size=1, max_size=40)


@settings(max_examples=400, deadline=None)
@given(values=values_with_infinities, lengths=st.lists(st.integers(1, 6), min_size=1, max_size=3),
       data=st.data())
# The sum taken afresh adds oldest first: (0.1 + 0.2) + 0.3 is 0.6000000000000001,
# whose third is 0x1.999999999999bp-3; newest first gives 0.6. One length draws nothing.
@example(values=[INF, 0.1, 0.2, 0.3], lengths=[3], data=None)
def test_window_sum_matches_the_reference_and_keeps_every_finite_value(values, lengths, data):
    # One length for the run, or a length that changes from call to call.
    per_step = [lengths[0]] * len(values) if len(lengths) == 1 else \
        [data.draw(st.sampled_from(lengths)) for _ in values]
    results = sma_along(values, per_step)
    assert bits(results) == bits(reference_averages(values, per_step))
    # Against the sum as it was kept before: a finite value stays the same to
    # the bit unless its window holds only zeros, which now gives exactly 0.
    for step, (new, old) in enumerate(zip(results, reference_averages(values, per_step, mended=False))):
        if window_is_all_zero(values, step, per_step[step]):
            assert math.isnan(new) or float.hex(new) == "0x0.0p+0"
        elif math.isfinite(old):
            assert float.hex(new) == float.hex(old)


# ---- Ratios over windows of zeros ---------------------------------------------

# Four bars that move, then ten that do not: their flows, bodies, ranges and
# movements are all 0, and the last three windows of 3 hold only them (also
# the windows of the bodies and ranges smoothed over four bars).
MOVING = [(0.9, 2.1, 0.9, 1.8, 1.2), (0.5, 1.7000000000000002, 0.5, 1.6, 6.6),
          (1.0, 1.1, 0.39999999999999997, 0.6, 2.5), (0.9, 1.8, 0.8, 1.6, 5.3)]
FLAT = [(0.7, 0.7, 0.7, 0.7, 2.7)] * 10
RANGE_WITHOUT_VOLUME = [(0.7, 1.3, 0.4, 0.9, 0.0)] * 10
UNCHANGED_BODY = [(0.7, 1.3, 0.4, 0.7, 2.7)] * 10
SOURCE = [1.8, 1.6, 0.6, 1.6] + [0.7] * 10


@pytest.mark.parametrize("cls, rows, arguments, zero_case", [
    # The sum of the money flows over the sum of the volumes: 0 / 0.
    (_lib.Incr_fn_chaikin_money_flow_9acdd9, MOVING + RANGE_WITHOUT_VOLUME, (3,), NAN),
    # Bars without range add no flow; their volume divides it: 0 / 8.1.
    (_lib.Incr_fn_chaikin_money_flow_9acdd9, MOVING + FLAT, (3,), 0.0),
    (_lib.Incr_fn_vwma_1af19a, MOVING + [row[:4] + (0.0,) for row in FLAT], (SOURCE, 3), NAN),
    # The smoothed bodies over the smoothed ranges: 0 / 0, and 0 over a range.
    (_lib.Incr_fn_relative_vigor_index_1a0574, MOVING + FLAT, (3,), NAN),
    (_lib.Incr_fn_relative_vigor_index_1a0574, MOVING + UNCHANGED_BODY, (3,), 0.0),
    (_lib.Incr_fn_vortex_indicator_aaa47b, MOVING + FLAT, (3,), (NAN, NAN)),
    (_lib.Incr_fn_choppiness_index_8653e7, MOVING + FLAT, (3,), NAN),
    (_lib.Incr_fn_ultimate_oscillator_670045, MOVING + FLAT, (2, 3, 3), NAN),
    # An average of movements that are all 0 (hl2 does not change).
    (_lib.Incr_fn_ease_of_movement_a2767b, MOVING + FLAT, (3, 3), 0.0),
    (_lib.Incr_fn_sma_efc602, MOVING + FLAT, ([0.1, 0.2, 0.7, 0.4] + [0.0] * 10, 3), 0.0),
], ids=lambda value: getattr(value, "__name__", ""))
def test_ratio_over_a_window_of_zeros_takes_its_zero_case(cls, rows, arguments, zero_case):
    values = cls(context(rows)).collect(*arguments)
    assert_same_values(values[-3:], [zero_case] * 3)


def test_money_flow_index_is_nan_where_no_flow_is_in_the_window():
    # Tied prices give no flow on either side from bar 3 on: the window of 2
    # holds one falling flow on bar 3 (0 over it), none from bar 4 (0 / 0).
    volumes = [5.1, 9.4, 5.8, 4.6, 2.7, 5.5]
    values = _lib.Incr_fn_money_flow_index_0ad6c4(context([(1.0, 1.0, 1.0, 1.0, v) for v in volumes])).collect(
        [1.0, 1.4, 0.7, 0.7, 0.7, 0.7], 2)
    positive, negative = 9.4 * 1.4, 5.8 * 0.7
    assert_same_values(values, [NAN, 100.0 - 100.0 / (1.0 + (positive + 5.1) / 5.1),
                                100.0 - 100.0 / (1.0 + positive / negative), 0.0, NAN, NAN])


def money_flow_reference(src, volumes, length, mended=True):
    """The money flow index as the library forms it, over WindowSum."""
    positive_sum, negative_sum = WindowSum(mended), WindowSum(mended)
    positive_flows, negative_flows, values = [], [], []
    for index, (value, volume) in enumerate(zip(src, volumes)):
        change = value - src[index - 1] if index else NAN
        positive_flows.append(volume * (0.0 if change <= 0.0 else value))
        positive = positive_sum.advance(positive_flows, length)
        negative_flows.append(volume * (0.0 if change >= 0.0 else value))
        negative = negative_sum.advance(negative_flows, length)
        values.append(100.0 - divide(100.0, 1.0 + divide(positive, negative)))
    return values, positive_flows, negative_flows


@settings(max_examples=300, deadline=None)
@given(data=st.data())
def test_money_flow_index_matches_the_reference_and_keeps_every_other_value(data):
    # Few distinct prices and volumes, so that ties and windows without flow
    # on one side or both are common.
    size = data.draw(st.integers(1, 30), label="size")
    src = data.draw(st.lists(st.sampled_from([0.7, 1.0, 1.4, 2.3, NAN]), min_size=size, max_size=size), label="src")
    volumes = data.draw(st.lists(st.sampled_from([0.0, 0.3, 2.7, 5.1, 9.4]), min_size=size, max_size=size),
                        label="volumes")
    length = data.draw(st.integers(1, 5), label="length")
    values = _lib.Incr_fn_money_flow_index_0ad6c4(context([(1.0, 1.0, 1.0, 1.0, v) for v in volumes])).collect(
        src, length)
    expected, positive_flows, negative_flows = money_flow_reference(src, volumes, length)
    assert_same_values(values, expected)
    before = money_flow_reference(src, volumes, length, mended=False)[0]
    for step, (new, old) in enumerate(zip(values, before)):
        if not (window_is_all_zero(positive_flows, step, length) or window_is_all_zero(negative_flows, step, length)):
            assert bits(new) == bits(old), step
