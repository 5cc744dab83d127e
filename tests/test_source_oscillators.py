"""Oscillators over a source value: MACD, the percentage and absolute price
oscillators, the awesome oscillator, Williams %R, the relative volatility index,
the money flow index, TRIX and the true strength index."""

import itertools
import math

import numpy
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import AO, MACD, TSI, Williams
from talipp.ohlcv import OHLCV

import _lib
from bar_rows import context, random_walk
from numeric_checks import assert_same_values, bits, next_and_collect, same_bits

Macd = _lib.Incr_fn_macd_82b264
PriceOscillator = _lib.Incr_fn_price_oscillator_889d9d
AbsolutePriceOscillator = _lib.Incr_fn_absolute_price_oscillator_8a6f71
AwesomeOscillator = _lib.Incr_fn_awesome_oscillator_e35ef2
WilliamsPctR = _lib.Incr_fn_williams_pct_r_983092
RelativeVolatilityIndex = _lib.Incr_fn_relative_volatility_index_700699
MoneyFlowIndex = _lib.Incr_fn_money_flow_index_0ad6c4
Trix = _lib.Incr_fn_trix_a577af
TrueStrengthIndex = _lib.Incr_fn_true_strength_index_100b5f
Sma = _lib.Incr_fn_sma_efc602
Ema = _lib.Incr_fn_ema_2a53d4

NAN = math.nan
INF = math.inf
HUGE = 10**15

# Class, parameter names in order, and the values used for omitted lengths.
CLASSES = [
    (Macd, ("_15067_src", "_15068_short_length", "_15069_long_length"), (12, 26)),
    (PriceOscillator, ("_15072_src", "_15073_short_length", "_15074_long_length"), (12, 26)),
    (AbsolutePriceOscillator, ("_15150_src", "_15151_fast_length", "_15152_slow_length"), (12, 26)),
    (AwesomeOscillator, ("_14991_src", "_14992_slow_length", "_14993_fast_length"), (5, 34)),
    (WilliamsPctR, ("_15126_src", "_15127_length"), (14,)),
    (RelativeVolatilityIndex, ("_15081_src", "_15082_length"), (14,)),
    (MoneyFlowIndex, ("_15204_src", "_15205_length"), (14,)),
    (Trix, ("_15176_src", "_15177_length"), (18,)),
    (TrueStrengthIndex, ("_15179_src", "_15180_long_length", "_15181_short_length"), (25, 13)),
]
ids = lambda value: getattr(value, "__name__", "")  # noqa: E731


def plain_rows(count):
    return [(1.0, 2.0, 0.5, 1.5, 10.0)] * count


def stepped(cls, sources, *args, rows=None):
    """One `next` per bar of a fresh context, each after `Ctx.next()`."""
    ctx = context(rows if rows is not None else plain_rows(len(sources)))
    indicator = cls(ctx)
    results = []
    for source in sources:
        ctx.next()
        results.append(indicator.next(source, *args))
    return results


def collected(cls, sources, *args, rows=None):
    return cls(context(rows if rows is not None else plain_rows(len(sources)))).collect(sources, *args)


# ---- Hand-computed values -----------------------------------------------------

# Exponential averages over 1, 2, 3, 4, 5 (seeded by the simple average):
# length 2 (alpha 2/3) starts at 1.5 on step 2, length 3 (alpha 1/2) at 2 on step 3.
A2 = 2.0 / 3.0
E2_3 = (1.0 - A2) * 1.5 + A2 * 3.0
E2_4 = (1.0 - A2) * E2_3 + A2 * 4.0
E2_5 = (1.0 - A2) * E2_4 + A2 * 5.0
E3_4 = 0.5 * 2.0 + 0.5 * 4.0
E3_5 = 0.5 * E3_4 + 0.5 * 5.0
RISING = [1.0, 2.0, 3.0, 4.0, 5.0]
MACD_2_3 = [NAN, NAN, E2_3 - 2.0, E2_4 - E3_4, E2_5 - E3_5]

