"""Indicators of the bar's own prices: accumulation/distribution, true range,
average true range and balance of power."""

import math

import numpy
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import ATR, BOP, AccuDist
from talipp.ohlcv import OHLCV

from _lib import Incr_fn_accdist_b8021f, Incr_fn_atr_e95e1c, Incr_fn_balance_of_power_e9f982, Incr_fn_tr_e0754a
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from bar_rows import context, random_walk
from numeric_checks import assert_same_values, next_and_collect

NAN = math.nan
INF = math.inf


def collected(cls, rows, *args):
    return cls(context(rows)).collect(*args)


def columns(rows):
    return [numpy.array(column, dtype=float) for column in zip(*rows)]


def talipp_bars(rows):
    return [OHLCV(o, h, l, c, v) for o, h, l, c, v in rows]


# (open, high, low, close, volume); the third bar has high == low.
ROWS = [(1.0, 3.0, 0.5, 2.0, 10.0), (2.0, 4.0, 1.0, 1.5, 20.0), (1.5, 2.0, 2.0, 2.0, 5.0)]


# ---- Hand-computed values ----------------------------------------------------


@pytest.mark.parametrize(
    "cls, args, rows, expected",
    [
        # accdist: the close location ((c - l) - (h - c)) / (h - l) times volume, summed;
        # the flat third bar gives 0/0, read as 0, so the total stays.
        (Incr_fn_accdist_b8021f, (), ROWS, [2.0, 2.0 + (-2.0 / 3.0) * 20.0, 2.0 + (-2.0 / 3.0) * 20.0]),
        # A flat first bar starts the total at 0.0, not NaN; a NaN volume adds nothing.
        (Incr_fn_accdist_b8021f, (), [(1.0, 1.0, 1.0, 1.0, 9.0), (1.0, 3.0, 1.0, 3.0, NAN)], [0.0, 0.0]),
        # balance of power: (c - o) / (h - l); a flat bar gives 0/0 or an infinity.
        (Incr_fn_balance_of_power_e9f982, (), ROWS, [0.4, -0.5 / 3.0, INF]),
        (Incr_fn_balance_of_power_e9f982, (), [(2.0, 2.0, 2.0, 2.0, 1.0), (3.0, 2.0, 2.0, 2.0, 1.0)], [NAN, -INF]),
        # true range: h - l on the first bar, then max(h - l, |h - c[1]|, |l - c[1]|).
        (Incr_fn_tr_e0754a, (), ROWS, [2.5, 3.0, 0.5]),
        (Incr_fn_tr_e0754a, (None,), ROWS, [2.5, 3.0, 0.5]),
        (Incr_fn_tr_e0754a, (True,), ROWS, [2.5, 3.0, 0.5]),
        (Incr_fn_tr_e0754a, (False,), ROWS, [NAN, 3.0, 0.5]),
        # A previous bar with a NaN high counts as no previous bar.
        (Incr_fn_tr_e0754a, (), [(1.0, NAN, 0.5, 2.0, 1.0), (2.0, 4.0, 1.0, 1.5, 1.0)], [NAN, 3.0]),
        (Incr_fn_tr_e0754a, (False,), [(1.0, NAN, 0.5, 2.0, 1.0), (2.0, 4.0, 1.0, 1.5, 1.0)], [NAN, NAN]),
        # atr, length 2 over the true ranges 2.5, 3, 0.5: the simple average of the first
        # two seeds Wilder's average, then 0.5 * 2.75 + 0.5 * 0.5.
        (Incr_fn_atr_e95e1c, (2,), ROWS, [NAN, 2.75, 1.625]),
        (Incr_fn_atr_e95e1c, (1,), ROWS, [2.5, 3.0, 0.5]),
        (Incr_fn_atr_e95e1c, (3,), ROWS, [NAN, NAN, 2.0]),
    ],
)
def test_hand_computed_values(cls, args, rows, expected):
    assert_same_values(collected(cls, rows, *args), expected)


