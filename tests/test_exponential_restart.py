"""Exponential and running averages after a missing value: the average is NaN
on the bar of a NaN input and starts again on the next from the simple
average of its current window, the value the simple moving average gives on
that bar. Streams without NaN give what they gave before, to the bit, and the
oscillators built on these averages stay within their ranges across gaps."""

import math

from hypothesis import given, settings
from hypothesis import strategies as st
import pytest

import _lib
from bar_rows import context
from numeric_checks import assert_same_values
from running_references import exponential_averages, relative_strength

Ema = _lib.Incr_fn_ema_2a53d4
Rma = _lib.Incr_fn_rma_64b925
Sma = _lib.Incr_fn_sma_efc602
Rsi = _lib.Incr_fn_rsi_19e63a

NAN = math.nan
FLAT_ROW = (1.0, 1.0, 1.0, 1.0, 1.0)


def collected(cls, values, *arguments):
    return cls(context([FLAT_ROW] * len(values))).collect(values, *arguments)


def test_rsi_across_a_missing_value_stays_within_its_range():
    # Length 2. Bar 4 has no price, so bars 4 and 5 have no change; bar 5
    # starts the averages again from their windows, which hold no gain and no
    # loss (0 / 0). The falls on bars 6 and 7 give 0.
    values = collected(Rsi, [10, 11, 12, 11, NAN, 15, 14, 13], 2)
    assert_same_values(values, [NAN, NAN, 100.0, 50.0, NAN, NAN, 0.0, 0.0])


@pytest.mark.parametrize("cls, wilder", [(Ema, False), (Rma, True)], ids=["ema", "rma"])
def test_restart_is_the_simple_average_of_the_current_window(cls, wilder):
    # Length 2 over 1, 3, NaN, 5, 7: bar 3 starts again from (0 + 5) / 2, what
    # the simple moving average gives there.
    values = [1.0, 3.0, NAN, 5.0, 7.0]
    alpha = 0.5 if wilder else 2.0 / 3.0
    assert_same_values(collected(cls, values, 2), [NAN, 2.0, NAN, 2.5, (1.0 - alpha) * 2.5 + alpha * 7.0])
    assert collected(Sma, values, 2)[3] == 2.5


finite = st.floats(allow_nan=False, allow_infinity=False)
with_gaps = st.one_of(st.floats(-1e6, 1e6), st.just(NAN))


@settings(max_examples=300, deadline=None)
@given(values=st.lists(finite, max_size=40), length=st.integers(1, 8))
def test_without_nan_every_value_is_what_it_was(values, length):
    # Against the averages as they were kept before: the seed then stood
    # still once the exponential phase had begun. Without a NaN it is never
    # read again, so nothing changes.
    for cls, wilder in [(Ema, False), (Rma, True)]:
        assert_same_values(collected(cls, values, length),
                           exponential_averages(values, length, wilder, mended=False))
    assert_same_values(collected(Rsi, values, length), relative_strength(values, length, mended=False))


@settings(max_examples=300, deadline=None)
@given(values=st.lists(with_gaps, max_size=40), length=st.integers(1, 8))
def test_with_gaps_each_restart_is_the_simple_average_of_that_bar(values, length):
    simple = collected(Sma, values, length)
    for cls, wilder in [(Ema, False), (Rma, True)]:
        averages = collected(cls, values, length)
        assert_same_values(averages, exponential_averages(values, length, wilder))
        for bar in range(1, len(values)):
            if math.isnan(averages[bar - 1]):
                assert_same_values([averages[bar]], [simple[bar]])
    assert_same_values(collected(Rsi, values, length), relative_strength(values, length))


# ---- Bounded oscillators across gaps -------------------------------------------

@st.composite
def walk_with_gaps(draw):
    """Bars of a walk in whole cents with whole volumes (tied and zero ones
    among them), and the closes as the source with some of them missing."""
    size = draw(st.integers(2, 80), label="size")
    cents = [draw(st.integers(500, 20000), label="start")]
    for _ in range(size - 1):
        cents.append(max(100, cents[-1] + draw(st.integers(-300, 300))))
    rows = []
    for price in cents:
        close = price / 100.0
        spread = draw(st.integers(0, 200)) / 100.0
        volume = float(draw(st.sampled_from([0, 1, 10, 250, 10000])))
        rows.append((close, close + spread, close - spread, close, volume))
    gaps = draw(st.sets(st.integers(0, size - 1), max_size=size // 3), label="gaps")
    src = [NAN if bar in gaps else row[3] for bar, row in enumerate(rows)]
    return rows, src


def within(values, low, high):
    """Every value NaN or within [low, high], up to rounding: the last
    operations round ((100 x (r - lo)) / (hi - lo) with r = hi gives
    100.00000000000001 on clean data too), and an average that starts again
    from its window's running sum carries that sum's residue, a few units in
    the last place of the larger sums the window held before. Either is far
    below 1e-9; a stale restart missed by tens or hundreds."""
    slack = 1e-9
    return all(math.isnan(value) or low - slack <= value <= high + slack for value in values)


@settings(max_examples=300, deadline=None)
@given(walk=walk_with_gaps(), lengths=st.tuples(st.integers(1, 12), st.integers(1, 12), st.integers(1, 5)))
def test_bounded_oscillators_stay_within_their_ranges_across_gaps(walk, lengths):
    rows, src = walk
    first, second, smoothing = lengths

    def run(cls, *arguments):
        return cls(context(rows)).collect(*arguments)

    assert within(run(Rsi, src, first), 0.0, 100.0)
    assert within(run(_lib.Incr_fn_money_flow_index_0ad6c4, src, first), 0.0, 100.0)
    assert within(run(_lib.Incr_fn_williams_pct_r_983092, src, first), -100.0, 0.0)
    assert within(run(_lib.Incr_fn_relative_volatility_index_700699, src, first), 0.0, 100.0)
    assert within(run(_lib.Incr_fn_true_strength_index_100b5f, src, first, second), -100.0, 100.0)
    assert within(run(_lib.Incr_fn_connors_rsi_f62bc9, src, first, second, smoothing + 1), 0.0, 100.0)
    stochastic = run(_lib.Incr_fn_stochastic_rsi_412dd0, src, first, second, smoothing, smoothing)
    assert within([line for pair in stochastic for line in pair], 0.0, 100.0)