# The relative volatility index with length 2 over 1, 3, 2, 2, 5: standard deviations
# NaN, 1, 0.5, 0, 1.5; changes NaN, 2, -1, 0, 3. Up inputs (0 unless rising) NaN, 1, 0,
# 0, 1.5; down inputs (0 when rising) NaN, 0, 0.5, 0, 0, a NaN change taking the
# deviation on both sides. Both averages start on step 3 from the simple average of
# the last two inputs: 0.5 and 0.25.
RVI_UP_4 = (1.0 - A2) * 0.5 + A2 * 0.0
RVI_DOWN_4 = (1.0 - A2) * 0.25 + A2 * 0.0
RVI_UP_5 = (1.0 - A2) * RVI_UP_4 + A2 * 1.5
RVI_DOWN_5 = (1.0 - A2) * RVI_DOWN_4 + A2 * 0.0
RVI_2 = [
    NAN,
    NAN,
    100.0 * (0.5 / (0.25 + 0.5)),
    100.0 * (RVI_UP_4 / (RVI_DOWN_4 + RVI_UP_4)),
    100.0 * (RVI_UP_5 / (RVI_DOWN_5 + RVI_UP_5)),
]

# The relative volatility index with length 3 over 4, 1, 4, 4, 7, 7: every full window
# (4 1 4, 1 4 4, 4 4 7, 4 7 7) has an exact mean and the deviations 1, 1, -2, so the
# standard deviation is sqrt(6 / 3) = sqrt(2) from step 3 on. An unchanged source (steps
# 4 and 6) is not rising: up input 0, down input the deviation, though it is not 0.
# Up inputs NaN, 0, r, 0, r, 0 and down inputs NaN, NaN, 0, r, 0, r (r = sqrt(2)); each
# average starts from the simple average of its first three numbers, r / 3: up on step 4,
# down on step 5; alpha is 1/2.
ROOT2 = math.sqrt(2.0)
RVI_UP_5 = 0.5 * (ROOT2 / 3.0) + 0.5 * ROOT2
RVI_UP_6 = 0.5 * RVI_UP_5 + 0.5 * 0.0
RVI_DOWN_6 = 0.5 * (ROOT2 / 3.0) + 0.5 * ROOT2
RVI_3_UNCHANGED = [
    NAN,
    NAN,
    NAN,
    NAN,
    100.0 * (RVI_UP_5 / (ROOT2 / 3.0 + RVI_UP_5)),
    100.0 * (RVI_UP_6 / (RVI_DOWN_6 + RVI_UP_6)),
]

# Bars for Williams %R: highs 10, 12, 11 and lows 8, 9, 7.
WILLIAMS_ROWS = [(9.0, 10.0, 8.0, 9.0, 1.0), (9.0, 12.0, 9.0, 11.0, 1.0), (11.0, 11.0, 7.0, 7.0, 1.0)]
FLAT_ROWS = [(5.0, 5.0, 5.0, 5.0, 1.0)] * 2


def volume_rows(*volumes):
    return [(1.0, 2.0, 0.5, 1.5, volume) for volume in volumes]


def close_rows(*closes):
    return [(close, close, close, close, 1.0) for close in closes]