def test_atr_default_length_is_14():
    rows = random_walk(40)
    expected = collected(Incr_fn_atr_e95e1c, rows, 14)
    assert all(math.isnan(value) for value in expected[:13]) and not math.isnan(expected[13])
    for args in [(), (None,)]:
        assert_same_values(collected(Incr_fn_atr_e95e1c, rows, *args), expected)
    # next: omitted, None and 14 select the same length.
    ctx = context(rows)
    objects = [Incr_fn_atr_e95e1c(ctx) for _ in range(3)]
    streamed = [[], [], []]
    while ctx.next() is not None:
        for values, obj, args in zip(streamed, objects, [(), (None,), (14,)]):
            values.append(obj.next(*args))
    for values in streamed:
        assert_same_values(values, expected)


def test_atr_with_length_1_is_the_true_range():
    rows = random_walk(50)
    assert_same_values(collected(Incr_fn_atr_e95e1c, rows, 1), collected(Incr_fn_tr_e0754a, rows))


@pytest.mark.parametrize("length", [0, -1, -14, 10**15, -(10**15), 2**63 - 1, -(2**63)])
def test_atr_odd_lengths_finish_and_stream_like_collect(length):
    rows = random_walk(30)
    streamed, values = next_and_collect(lambda: context(rows), Incr_fn_atr_e95e1c, None, 0, scalars=(length,))
    assert len(values) == 30
    if length >= 10**15:
        assert all(math.isnan(value) for value in values)  # the warm-up never ends
    assert_same_values(streamed, values)


def test_tr_handle_na_is_one_value_for_every_bar_in_collect():
    # A list is not a flag: collect takes handle_na as a scalar like next.
    with pytest.raises(TypeError, match="^argument '_14971_handle_na': 'list' object cannot be converted to 'PyBool'$"):
        Incr_fn_tr_e0754a(context(ROWS)).collect([True])


@pytest.mark.parametrize("value", [1, 0, 1.0, "yes"])
def test_tr_handle_na_takes_only_bools(value):
    ctx = context(ROWS)
    tr = Incr_fn_tr_e0754a(ctx)
    for method in (tr.next, tr.collect):
        with pytest.raises(TypeError, match="^argument '_14971_handle_na': "):
            method(value)
    assert not ctx.is_initialized
    assert_same_values([tr.next(numpy.bool_(False))], [NAN])  # untouched by the failed calls


def test_tr_on_a_bar_pushed_after_a_failed_call_has_no_previous_step():
    series = Ohlcv.from_bars([])
    ctx = Ctx(series)
    tr = Incr_fn_tr_e0754a(ctx)
    with pytest.raises(RuntimeError, match="^no bar at the context's bar index 0$"):
        tr.next()
    series.push(OhlcvBar(None, None, 2.0, 4.0, 1.0, 1.5, 20.0))
    assert_same_values([tr.next(False)], [NAN])


@pytest.mark.parametrize("cls", [Incr_fn_accdist_b8021f, Incr_fn_balance_of_power_e9f982])
def test_classes_without_arguments_refuse_any(cls):
    ctx = context(ROWS)
    obj = cls(ctx)
    for call in (lambda: obj.next(1), lambda: obj.next(x=1), lambda: obj.collect(1), lambda: obj.collect(x=1)):
        with pytest.raises(TypeError):
            call()
    assert not ctx.is_initialized
    assert cls.next.__text_signature__ == "($self)" and cls.collect.__text_signature__ == "($self)"
    assert len(obj.collect()) == 3


@pytest.mark.parametrize(
    "cls, signature",
    [(Incr_fn_tr_e0754a, "($self, _14971_handle_na=None)"), (Incr_fn_atr_e95e1c, "($self, _14973_length=None)")],
)
def test_signatures(cls, signature):
    assert cls.next.__text_signature__ == signature and cls.collect.__text_signature__ == signature


# ---- Streaming equals collect ------------------------------------------------

