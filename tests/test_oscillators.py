"""Oscillators over a source value: Wilder's relative strength index."""

import math
import random

import numpy
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import RSI

from _lib import Incr_fn_rma_64b925, Incr_fn_rsi_19e63a
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, next_and_collect

NAN = math.nan
INF = math.inf


def context(count):
    """A fresh context over `count` plain bars: the RSI reads only its source."""
    return Ctx(Ohlcv.from_bars([OhlcvBar(None, None, 1.0, 2.0, 0.5, 1.5, 10.0) for _ in range(count)]))


def rsi(values, *args):
    return Incr_fn_rsi_19e63a(context(len(values))).collect(values, *args)


def random_walk_closes(count, seed=11):
    rng = random.Random(seed)
    closes, close = [], 100.0
    for _ in range(count):
        close *= math.exp(rng.gauss(0.0, 0.01))
        closes.append(close)
    return closes


@pytest.mark.parametrize(
    "values, length, expected",
    [
        # Wilder's RSI on 1, 2, 1, 2, 1 with length 2: gains NaN, 1, 0, 1, 0 and losses
        # NaN, 0, 1, 0, 1; the first averages (step 3) are the simple ones, 0.5 and 0.5,
        # then up 0.75 / down 0.25 (RS 3) and up 0.375 / down 0.625 (RS 0.6).
        ([1.0, 2.0, 1.0, 2.0, 1.0], 2, [NAN, NAN, 50.0, 75.0, 100.0 - 100.0 / 1.6]),
        # Length 1: the averages are the last gain and loss.
        ([1.0, 2.0, 1.0, 1.0], 1, [NAN, 100.0, 0.0, NAN]),
        # Rising only: the average loss is 0, so 100; constant: 0/0, so NaN.
        ([1.0, 2.0, 3.0, 4.0], 2, [NAN, NAN, 100.0, 100.0]),
        ([5.0, 5.0, 5.0, 5.0], 2, [NAN, NAN, NAN, NAN]),
        # A NaN source makes the gains and losses of steps 4 and 5 NaN. Step 4 is NaN; step
        # 5 starts both averages again from their windows, which hold only those two: 0 and
        # 0, so 0 / 0; step 6: up 0, down 0.5, so 0.
        ([1.0, 2.0, 3.0, NAN, 4.0, 3.0], 2, [NAN, NAN, 100.0, NAN, NAN, 0.0]),
        # A length beyond the steps never ends the warm-up.
        ([1.0, 2.0, 3.0], 10**15, [NAN, NAN, NAN]),
    ],
)
def test_hand_computed_values(values, length, expected):
    assert_same_values(rsi(values, length), expected)


def test_default_length_is_14_and_the_first_value_comes_on_step_15():
    values = random_walk_closes(40)
    expected = rsi(values, 14)
    assert all(math.isnan(value) for value in expected[:14]) and not math.isnan(expected[14])
    assert_same_values(rsi(values), expected)
    assert_same_values(rsi(values, None), expected)
    ctx = context(len(values))
    objects = [Incr_fn_rsi_19e63a(ctx) for _ in range(3)]
    streamed = [[], [], []]
    while (index := ctx.next()) is not None:
        for results, obj, extra in zip(streamed, objects, [(), (None,), (14,)]):
            results.append(obj.next(values[index], *extra))
    for results in streamed:
        assert_same_values(results, expected)


def test_omitted_source_is_nan_and_still_counts_as_a_step():
    ctx = context(1)
    obj = Incr_fn_rsi_19e63a(ctx)
    assert math.isnan(obj.next()) and math.isnan(obj.next(_14975_src=1.0, _14976_length=1))
    assert obj.next(2.0, 1) == 100.0  # the second step of source values, with length 1


