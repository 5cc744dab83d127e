"""Indicators of the bar's own prices and volume: Chaikin money flow, choppiness
index, relative vigor index, ultimate oscillator, volume oscillator,
advance/decline ratio, detrended price oscillator, bull/bear power, ease of
movement and Elder's force index."""

import math

import numpy
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from numpy.lib.stride_tricks import sliding_window_view
from talipp.indicators import CHOP, DPO, EMV, UO, ForceIndex
from talipp.ohlcv import OHLCV

import _lib
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from bar_rows import context, random_walk
from numeric_checks import assert_same_floats, next_and_collect

ChaikinMoneyFlow = _lib.Incr_fn_chaikin_money_flow_9acdd9
ChoppinessIndex = _lib.Incr_fn_choppiness_index_8653e7
RelativeVigorIndex = _lib.Incr_fn_relative_vigor_index_1a0574
UltimateOscillator = _lib.Incr_fn_ultimate_oscillator_670045
VolumeOscillator = _lib.Incr_fn_volume_oscillator_9cdd9c
AdvanceDeclineRatio = _lib.Incr_fn_advance_decline_ratio_ae185f
DetrendedPriceOscillator = _lib.Incr_fn_detrended_price_oscillator_8b4688
BullBearPower = _lib.Incr_fn_bull_bear_power_f74be9
EaseOfMovement = _lib.Incr_fn_ease_of_movement_a2767b
ElderForceIndex = _lib.Incr_fn_elder_force_index_0c527a

NAN = math.nan
INF = math.inf
HUGE = 10**15

# Class, parameter names and the values used when an argument is not given.
CLASSES = [
    (ChaikinMoneyFlow, ("_15024_length",), (20,)),
    (ChoppinessIndex, ("_15040_length",), (14,)),
    (RelativeVigorIndex, ("_15079_length",), (14,)),
    (UltimateOscillator, ("_15101_fast_length", "_15102_medium_length", "_15103_slow_length"), (7, 14, 28)),
    (VolumeOscillator, ("_15113_short_length", "_15114_long_length"), (5, 10)),
    (AdvanceDeclineRatio, ("_15132_length",), (9,)),
    (DetrendedPriceOscillator, ("_15138_length", "_15139_centered"), (21, False)),
    (BullBearPower, ("_15144_length",), (13,)),
    (EaseOfMovement, ("_15207_length", "_15208_divisor"), (14, 10000)),
    (ElderForceIndex, ("_15210_length",), (13,)),
]
ALL = [cls for cls, _, _ in CLASSES]


def class_id(value):
    """Test ids: a class by its name, other parameters by pytest's own ids."""
    return value.__name__ if isinstance(value, type) else None


def collected(cls, rows, *args, **kwargs):
    return cls(context(rows)).collect(*args, **kwargs)


def stepped(cls, rows, *args, **kwargs):
    """One `next` per bar of a fresh context, each after `Ctx.next()`."""
    ctx = context(rows)
    obj = cls(ctx)
    values = []
    while ctx.next() is not None:
        values.append(obj.next(*args, **kwargs))
    return values


# (open, high, low, close, volume): a rising bar, a falling one, a bar without
# range, and a bar that gaps up above the previous close.
ROWS = [(1.0, 4.0, 0.0, 3.0, 10.0), (3.0, 4.0, 2.0, 2.0, 20.0), (2.0, 2.0, 2.0, 2.0, 30.0), (5.0, 6.0, 5.0, 5.5, 10.0)]
# Bodies (close - open) 1 to 5, every range (high - low) 6.
VIGOR_ROWS = [(0.0, 6.0, 0.0, float(body), 1.0) for body in range(1, 6)]
# Closes doubling from 1, every price of a bar equal.
DOUBLING_ROWS = [(close, close, close, close, 1.0) for close in (1.0, 2.0, 4.0, 8.0, 16.0)]


def ema2(previous, value):
    """One exponential step of length 2, in the library's order of operations."""
    return (1.0 - 2.0 / 3.0) * previous + (2.0 / 3.0) * value


LONG_VOLUME_AVERAGE = [NAN, 15.0, ema2(15.0, 30.0), ema2(ema2(15.0, 30.0), 10.0)]
CLOSE_AVERAGE = [NAN, 2.5, ema2(2.5, 2.0), ema2(ema2(2.5, 2.0), 5.5)]


