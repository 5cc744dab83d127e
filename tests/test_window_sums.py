"""Running window sums (the sum and simple average behind many indicators)
after an infinite input: once it has left the window the sum is taken afresh
from the window's values, and every finite value they gave before stays the
same to the bit."""

import math

from hypothesis import given, settings
from hypothesis import strategies as st
import pytest

from _lib import Incr_fn_ease_of_movement_a2767b as EaseOfMovement
from _lib import Incr_fn_know_sure_thing_be210c as KnowSureThing
from _lib import Incr_fn_sma_efc602 as Sma
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import bits

NAN, INF = math.nan, math.inf


def nz(value):
    return 0.0 if math.isnan(value) else value


def reference_averages(values, lengths, rebuild=True):
    """The simple average as the running sum keeps it, one length per step;
    without `rebuild`, the sum that never recovered."""
    total, valid, infinite_at, averages = 0.0, 0, 0, []
    for size, (value, length) in enumerate(zip(values, lengths), start=1):
        valid += value == value
        if math.isinf(value):
            infinite_at = size
        dropped = values[size - 1 - length] if length < size else NAN
        total = nz(value) + total
        total = total - nz(dropped)
        if rebuild and not math.isfinite(total) and infinite_at and size - infinite_at >= length:
            total = 0.0
            for j in reversed(range(min(length, size))):
                total = nz(values[size - 1 - j]) + total
            infinite_at = 0
        averages.append(total / length if valid >= length else NAN)
    return averages


def sma_along(values, lengths):
    ctx = Ctx(Ohlcv.from_bars([OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0, volume=1.0)] * len(values)))
    sma = Sma(ctx)
    results = []
    for value, length in zip(values, lengths):
        ctx.next()
        results.append(sma.next(value, length))
    return results


@pytest.mark.parametrize("values, expected", [
    ([1, 2, INF, 4, 5, 6, 7], [NAN, NAN, INF, INF, INF, 5.0, 6.0]),
    ([1, 2, -INF, 4, 5, 6, 7], [NAN, NAN, -INF, -INF, -INF, 5.0, 6.0]),
    ([1, INF, -INF, 4, 5, 6, 7], [NAN, NAN, NAN, NAN, NAN, 5.0, 6.0]),  # the newer one decides
    ([1, 2, INF, NAN, 5, 6, 7], [NAN, NAN, INF, INF, INF, 11 / 3, 6.0]),  # NaN counts as 0, as before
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


values_with_infinities = st.lists(
    st.one_of(st.floats(-1e6, 1e6), st.sampled_from([INF, -INF, NAN, 1e308, -1e308, 0.0])),
    min_size=1, max_size=40)


@settings(max_examples=300, deadline=None)
@given(values=values_with_infinities, lengths=st.lists(st.integers(1, 6), min_size=1, max_size=3),
       data=st.data())
def test_window_sum_matches_the_reference_and_keeps_every_finite_value(values, lengths, data):
    # One length for the run, or a length that changes from call to call.
    per_step = [lengths[0]] * len(values) if len(lengths) == 1 else \
        [data.draw(st.sampled_from(lengths)) for _ in values]
    results = sma_along(values, per_step)
    assert bits(results) == bits(reference_averages(values, per_step))
    for new, old in zip(results, reference_averages(values, per_step, rebuild=False)):
        if math.isfinite(old):
            assert float.hex(new) == float.hex(old)