@pytest.mark.parametrize(
    "cls, args, sources, rows, expected",
    [
        # MACD: the first length drives the first average, so swapped lengths negate.
        (Macd, (2, 3), RISING, None, MACD_2_3),
        (Macd, (3, 2), RISING, None, [-v for v in MACD_2_3]),
        # The absolute price oscillator orders its lengths itself.
        (AbsolutePriceOscillator, (2, 3), RISING, None, MACD_2_3),
        (AbsolutePriceOscillator, (3, 2), RISING, None, MACD_2_3),
        # The percentage price oscillator: 100 * ((short - long) / long).
        (PriceOscillator, (2, 3), RISING, None,
         [NAN, NAN, 100.0 * ((E2_3 - 2.0) / 2.0), 100.0 * ((E2_4 - E3_4) / E3_4), 100.0 * ((E2_5 - E3_5) / E3_5)]),
        (PriceOscillator, (1, 1), [3.0, 0.0], None, [0.0, NAN]),  # a long average of 0: 0/0
        # Awesome, slow 1 and fast 2 over 1, 2, 4, 8: sma2 NaN, 1.5, 3, 6 minus the source
        # gives NaN, -0.5, -1, -2, and the result is its change.
        (AwesomeOscillator, (1, 2), [1.0, 2.0, 4.0, 8.0], None, [NAN, NAN, -0.5, -1.0]),
        (AwesomeOscillator, (2, 1), [1.0, 2.0, 4.0, 8.0], None, [NAN, NAN, 0.5, 1.0]),
        # Williams %R over 2 bars: -25 = 100 * (11 - 12) / (12 - 8); then the source at the
        # lowest low (7) gives -100 and at the highest high (12) gives 0.
        (WilliamsPctR, (2,), [9.0, 11.0, 7.0], WILLIAMS_ROWS, [NAN, -25.0, -100.0]),
        (WilliamsPctR, (2,), [9.0, 11.0, 12.0], WILLIAMS_ROWS, [NAN, -25.0, 0.0]),
        (WilliamsPctR, (1,), [9.0, 10.5, NAN], WILLIAMS_ROWS, [-50.0, -50.0, NAN]),
        # A window whose high equals its low divides by 0.
        (WilliamsPctR, (1,), [5.0, 6.0], FLAT_ROWS, [NAN, INF]),
        (RelativeVolatilityIndex, (2,), [1.0, 3.0, 2.0, 2.0, 5.0], None, RVI_2),
        (RelativeVolatilityIndex, (3,), [4.0, 1.0, 4.0, 4.0, 7.0, 7.0], None, RVI_3_UNCHANGED),
        # A constant source has no deviation: 0 / (0 + 0).
        (RelativeVolatilityIndex, (2,), [4.0] * 4, None, [NAN] * 4),
        # Money flow index over 2 with volume 10 and source 1, 2, 1, 1, 3: the first step
        # puts 10 * 1 into both flows; then positive 20, 0, 0, 30 and negative 0, 10, 0, 0.
        # Sums 30/10, 20/10, 0/10, 30/0: 75, 100 - 100/3, 0 and 100.
        (MoneyFlowIndex, (2,), [1.0, 2.0, 1.0, 1.0, 3.0], volume_rows(10.0, 10.0, 10.0, 10.0, 10.0),
         [NAN, 75.0, 100.0 - 100.0 / 3.0, 0.0, 100.0]),
        # The volume is the bar's: 10 * 1 in both flows, then 20 * 2 positive: 50 / 10.
        (MoneyFlowIndex, (2,), [1.0, 2.0], volume_rows(10.0, 20.0), [NAN, 100.0 - 100.0 / 6.0]),
        # No change in the window: both sums 0, so 0/0.
        (MoneyFlowIndex, (1,), [1.0, 1.0, 1.0], volume_rows(10.0, 10.0, 10.0), [50.0, NAN, NAN]),
        # TRIX with length 1: the averages are the log close itself.
        (Trix, (1,), [NAN, NAN], close_rows(2.0, 8.0), [NAN, 10000.0 * (math.log(8.0) - math.log(2.0))]),
        # A close of 0 has the logarithm -inf, a negative close NaN.
        (Trix, (1,), [NAN, NAN, NAN], close_rows(1.0, 0.0, -1.0), [NAN, -INF, NAN]),
        # True strength index with lengths 1 and 1: 100 * change / |change|.
        (TrueStrengthIndex, (1, 1), [1.0, 2.0, 4.0, 3.0, 3.0], None, [NAN, 100.0, 100.0, -100.0, NAN]),
    ],
)
def test_hand_computed_values(cls, args, sources, rows, expected):
    assert_same_values(stepped(cls, sources, *args, rows=rows), expected)
    assert_same_values(collected(cls, sources, *args, rows=rows), expected)


# ---- Defaults, call forms and warm-up --------------------------------------------