# ---- Hand-computed values ----------------------------------------------------


@pytest.mark.parametrize(
    "cls, args, rows, expected",
    [
        # Money flow ((c + c - l - h) / (h - l)) * v: 5, -20, 0 (no range; its volume 30 still
        # counts), 0 (c + c - l - h = 0); length 2: -15 / 30, -20 / 50, 0 / 40.
        (ChaikinMoneyFlow, (2,), ROWS, [NAN, -0.5, -0.4, 0.0]),
        (ChaikinMoneyFlow, (1,), ROWS, [0.5, -1.0, 0.0, 0.0]),
        # A window without volume is 0 / 0.
        (ChaikinMoneyFlow, (1,), [(1.0, 2.0, 1.0, 2.0, 0.0)], [NAN]),
        # True ranges 4 (high - low), 2, 0, 4 (the gap from close 2 to high 6); length 2: the
        # sums 6, 2, 4 over highest high - lowest low 4, 2, 4.
        (ChoppinessIndex, (2,), ROWS, [NAN, 100.0 * math.log10(6.0 / 4.0) / math.log10(2.0), 0.0, 0.0]),
        # Length 1 divides by log10(1) = 0: 0 / 0 where the true range is the bar's range,
        # infinite across the gap.
        (ChoppinessIndex, (1,), ROWS, [NAN, NAN, NAN, INF]),
        # After a bar without a high (true range NaN, counted as 0 in the sum, not yet two
        # ranges seen) the third bar's true range is its own high - low, 2: no stale range
        # from the first bar comes back. Highest high 5 (NaN skipped), lowest low 2.
        (
            ChoppinessIndex,
            (2,),
            [(1.0, 4.0, 0.0, 3.0, 1.0), (3.0, NAN, 2.0, 2.0, 1.0), (2.0, 5.0, 3.0, 4.0, 1.0)],
            [NAN, NAN, 100.0 * math.log10(2.0 / 3.0) / math.log10(2.0)],
        ),
        # The symmetric weighting of the bodies 1, 2, 3, 4, 5 gives 2.5 and 3.5 from the fourth
        # bar; the ranges stay 6.
        (RelativeVigorIndex, (2,), VIGOR_ROWS, [NAN, NAN, NAN, NAN, 6.0 / 12.0]),
        (RelativeVigorIndex, (1,), VIGOR_ROWS, [NAN, NAN, NAN, 2.5 / 6.0, 3.5 / 6.0]),
        # Buying pressure close - min(low, close[1]) over the range max(high, close[1]) -
        # min(low, close[1]): NaN, 0 / 2, 0 / 0, 3.5 / 4 (the gap counts from close[1] = 2).
        (UltimateOscillator, (1, 1, 1), ROWS, [NAN, 0.0, NAN, ((4 * 0.875 + 2 * 0.875) + 0.875) * 100 / 7]),
        # Lengths 1, 2, 3 on the fourth bar: 3.5 / 4, (3.5 + 0) / (4 + 0), (0 + 0 + 3.5) / (2 + 0 + 4).
        (UltimateOscillator, (1, 2, 3), ROWS, [NAN, NAN, NAN, ((4 * 0.875 + 2 * 0.875) + 3.5 / 6.0) * 100 / 7]),
        # The short average of length 1 is the volume itself; the long one of length 2 starts at
        # (10 + 20) / 2.
        (
            VolumeOscillator,
            (1, 2),
            ROWS,
            [100.0 * ((v - average) / average) for v, average in zip([10.0, 20.0, 30.0, 10.0], LONG_VOLUME_AVERAGE)],
        ),
        # close - open: 2, -1, 0 (unchanged counts as an advance), 0.5; a window without a
        # decline gives its count of advances.
        (AdvanceDeclineRatio, (2,), ROWS, [NAN, 1.0, 1.0, 2.0]),
        (AdvanceDeclineRatio, (1,), ROWS, [1.0, 0.0, 1.0, 1.0]),
        # A NaN close is neither an advance nor a decline.
        (AdvanceDeclineRatio, (2,), [(1.0, 2.0, 0.0, 2.0, 1.0), (1.0, 2.0, 0.0, NAN, 1.0)], [NAN, 1.0]),
        # Length 2 shifts by 2 / 2 + 1 = 2: close - sma[2] with the averages 1.5, 3, 6, 12 ...
        (DetrendedPriceOscillator, (2,), DOUBLING_ROWS, [NAN, NAN, NAN, 8.0 - 1.5, 16.0 - 3.0]),
        # ... and, centered, close[2] - sma.
        (DetrendedPriceOscillator, (2, True), DOUBLING_ROWS, [NAN, NAN, 1.0 - 3.0, 2.0 - 6.0, 4.0 - 12.0]),
        (DetrendedPriceOscillator, (2, False), DOUBLING_ROWS, [NAN, NAN, NAN, 8.0 - 1.5, 16.0 - 3.0]),
        # Length 3 shifts by trunc(2.5) = 2 as well; length 1 by trunc(1.5) = 1: close - close[1].
        (DetrendedPriceOscillator, (3,), DOUBLING_ROWS, [NAN, NAN, NAN, NAN, 16.0 - 7.0 / 3.0]),
        (DetrendedPriceOscillator, (1,), DOUBLING_ROWS, [NAN, 1.0, 2.0, 4.0, 8.0]),
        (DetrendedPriceOscillator, (1, True), DOUBLING_ROWS, [NAN, -1.0, -2.0, -4.0, -8.0]),
        # Length 0: the average is 0 / 0. Length -1: no shift (trunc(0.5) = 0), and the window
        # sum never drops a value, so the average is the running sum over -1.
        (DetrendedPriceOscillator, (0,), DOUBLING_ROWS, [NAN] * 5),
        (DetrendedPriceOscillator, (-1,), DOUBLING_ROWS, [2.0, 5.0, 11.0, 23.0, 47.0]),
        (DetrendedPriceOscillator, (-1, True), DOUBLING_ROWS, [2.0, 5.0, 11.0, 23.0, 47.0]),
        # (high - ema) - (low - ema), with the exponential average of length 2 of the closes.
        (
            BullBearPower,
            (2,),
            ROWS,
            [(high - e) - (low - e) for (_, high, low, _, _), e in zip(ROWS, CLOSE_AVERAGE)],
        ),
        # ((divisor * (hl2 - hl2[1])) * (high - low)) / volume with hl2 2, 3, 2, 5.5: NaN,
        # (1 * 2) / 20, (-1 * 0) / 30, (3.5 * 1) / 10.
        (EaseOfMovement, (1, 1), ROWS, [NAN, 0.1, 0.0, 0.35]),
        (EaseOfMovement, (1,), ROWS, [NAN, 1000.0, 0.0, 3500.0]),
        (EaseOfMovement, (2, 1), ROWS, [NAN, NAN, 0.05, 0.175]),
        # A bar without volume: an infinite movement, or 0 / 0 when it has no range either.
        (EaseOfMovement, (1, 1), [(1.0, 2.0, 1.0, 1.0, 1.0), (1.0, 3.0, 2.0, 2.0, 0.0)], [NAN, INF]),
        (EaseOfMovement, (1, 1), [(1.0, 2.0, 1.0, 1.0, 1.0), (2.0, 2.0, 2.0, 2.0, 0.0)], [NAN, NAN]),
        # Force (close - close[1]) * volume: NaN, -20, 0, 35. Length 1 follows it; length 2 seeds
        # with (-20 + 0) / 2 on the third bar.
        (ElderForceIndex, (1,), ROWS, [NAN, -20.0, 0.0, 35.0]),
        (ElderForceIndex, (2,), ROWS, [NAN, NAN, -10.0, ema2(-10.0, 35.0)]),
    ],
    ids=class_id,
)
def test_hand_computed_values(cls, args, rows, expected):
    assert_same_floats(collected(cls, rows, *args), expected)
    assert_same_floats(stepped(cls, rows, *args), expected)