def test_arguments():
    assert Incr_fn_rsi_19e63a.next.__text_signature__ == "($self, _14975_src=..., _14976_length=None)"
    assert Incr_fn_rsi_19e63a.collect.__text_signature__ == "($self, _14975_src=..., _14976_length=None)"
    obj = Incr_fn_rsi_19e63a(context(2))
    with pytest.raises(TypeError, match="^argument '_14976_length': "):
        obj.next(1.0, 2.5)
    with pytest.raises(OverflowError):
        obj.next(1.0, 2**63)
    with pytest.raises(TypeError, match="^argument '_14975_src': "):
        obj.collect([1.0, None])
    assert_same_values(obj.collect([1.0, 2.0], True), [NAN, 100.0])  # True is the length 1
    assert obj.collect() == []


def rsi_from_its_averages(values, length):
    """The RSI put together by its rule from the running-average class: Wilder's
    average of the gains max(x - x[1], 0) and of the losses max(x[1] - x, 0), then
    100 - 100 / (1 + up / down). The average class has its own hand-computed cases
    for lengths of 0 and below."""
    changes = [NAN] + [current - previous for previous, current in zip(values, values[1:])]
    gains = [NAN if math.isnan(c) else max(c, 0.0) for c in changes]
    losses = [NAN if math.isnan(c) else max(-c, 0.0) for c in changes]
    up, down = (numpy.array(Incr_fn_rma_64b925(context(len(values))).collect(s, length)) for s in (gains, losses))
    with numpy.errstate(divide="ignore", invalid="ignore"):
        return (100.0 - 100.0 / (1.0 + up / down)).tolist()


@pytest.mark.parametrize("length", [0, -1, -14, 10**15, -(10**15), 2**63 - 1, -(2**63)])
def test_odd_lengths_give_what_the_rule_computes(length):
    values = random_walk_closes(50)
    results = rsi(values, length)
    if length > 50:
        assert all(math.isnan(value) for value in results)
    elif length == 0:
        assert all(math.isnan(value) for value in results)  # an average over no window has no value
    else:
        # Below 0 the averages never wait and weigh with alpha 1 / length.
        assert sum(math.isnan(value) for value in results) == 1  # the first step has no change
    assert_same_values(results, rsi_from_its_averages(values, length))


# ---- Streaming equals collect ------------------------------------------------

SOURCE = st.one_of(st.floats(-1e6, 1e6), st.integers(-3, 3).map(float), st.sampled_from([NAN, INF, -INF]))
LENGTH = st.one_of(st.none(), st.integers(-3, 20), st.sampled_from([10**15, -(10**15), 2**63 - 1, -(2**63)]))


@settings(max_examples=300, deadline=None)
@given(data=st.data())
def test_next_bar_by_bar_gives_what_collect_gives(data):
    count = data.draw(st.integers(0, 40), label="bars")
    values = data.draw(st.lists(SOURCE, max_size=count + 2), label="src")
    length = data.draw(st.one_of(st.just({}), st.builds(lambda n: {"_14976_length": n}, LENGTH)), label="length")
    split = data.draw(st.integers(0, count), label="bars stepped with next before collect")

    expected, mixed = next_and_collect(lambda: context(count), Incr_fn_rsi_19e63a, values, split, **length)
    assert_same_values(mixed, expected)


# ---- Peer libraries ----------------------------------------------------------

CLOSES = random_walk_closes(600)


@pytest.mark.parametrize("length", [2, 5, 14, 30])
def test_agrees_with_talib_from_the_first_value(length):
    ours = rsi(CLOSES, length)
    theirs = talib.RSI(numpy.array(CLOSES), timeperiod=length)
    assert all(math.isnan(value) for value in ours[:length]) and all(numpy.isnan(theirs[:length]))
    numpy.testing.assert_allclose(ours[length:], theirs[length:], rtol=1e-10, atol=1e-10)


@pytest.mark.parametrize("length", [2, 5, 14, 30])
def test_agrees_with_talipp_from_the_first_value(length):
    # talipp seeds with the first L - 1 changes and one Wilder step, which is the same
    # simple average of the first L changes, rounded differently.
    ours = rsi(CLOSES, length)
    theirs = list(RSI(length, input_values=CLOSES))
    assert all(value is None for value in theirs[:length])
    numpy.testing.assert_allclose(ours[length:], theirs[length:], rtol=1e-10, atol=1e-10)