ROWS = random_walk(80)
CLOSES = [row[3] for row in ROWS]


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=ids)
def test_omitted_none_and_default_lengths_agree(cls, names, defaults):
    omitted = stepped(cls, CLOSES, rows=ROWS)
    assert_same_values(stepped(cls, CLOSES, *[None] * len(defaults), rows=ROWS), omitted)
    assert_same_values(stepped(cls, CLOSES, *defaults, rows=ROWS), omitted)
    assert_same_values(collected(cls, CLOSES, rows=ROWS), omitted)
    assert_same_values(collected(cls, CLOSES, *[None] * len(defaults), rows=ROWS), omitted)
    assert not all(math.isnan(value) for value in omitted)
    other = tuple(default - 1 for default in defaults)
    assert bits(stepped(cls, CLOSES, *other, rows=ROWS)) != bits(omitted)


@pytest.mark.parametrize(
    "cls, first_value_index",
    [
        (Macd, 25),  # the 26-step average
        (PriceOscillator, 25),
        (AbsolutePriceOscillator, 25),
        (AwesomeOscillator, 34),  # the 34-step average and its previous value
        (WilliamsPctR, 13),
        (MoneyFlowIndex, 13),
        (TrueStrengthIndex, 37),  # 25 changes from step 2, then 13 long averages
        (Trix, 52),  # three chained 18-step averages and a previous value
    ],
    ids=ids,
)
def test_first_value_with_the_defaults(cls, first_value_index):
    results = collected(cls, CLOSES, rows=ROWS)
    assert all(math.isnan(value) for value in results[:first_value_index])
    assert not any(math.isnan(value) for value in results[first_value_index:])


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=ids)
def test_signatures_and_argument_names(cls, names, defaults):
    expected = "($self, " + ", ".join(f"{n}={'...' if n.endswith('_src') else 'None'}" for n in names) + ")"
    assert cls.next.__text_signature__ == expected
    assert cls.collect.__text_signature__ == expected
    keywords = {names[0]: 4.0, **{name: 2 for name in names[1:]}}
    assert same_bits(cls(context(plain_rows(1))).next(**keywords), cls(context(plain_rows(1))).next(4.0, *[2] * len(defaults)))
    with pytest.raises(TypeError, match="unexpected keyword argument 'src'"):
        cls(context(plain_rows(1))).next(src=1.0)
    with pytest.raises(TypeError, match=f"^argument '{names[1]}': "):
        cls(context(plain_rows(1))).next(1.0, 2.5)
    # The lengths stay single values in collect; the source is a list there.
    with pytest.raises(TypeError, match=f"^argument '{names[1]}': "):
        cls(context(plain_rows(2))).collect([1.0, 2.0], [2])
    with pytest.raises(TypeError, match=f"^argument '{names[0]}': "):
        cls(context(plain_rows(2))).collect([1.0, None])


def average(cls, values, length):
    """A running-average class of `_lib` over `values`, one per bar. These classes
    have hand-computed cases of their own for lengths of 0 and below."""
    return numpy.array(cls(context(plain_rows(len(values)))).collect([float(v) for v in values], length))


def previous(values):
    """The look-back of one step: NaN, then every value but the last."""
    return numpy.concatenate([[NAN], values[:-1]])