@pytest.mark.parametrize(
    "cls, first_value",
    [
        (ChaikinMoneyFlow, 19),  # 20 volumes
        (ChoppinessIndex, 13),  # 14 true ranges, the first bar's high - low among them
        (RelativeVigorIndex, 16),  # 3 bars before the first symmetric average, then 14 of them
        (UltimateOscillator, 28),  # no pressure on the first bar, then 28
        (VolumeOscillator, 9),  # 10 volumes
        (AdvanceDeclineRatio, 8),
        (DetrendedPriceOscillator, 31),  # the 21-bar average, shifted by 11
        (BullBearPower, 12),
        (EaseOfMovement, 14),  # no movement on the first bar, then 14
        (ElderForceIndex, 13),  # no force on the first bar, then 13
    ],
    ids=class_id,
)
def test_default_warm_up(cls, first_value):
    values = collected(cls, random_walk(60))
    assert all(math.isnan(value) for value in values[:first_value])
    assert not any(math.isnan(value) for value in values[first_value:])


def test_advance_decline_ratio_without_a_decline_is_the_count_of_advances():
    rows = [(1.0, 2.0, 0.5, 1.0 + 0.1 * (i % 3), 1.0) for i in range(12)]
    assert_same_floats(collected(AdvanceDeclineRatio, rows), [NAN] * 8 + [9.0] * 4)