PRICE = st.one_of(st.floats(-1e6, 1e6), st.sampled_from([NAN, INF, -INF, 0.0, 1.0]))
ROW = st.tuples(PRICE, PRICE, PRICE, PRICE, PRICE)
LENGTH = st.one_of(
    st.none(), st.integers(-3, 20), st.sampled_from([10**15, -(10**15), 2**63 - 1, -(2**63)])
)
ARGUMENTS = {
    Incr_fn_accdist_b8021f: st.just(()),
    Incr_fn_balance_of_power_e9f982: st.just(()),
    Incr_fn_tr_e0754a: st.one_of(st.just(()), st.tuples(st.sampled_from([None, True, False]))),
    Incr_fn_atr_e95e1c: st.one_of(st.just(()), st.tuples(LENGTH)),
}


@pytest.mark.parametrize("cls", list(ARGUMENTS), ids=lambda cls: cls.__name__)
@settings(max_examples=150, deadline=None)
@given(data=st.data())
def test_next_bar_by_bar_gives_what_collect_gives(cls, data):
    rows = data.draw(st.lists(ROW, max_size=30), label="rows")
    args = data.draw(ARGUMENTS[cls], label="args")
    split = data.draw(st.integers(0, len(rows)), label="bars stepped with next before collect")

    streamed, mixed = next_and_collect(lambda: context(rows), cls, None, split, scalars=args)
    assert_same_values(mixed, streamed)


# ---- Peer libraries ----------------------------------------------------------

WALK = random_walk(500)


def test_accdist_agrees_with_talib_and_talipp():
    _, high, low, close, volume = columns(WALK)
    ours = collected(Incr_fn_accdist_b8021f, WALK)
    numpy.testing.assert_allclose(ours, talib.AD(high, low, close, volume), rtol=1e-12, atol=1e-9)
    numpy.testing.assert_allclose(ours, list(AccuDist(input_values=talipp_bars(WALK))), rtol=1e-12, atol=1e-9)


def test_balance_of_power_agrees_with_talib_and_talipp():
    open_, high, low, close, _ = columns(WALK)
    ours = collected(Incr_fn_balance_of_power_e9f982, WALK)
    numpy.testing.assert_allclose(ours, talib.BOP(open_, high, low, close), rtol=1e-12)
    numpy.testing.assert_allclose(ours, list(BOP(input_values=talipp_bars(WALK))), rtol=1e-12)


def test_tr_without_na_handling_agrees_with_talib_on_every_bar():
    _, high, low, close, _ = columns(WALK)
    ours = collected(Incr_fn_tr_e0754a, WALK, False)
    numpy.testing.assert_allclose(ours, talib.TRANGE(high, low, close), rtol=1e-12, equal_nan=True)


def test_tr_first_value_differs_from_talib_by_definition():
    # With na handling on (the default) the first bar has no previous close and
    # gives high - low where TA-Lib gives no value.
    _, high, low, close, _ = columns(WALK)
    ours = collected(Incr_fn_tr_e0754a, WALK)
    assert math.isnan(talib.TRANGE(high, low, close)[0]) and ours[0] == high[0] - low[0]


@pytest.mark.parametrize("length", [1, 5, 14])
def test_atr_agrees_with_talipp_from_its_first_value(length):
    ours = collected(Incr_fn_atr_e95e1c, WALK, length)
    theirs = list(ATR(length, input_values=talipp_bars(WALK)))
    assert all(math.isnan(value) for value in ours[: length - 1])
    assert all(value is None for value in theirs[: length - 1])
    numpy.testing.assert_allclose(ours[length - 1 :], theirs[length - 1 :], rtol=1e-11)


@pytest.mark.parametrize("length", [5, 14])
def test_atr_seed_differs_from_talib_by_definition(length):
    # TA-Lib averages the true ranges of bars 1 to L for its first value, on bar L;
    # here the first bar's high - low is part of the seed and the first value comes
    # on bar L - 1. Wilder's smoothing forgets the seed, so the two then converge.
    _, high, low, close, _ = columns(WALK)
    ours = collected(Incr_fn_atr_e95e1c, WALK, length)
    theirs = talib.ATR(high, low, close, timeperiod=length)
    assert not math.isnan(ours[length - 1]) and math.isnan(theirs[length - 1])
    assert abs(ours[length] - theirs[length]) > 1e-12
    numpy.testing.assert_allclose(ours[-100:], theirs[-100:], rtol=1e-9)