def by_the_rules(cls, length):
    """What each class computes over ROWS and CLOSES with every length equal to
    `length` (0 or below), put together from its rule."""
    src = numpy.array(CLOSES)
    _, high, low, close, volume = (numpy.array(column) for column in zip(*ROWS))
    change = src - previous(src)
    with numpy.errstate(all="ignore"):
        if cls in (Macd, AbsolutePriceOscillator):
            # Two averages of one length: a number less itself, or NaN.
            average_of_src = average(Ema, src, length)
            return average_of_src - average_of_src
        if cls is PriceOscillator:
            average_of_src = average(Ema, src, length)
            return 100.0 * ((average_of_src - average_of_src) / average_of_src)
        if cls is AwesomeOscillator:
            average_of_src = average(Sma, src, length)
            oscillator = average_of_src - average_of_src
            return oscillator - previous(oscillator)
        if cls is WilliamsPctR:
            # A window of 0 or below compares only the previous value with the current
            # one: the previous when strictly beyond, else the current.
            highest = numpy.where(previous(high) > high, previous(high), high)
            lowest = numpy.where(previous(low) < low, previous(low), low)
            return 100.0 * (src - highest) / (highest - lowest)
        if cls is RelativeVolatilityIndex:
            # The standard deviation has no value for such a length, so every input of
            # both averages is 0 or NaN: their ratio is 0 / 0 or NaN on every step.
            return numpy.full(len(src), NAN)
        if cls is MoneyFlowIndex:
            # A window sum of length 0 drops what it adds and stays 0; below 0 it drops
            # nothing and sums every flow so far.
            positive = volume * numpy.where(change <= 0.0, 0.0, src)
            negative = volume * numpy.where(change >= 0.0, 0.0, src)
            if length == 0:
                positive_sum = negative_sum = numpy.zeros(len(src))
            else:
                positive_sum, negative_sum = (numpy.array(list(itertools.accumulate(f))) for f in (positive, negative))
            return 100.0 - 100.0 / (1.0 + positive_sum / negative_sum)
        if cls is Trix:
            logs = numpy.array([math.log(value) for value in close])
            third = average(Ema, average(Ema, average(Ema, logs, length), length), length)
            return 10000.0 * (third - previous(third))
        if cls is TrueStrengthIndex:
            numerator = average(Ema, average(Ema, change, length), length)
            denominator = average(Ema, average(Ema, numpy.abs(change), length), length)
            return 100.0 * (numerator / denominator)
    raise AssertionError(cls)


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=ids)
@pytest.mark.parametrize("length", [0, -1, -14, HUGE, -HUGE, 2**63 - 1, -(2**63)])
def test_odd_lengths_give_what_the_rules_compute(cls, names, defaults, length):
    results = collected(cls, CLOSES, *[length] * len(defaults), rows=ROWS)
    assert len(results) == len(CLOSES)
    if length >= HUGE:
        assert all(math.isnan(value) for value in results)
    else:
        assert_same_values(results, by_the_rules(cls, length).tolist())


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=ids)
def test_a_short_source_list_is_nan_past_its_end(cls, names, defaults):
    short = collected(cls, CLOSES[:30], rows=ROWS)
    assert len(short) == len(ROWS)
    assert_same_values(short, collected(cls, CLOSES[:30] + [NAN] * 50, rows=ROWS))


def test_two_calls_on_one_bar_are_two_steps():
    obj = TrueStrengthIndex(context(plain_rows(1)))
    assert math.isnan(obj.next(1.0, 1, 1))
    assert obj.next(2.0, 1, 1) == 100.0  # the change from the first call on the same bar
    mfi = MoneyFlowIndex(context(volume_rows(10.0)))
    assert mfi.next(1.0, 1) == 50.0 and mfi.next(2.0, 1) == 100.0


# ---- Particular behaviour --------------------------------------------------------


def test_awesome_oscillator_keyword_changes_only_the_fast_length():
    ctx = context(ROWS)
    by_keyword, by_position = AwesomeOscillator(ctx), AwesomeOscillator(ctx)
    first, second = [], []
    while (index := ctx.next()) is not None:
        first.append(by_keyword.next(_14991_src=CLOSES[index], _14993_fast_length=20))
        second.append(by_position.next(CLOSES[index], 5, 20))
    assert_same_values(first, second)


@pytest.mark.parametrize(
    "cls, lengths, swapped, negated",
    [
        (AwesomeOscillator, (5, 34), (34, 5), True),
        (Macd, (12, 26), (26, 12), True),
        (AbsolutePriceOscillator, (12, 26), (26, 12), False),
    ],
    ids=ids,
)
def test_swapped_lengths(cls, lengths, swapped, negated):
    ctx = context(ROWS)
    ordered_object, swapped_object = cls(ctx), cls(ctx)
    ordered, reversed_ = [], []
    while (index := ctx.next()) is not None:
        ordered.append(ordered_object.next(CLOSES[index], *lengths))
        reversed_.append(swapped_object.next(CLOSES[index], *swapped))
    assert not all(math.isnan(value) for value in ordered)
    assert_same_values(reversed_, [-value for value in ordered] if negated else ordered)