def test_bull_bear_power_is_the_bar_range_once_its_average_is_defined():
    rows = random_walk(80)
    values = collected(BullBearPower, rows)
    ranges = [high - low for _, high, low, _, _ in rows]
    numpy.testing.assert_allclose(values[12:], ranges[12:], rtol=1e-12)


def test_two_calls_on_one_bar_count_as_two_steps():
    # The second call's close[1] is the same bar's close: a force of 0.
    ctx = context(ROWS)
    obj = ElderForceIndex(ctx)
    ctx.next()
    assert_same_floats([obj.next(1), obj.next(1)], [NAN, 0.0])


# ---- Arguments ---------------------------------------------------------------


def variants_of_defaults(names, defaults):
    """Every way to ask for the defaults: omitted, None, the values themselves."""
    return [
        ((), {}),
        ((None,) * len(names), {}),
        (defaults, {}),
        ((), dict(zip(names, defaults))),
        ((), dict.fromkeys(names)),
    ]


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=class_id)
def test_omitted_none_and_the_default_values_agree(cls, names, defaults):
    rows = random_walk(80)
    expected = collected(cls, rows, *defaults)
    for args, kwargs in variants_of_defaults(names, defaults):
        assert_same_floats(collected(cls, rows, *args, **kwargs), expected)
        assert_same_floats(stepped(cls, rows, *args, **kwargs), expected)


@pytest.mark.parametrize(
    "kwargs, lengths",
    [
        ({"_15103_slow_length": 50}, (7, 14, 50)),
        ({"_15101_fast_length": 3}, (3, 14, 28)),
        ({"_15102_medium_length": 5, "_15103_slow_length": None}, (7, 5, 28)),
    ],
)
def test_ultimate_oscillator_lengths_default_one_by_one(kwargs, lengths):
    rows = random_walk(80)
    assert_same_floats(stepped(UltimateOscillator, rows, **kwargs), collected(UltimateOscillator, rows, *lengths))


def test_ease_of_movement_divisor_scales_the_result():
    rows = random_walk(40)
    ones = collected(EaseOfMovement, rows, 14, 1)
    numpy.testing.assert_allclose(collected(EaseOfMovement, rows), numpy.array(ones) * 10000.0, rtol=1e-12)


@pytest.mark.parametrize(
    "cls, args, name",
    [
        (DetrendedPriceOscillator, (21, 1), "_15139_centered"),
        (DetrendedPriceOscillator, (21, [True]), "_15139_centered"),  # one flag for every bar
        (EaseOfMovement, (14, 10000.0), "_15208_divisor"),
        (EaseOfMovement, (14, [10000]), "_15208_divisor"),
        (ChaikinMoneyFlow, (20.0,), "_15024_length"),
        (UltimateOscillator, (7, 14, "28"), "_15103_slow_length"),
    ],
)
def test_arguments_of_the_wrong_kind_are_refused_and_change_nothing(cls, args, name):
    ctx = context(ROWS)
    obj = cls(ctx)
    for method in (obj.next, obj.collect):
        with pytest.raises(TypeError, match=f"^argument '{name}': "):
            method(*args)
    assert not ctx.is_initialized
    assert_same_floats(obj.collect(), collected(cls, ROWS))


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=class_id)
def test_signatures(cls, names, defaults):
    signature = "($self, " + ", ".join(f"{name}=None" for name in names) + ")"
    assert cls.next.__text_signature__ == signature and cls.collect.__text_signature__ == signature
    assert cls.__text_signature__ == "(ctx)"