def test_absolute_price_oscillator_orders_huge_lengths_as_floats():
    # 2**63 - 1 is 2**63 as a float and comes back saturated: the same as 2**63 - 1.
    assert_same_values(
        collected(AbsolutePriceOscillator, CLOSES, 2**63 - 1, 3, rows=ROWS),
        collected(Macd, CLOSES, 3, 2**63 - 1, rows=ROWS),
    )


def test_trix_ignores_its_source():
    ctx = context(ROWS)
    without, with_source = Trix(ctx), Trix(ctx)
    first, second = [], []
    while ctx.next() is not None:
        first.append(without.next())
        second.append(with_source.next(123.0))
    assert_same_values(first, second)
    assert_same_values(Trix(context(ROWS)).collect(), Trix(context(ROWS)).collect([float(i) for i in range(80)]))


def test_true_strength_index_is_100_while_the_price_only_rises_and_bounded_otherwise():
    rising = [100.0 + i * i * 0.01 for i in range(1, 61)]
    results = collected(TrueStrengthIndex, rising)
    assert all(math.isnan(value) for value in results[:37]) and all(value == 100.0 for value in results[37:])
    walk = collected(TrueStrengthIndex, CLOSES, rows=ROWS)
    assert all(-100.0 <= value <= 100.0 for value in walk[37:])


def test_money_flow_index_without_a_falling_step_is_100():
    results = collected(MoneyFlowIndex, [float(i) for i in range(1, 20)], 5, rows=volume_rows(*[7.0] * 19))
    assert all(value == 100.0 for value in results[5:])


# ---- Streaming equals collect ------------------------------------------------

FLOATS = st.one_of(
    st.floats(-1e6, 1e6),
    st.integers(-3, 3).map(float),
    st.sampled_from([NAN, INF, -INF, 0.0]),
)
POSITIVE = st.one_of(st.floats(0.5, 200.0), st.sampled_from([NAN, INF, 0.0, -1.0]))
LENGTH = st.one_of(st.none(), st.integers(-3, 12), st.sampled_from([HUGE, -HUGE, 2**63 - 1, -(2**63)]))
ROW = st.tuples(POSITIVE, POSITIVE, POSITIVE, POSITIVE, FLOATS)


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=ids)
@settings(max_examples=100, deadline=None)
@given(data=st.data())
def test_next_bar_by_bar_gives_what_collect_gives(cls, names, defaults, data):
    rows = data.draw(st.lists(ROW, max_size=30), label="bars")
    sources = data.draw(st.lists(FLOATS, max_size=len(rows) + 2), label="src")
    lengths = {name: data.draw(LENGTH, label=name) for name in names[1:] if data.draw(st.booleans())}
    split = data.draw(st.integers(0, len(rows)), label="bars stepped with next before collect")

    expected, mixed = next_and_collect(lambda: context(rows), cls, sources, split, **lengths)
    assert_same_values(mixed, expected)


# ---- Peer libraries ----------------------------------------------------------

WALK_ROWS = random_walk(600, seed=11)
OPEN, HIGH, LOW, CLOSE, VOLUME = (numpy.array(column, dtype=float) for column in zip(*WALK_ROWS))
WALK_CLOSES = list(CLOSE)


def ours(cls, *args, source=None):
    values = WALK_CLOSES if source is None else list(source)
    return numpy.array(cls(context(WALK_ROWS)).collect(values, *args), dtype=float)


def peer(values):
    return numpy.array([numpy.nan if value is None else value for value in values], dtype=float)


def one_step_change(values):
    return numpy.concatenate([[numpy.nan], numpy.diff(values)])


def talipp_bars():
    return [OHLCV(*row) for row in WALK_ROWS]


def triple_ema(values, length):
    return talib.EMA(talib.EMA(talib.EMA(values, length), length), length)