@pytest.mark.parametrize("length", [HUGE, 2**63 - 1])
@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=class_id)
def test_huge_lengths_never_warm_up(cls, names, defaults, length):
    # Each length in turn: one window that never fills makes the result NaN.
    rows = random_walk(30)
    for position, name in enumerate(names):
        if "length" not in name:
            continue
        args = defaults[:position] + (length,) + defaults[position + 1 :]
        assert_same_floats(collected(cls, rows, *args), [NAN] * 30)


@pytest.mark.parametrize("cls", ALL, ids=class_id)
def test_a_missing_bar_leaves_the_object_as_it_was(cls):
    bars = Ohlcv.from_bars([])
    ctx = Ctx(bars)
    obj = cls(ctx)
    with pytest.raises(RuntimeError, match="^no bar at the context's bar index 0$"):
        obj.next()
    for row in random_walk(40):
        bars.push(OhlcvBar(None, None, *row))
    assert_same_floats(obj.collect(), collected(cls, random_walk(40)))


# ---- Streaming equals collect ------------------------------------------------

PRICE = st.one_of(st.floats(-1e6, 1e6), st.sampled_from([NAN, INF, -INF, 0.0, 1.0]))
ROW = st.tuples(PRICE, PRICE, PRICE, PRICE, PRICE)
LENGTH = st.one_of(st.none(), st.integers(-3, 20), st.sampled_from([HUGE, -HUGE, 2**63 - 1, -(2**63)]))
ONE_LENGTH = st.one_of(st.just(()), st.tuples(LENGTH))
ARGUMENTS = {
    ChaikinMoneyFlow: ONE_LENGTH,
    ChoppinessIndex: ONE_LENGTH,
    RelativeVigorIndex: ONE_LENGTH,
    UltimateOscillator: st.one_of(st.just(()), st.tuples(LENGTH, LENGTH, LENGTH)),
    VolumeOscillator: st.one_of(st.just(()), st.tuples(LENGTH, LENGTH)),
    AdvanceDeclineRatio: ONE_LENGTH,
    DetrendedPriceOscillator: st.one_of(st.just(()), st.tuples(LENGTH, st.sampled_from([None, True, False]))),
    BullBearPower: ONE_LENGTH,
    EaseOfMovement: st.one_of(
        st.just(()),
        st.tuples(LENGTH, st.one_of(st.none(), st.integers(-(10**6), 10**6), st.sampled_from([2**63 - 1, -(2**63)]))),
    ),
    ElderForceIndex: ONE_LENGTH,
}


@pytest.mark.parametrize("cls", ALL, ids=class_id)
@settings(max_examples=150, deadline=None)
@given(data=st.data())
def test_next_bar_by_bar_gives_what_collect_gives(cls, data):
    rows = data.draw(st.lists(ROW, max_size=40), label="rows")
    args = data.draw(ARGUMENTS[cls], label="args")
    split = data.draw(st.integers(0, len(rows)), label="bars stepped with next before collect")

    streamed, mixed = next_and_collect(lambda: context(rows), cls, None, split, scalars=args)
    assert_same_floats(mixed, streamed)
    assert_same_floats(collected(cls, rows, *args), streamed)


# ---- Peer libraries ----------------------------------------------------------

WALK = random_walk(500)
OPEN, HIGH, LOW, CLOSE, VOLUME = (numpy.array(column) for column in zip(*WALK))
TALIPP_BARS = [OHLCV(o, h, l, c, v) for o, h, l, c, v in WALK]


def talipp_values(indicator):
    return numpy.array([NAN if value is None else value for value in indicator], dtype=float)


def assert_close_with_the_same_warm_up(ours, theirs, rtol=1e-9):
    ours = numpy.array(ours, dtype=float)
    assert (numpy.isnan(ours) == numpy.isnan(theirs)).all()
    numpy.testing.assert_allclose(ours, theirs, rtol=rtol, equal_nan=True)


@pytest.mark.parametrize("length", [5, 20])
def test_chaikin_money_flow_agrees_with_talib(length):
    ours = collected(ChaikinMoneyFlow, WALK, length)
    assert_close_with_the_same_warm_up(ours, talib.CMF(HIGH, LOW, CLOSE, VOLUME, timeperiod=length))


@pytest.mark.parametrize("lengths", [(7, 14, 28), (3, 9, 20)])
def test_ultimate_oscillator_agrees_with_talib_and_talipp(lengths):
    ours = collected(UltimateOscillator, WALK, *lengths)
    assert_close_with_the_same_warm_up(ours, talib.ULTOSC(HIGH, LOW, CLOSE, *lengths))
    assert_close_with_the_same_warm_up(ours, talipp_values(UO(*lengths, input_values=TALIPP_BARS)))


@pytest.mark.parametrize("length", [5, 14])
def test_choppiness_index_agrees_with_talipp(length):
    ours = collected(ChoppinessIndex, WALK, length)
    assert_close_with_the_same_warm_up(ours, talipp_values(CHOP(length, input_values=TALIPP_BARS)))


@pytest.mark.parametrize("length", [10, 21])
def test_centered_detrended_price_oscillator_agrees_with_talib_and_talipp(length):
    ours = collected(DetrendedPriceOscillator, WALK, length, True)
    assert_close_with_the_same_warm_up(ours, talib.DPO(CLOSE, timeperiod=length))
    assert_close_with_the_same_warm_up(ours, talipp_values(DPO(length, input_values=list(CLOSE))))


def test_default_detrended_price_oscillator_differs_from_talib_by_definition():
    # TA-Lib's DPO is close[k] - sma (the centered form here); the default form shifts
    # the average instead: close - sma[k], k = 21 / 2 + 1 = 11.
    ours = numpy.array(collected(DetrendedPriceOscillator, WALK))
    average = talib.SMA(CLOSE, timeperiod=21)
    shifted = numpy.concatenate([numpy.full(11, NAN), average[:-11]])
    assert_close_with_the_same_warm_up(ours, CLOSE - shifted)
    assert numpy.nanmax(numpy.abs(ours - talib.DPO(CLOSE, timeperiod=21))) > 1.0


@pytest.mark.parametrize("length, divisor", [(14, 10000), (5, 1)])
def test_ease_of_movement_agrees_with_talipp(length, divisor):
    ours = collected(EaseOfMovement, WALK, length, divisor)
    assert_close_with_the_same_warm_up(ours, talipp_values(EMV(length, divisor, input_values=TALIPP_BARS)))


@pytest.mark.parametrize("length", [2, 13])
def test_elder_force_index_agrees_with_talipp(length):
    ours = collected(ElderForceIndex, WALK, length)
    assert_close_with_the_same_warm_up(ours, talipp_values(ForceIndex(length, input_values=TALIPP_BARS)))


@pytest.mark.parametrize("lengths", [(5, 10), (12, 26)])
def test_volume_oscillator_agrees_with_talib_averages(lengths):
    short_average = talib.EMA(VOLUME, timeperiod=lengths[0])
    long_average = talib.EMA(VOLUME, timeperiod=lengths[1])
    ours = collected(VolumeOscillator, WALK, *lengths)
    assert_close_with_the_same_warm_up(ours, 100.0 * ((short_average - long_average) / long_average))


@pytest.mark.parametrize("length", [2, 13])
def test_bull_bear_power_agrees_with_talib_average(length):
    average = talib.EMA(CLOSE, timeperiod=length)
    ours = collected(BullBearPower, WALK, length)
    assert_close_with_the_same_warm_up(ours, (HIGH - average) - (LOW - average))


@pytest.mark.parametrize("length", [4, 14])
def test_relative_vigor_index_agrees_with_a_numpy_recipe(length):
    def smoothed_window_sums(values):
        symmetric = sliding_window_view(values, 4) @ numpy.array([1.0, 2.0, 2.0, 1.0]) / 6.0
        return sliding_window_view(symmetric, length).sum(axis=1)

    theirs = smoothed_window_sums(CLOSE - OPEN) / smoothed_window_sums(HIGH - LOW)
    theirs = numpy.concatenate([numpy.full(len(WALK) - len(theirs), NAN), theirs])
    assert_close_with_the_same_warm_up(collected(RelativeVigorIndex, WALK, length), theirs)


@pytest.mark.parametrize("length", [1, 9, 30])
def test_advance_decline_ratio_agrees_with_a_numpy_recipe(length):
    gains = CLOSE - OPEN
    advances = sliding_window_view((gains >= 0).astype(float), length).sum(axis=1)
    declines = sliding_window_view((gains < 0).astype(float), length).sum(axis=1)
    with numpy.errstate(divide="ignore", invalid="ignore"):
        theirs = numpy.where(declines == 0, advances, advances / declines)
    theirs = numpy.concatenate([numpy.full(length - 1, NAN), theirs])
    assert_same_floats(collected(AdvanceDeclineRatio, WALK, length), list(theirs))