@pytest.mark.parametrize(
    "name, values, reference, start",
    [
        ("macd-talib-ema-difference", lambda: ours(Macd), lambda: talib.EMA(CLOSE, 12) - talib.EMA(CLOSE, 26), 25),
        ("macd-talipp-macd-line", lambda: ours(Macd, 5, 13), lambda: peer(v and v.macd for v in MACD(5, 13, 9, WALK_CLOSES)), 12),
        ("price-oscillator-talib-ppo-ema", lambda: ours(PriceOscillator), lambda: talib.PPO(CLOSE, 12, 26, 1), 25),
        ("apo-talib-apo-ema", lambda: ours(AbsolutePriceOscillator), lambda: talib.APO(CLOSE, 12, 26, 1), 25),
        ("apo-swapped-talib-apo-ema", lambda: ours(AbsolutePriceOscillator, 26, 12), lambda: talib.APO(CLOSE, 12, 26, 1), 25),
        ("williams-r-of-close-talib-willr", lambda: ours(WilliamsPctR), lambda: talib.WILLR(HIGH, LOW, CLOSE, 14), 13),
        ("williams-r-of-close-talipp", lambda: ours(WilliamsPctR, 10), lambda: peer(Williams(10, talipp_bars())), 9),
        ("tsi-talipp", lambda: ours(TrueStrengthIndex), lambda: peer(TSI(13, 25, WALK_CLOSES)), 37),
        # talib.MFI's first value comes on step 15; ours on step 14, whose window still
        # holds the first step's flows (volume * src on both sides).
        (
            "mfi-of-typical-price-talib-mfi-once-the-first-step-leaves-the-window",
            lambda: ours(MoneyFlowIndex, source=(HIGH + LOW + CLOSE) / 3.0),
            lambda: talib.MFI(HIGH, LOW, CLOSE, VOLUME, 14),
            14,
        ),
        # By definition ours is the change of sma(src, 34) - sma(src, 5), the negated
        # change of the usual oscillator sma(hl2, 5) - sma(hl2, 34).
        (
            "awesome-is-the-negated-change-of-talipp-ao",
            lambda: ours(AwesomeOscillator, source=(HIGH + LOW) / 2.0),
            lambda: -one_step_change(peer(AO(5, 34, talipp_bars()))),
            34,
        ),
        # By definition ours is 10000 times the change of a triple EMA of ln(close), not
        # the percent change of a triple EMA of the close (talib.TRIX, talipp TRIX).
        (
            "trix-is-the-change-of-a-triple-ema-of-log-close-not-talib-trix",
            lambda: ours(Trix),
            lambda: 10000.0 * one_step_change(triple_ema(numpy.log(CLOSE), 18)),
            52,
        ),
        # TA-Lib's MACD seeds its fast average at the slow one's first bar; the
        # difference fades, so the two agree only far from the start.
        ("macd-talib-macd-after-its-later-fast-seed-fades", lambda: ours(Macd), lambda: talib.MACD(CLOSE, 12, 26, 9)[0], 300),
    ],
    ids=lambda v: v if isinstance(v, str) else "",
)
def test_agreement_with_peers_within_rounding(name, values, reference, start):
    ours_values, peer_values = values(), reference()
    assert not numpy.isnan(ours_values[start:]).any()
    numpy.testing.assert_allclose(ours_values[start:], peer_values[start:], rtol=1e-10, atol=1e-10)


def test_relative_volatility_index_agrees_with_talib_stddev_and_ema_once_the_seeds_fade():
    # Built from talib's biased STDDEV and EMA, started where the deviation is defined;
    # ours seeds its averages earlier (zeros on falling warm-up steps count), a
    # difference that fades by (13/15)**n.
    length = 14
    deviation = talib.STDDEV(CLOSE, length, 1.0)
    change = one_step_change(CLOSE)
    up_input = numpy.where(change <= 0.0, 0.0, deviation)[length - 1:]
    down_input = numpy.where(change > 0.0, 0.0, deviation)[length - 1:]
    up, down = talib.EMA(up_input, length), talib.EMA(down_input, length)
    reference = numpy.concatenate([numpy.full(length - 1, numpy.nan), 100.0 * (up / (down + up))])
    values = ours(RelativeVolatilityIndex)
    numpy.testing.assert_allclose(values[300:], reference[300:], rtol=1e-9, atol=1e-9)
