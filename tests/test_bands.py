"""Bands, channels and stops: aroon, supertrend, the three Bollinger classes,
the Chande Kroll stops, the Donchian channel and the vortex indicator."""

import math

import numpy
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import BB, VTX, Aroon, ChandeKrollStop, DonchianChannels, SuperTrend
from talipp.indicators.SuperTrend import Trend
from talipp.ohlcv import OHLCV

import _lib
from bar_rows import context, random_walk
from numeric_checks import assert_same_values, bits, next_and_collect

Aroon_ = _lib.Incr_fn_aroon_008e11
Supertrend = _lib.Incr_fn_supertrend_ff6a0c
PctB = _lib.Incr_fn_bollinger_bands_pct_b_5af48b
Width = _lib.Incr_fn_bollinger_bands_width_20a612
Bollinger = _lib.Incr_fn_bollinger_bands_6f6ef3
ChandeKroll = _lib.Incr_fn_chande_kroll_stop_df5e32
Donchian = _lib.Incr_fn_donchian_channel_405434
Vortex = _lib.Incr_fn_vortex_indicator_aaa47b
Sma = _lib.Incr_fn_sma_efc602

NAN = math.nan
INF = math.inf
HUGE = 10**15

# Class, its parameter names in order, the defaults of those that have one,
# and which parameters are source lists in collect.
CLASSES = {
    Aroon_: (("_14985_length",), {"_14985_length": 14}, ()),
    Supertrend: (("_14987_src", "_14988_factor", "_14989_atr_period"), {}, ("_14987_src",)),
    PctB: (("_14998_src", "_14999_length", "_15000_mult"), {"_14999_length": 20, "_15000_mult": 2.0}, ("_14998_src",)),
    Width: (("_15007_src", "_15008_length", "_15009_mult"), {"_15008_length": 20, "_15009_mult": 2.0}, ("_15007_src",)),
    Bollinger: (
        ("_15016_src", "_15017_length", "_15018_mult"),
        {"_15017_length": 20, "_15018_mult": 2.0},
        ("_15016_src",),
    ),
    ChandeKroll: (
        ("_15029_atr_length", "_15030_atr_coeff", "_15031_stop_length"),
        {"_15029_atr_length": 10, "_15030_atr_coeff": 1.0, "_15031_stop_length": 9},
        (),
    ),
    Donchian: (("_15061_src", "_15062_length"), {"_15062_length": 20}, ("_15061_src",)),
    Vortex: (("_15119_length",), {"_15119_length": 14}, ()),
}


def collected(cls, rows, *args, **kwargs):
    return cls(context(rows)).collect(*args, **kwargs)


def bars(highs, lows, closes=None):
    """Rows from highs and lows; the close is the mid-point unless given."""
    closes = closes or [0.5 * (h + l) for h, l in zip(highs, lows)]
    return [(c, h, l, c, 1.0) for h, l, c in zip(highs, lows, closes)]


def column(values, index):
    return numpy.array([value[index] for value in values], dtype=float)


# (open, high, low, close, volume)
ROWS = [(1.0, 3.0, 0.5, 2.0, 10.0), (2.0, 4.0, 1.0, 1.5, 20.0), (1.5, 2.5, 1.0, 2.0, 5.0)]

# ---- Hand-computed values ----------------------------------------------------

# Bollinger, length 4, mult 2 over 1, 1, 3, 3, 3, 3: the window 1, 1, 3, 3 has
# mean 2 and deviations of 1, so k = 2; then mean 2.5 with deviations 0.5 (x3)
# and 1.5, k = 2 * sqrt(3 / 4); then four 3s, k = 0.
BOLLINGER_SRC = [1.0, 1.0, 3.0, 3.0, 3.0, 3.0]
K5 = 2.0 * math.sqrt(3.0 / 4.0)
BOLLINGER_BANDS = [(NAN, NAN)] * 3 + [(4.0, 0.0), (2.5 + K5, 2.5 - K5), (3.0, 3.0)]


@pytest.mark.parametrize(
    "cls, rows, args, expected",
    [
        (Bollinger, ROWS * 2, (BOLLINGER_SRC, 4, 2.0), BOLLINGER_BANDS),
        # %B: (src - lower) / (upper - lower); a flat window gives 0 / 0.
        (PctB, ROWS * 2, (BOLLINGER_SRC, 4, 2.0), [NAN] * 3 + [0.75, (3.0 - (2.5 - K5)) / ((2.5 + K5) - (2.5 - K5)), NAN]),
        # Width: ((upper - lower) / basis) * 100; a flat window is 0 wide.
        (Width, ROWS * 2, (BOLLINGER_SRC, 4, 2.0), [NAN] * 3 + [200.0, (((2.5 + K5) - (2.5 - K5)) / 2.5) * 100.0, 0.0]),
        # A basis of 0 (src -1, 1) makes the width infinite.
        (Width, ROWS[:2], ([-1.0, 1.0], 2, 1.0), [NAN, INF]),
        # Donchian, length 2 over highs 3, 4, 2.5 and lows 0.5, 1, 1: (upper, lower, middle).
        (Donchian, ROWS, ([], 2), [(NAN, NAN, NAN), (4.0, 0.5, 2.25), (4.0, 1.0, 2.5)]),
        (Donchian, ROWS, ([], 1), [(3.0, 0.5, 1.75), (4.0, 1.0, 2.5), (2.5, 1.0, 1.75)]),
        # Aroon, length 2 (windows of 3 bars) over highs 1, 3, 2, 2, 1, 4 and lows 5, 4, 4, 6, 7, 1:
        # up = (2 + offset) * 100 / 2. Highs: 3 one bar back (50), 3 two back (0), the tie
        # of 2s goes to the older one (0), a new high (100). Lows: the tie of 4s goes to the
        # older one (50), 4 two back (0), 4 two back (0), a new low (100).
        (
            Aroon_,
            bars([1.0, 3.0, 2.0, 2.0, 1.0, 4.0], [0.0, -1.0, -1.0, 0.5, 0.5, -2.0]),
            (2,),
            [(NAN, NAN), (NAN, NAN), (50.0, 50.0), (0.0, 0.0), (0.0, 0.0), (100.0, 100.0)],
        ),
        # Length 0: (0 + 0) * 100 / 0 is 0 / 0.
        (Aroon_, ROWS, (0,), [(NAN, NAN)] * 3),
        # Chande Kroll, atr_length 1 (the true ranges 2.5, 3, 1.5), coeff 1, stop_length 2:
        # first high stops high - tr = 0.5, 1, 1; first low stops low + tr = 3, 4, 2.5.
        (ChandeKroll, ROWS, (1, 1.0, 2), [(NAN, NAN), (1.0, 3.0), (1.0, 2.5)]),
        # coeff 2: first high stops -2, -2, -0.5; first low stops 5.5, 7, 4.
        (ChandeKroll, ROWS, (1, 2.0, 2), [(NAN, NAN), (-2.0, 5.5), (-0.5, 4.0)]),
        # Vortex, length 2: plus movements |high - low[1]| = 3.5, 1.5, 2 and minus
        # |low - high[1]| = 2, 3, 0.5 from bar 2; true ranges 2.5, 3, 1.5, 1.
        (
            Vortex,
            ROWS + [(2.0, 3.0, 2.0, 2.5, 1.0)],
            (2,),
            [(NAN, NAN), (NAN, NAN), (5.0 / 4.5, 5.0 / 4.5), (3.5 / 2.5, 3.5 / 2.5)],
        ),
    ],
)
def test_hand_computed_values(cls, rows, args, expected):
    assert_same_values(collected(cls, rows, *args), expected)


# Supertrend with factor 1 and atr_period 1 (the true range) on src = close:
# bar 1 has no previous band, so both bands read as 0 and the line is 0; the
# upper band then falls (6, 5.5) until the close breaks above it on bar 4
# (direction -1, the line is the lower band), which rises to 7.5 and holds
# when the close falls below it on bar 6 (direction 1, the upper band 9.5).
SUPERTREND_ROWS = [
    (1.0, 3.0, 0.5, 2.0, 1.0),
    (2.0, 4.0, 1.0, 1.5, 1.0),
    (1.5, 2.5, 1.0, 2.0, 1.0),
    (2.0, 9.0, 2.0, 8.5, 1.0),
    (8.0, 9.0, 8.0, 8.8, 1.0),
    (7.0, 7.5, 3.0, 3.5, 1.0),
]
SUPERTREND_SRC = [2.0, 3.0, 4.0, 5.5, 8.5, 5.0]


def test_supertrend_hand_computed():
    values = collected(Supertrend, SUPERTREND_ROWS, SUPERTREND_SRC, 1.0, 1)
    assert_same_values(values, [(0.0, 1), (6.0, 1), (5.5, 1), (-1.5, -1), (7.5, -1), (9.5, 1)])


@pytest.mark.parametrize("args", [(SUPERTREND_SRC, 1.0), (SUPERTREND_SRC, 1.0, None), (SUPERTREND_SRC,)])
def test_supertrend_without_an_average_keeps_direction_1(args):
    # No atr_period (or no factor): the bands are NaN; the first step's previous
    # bands read as 0 and the close test keeps that 0, later steps stay NaN.
    values = collected(Supertrend, SUPERTREND_ROWS, *args)
    assert_same_values(values, [(0.0, 1)] + [(NAN, 1)] * 5)


def test_vortex_true_range_after_a_missing_high_is_the_bar_range():
    # Bar 2 has no high, so its true range is NaN and bar 3's is its own high - low
    # (2). The window sums at bar 4, length 2: plus 2.5 + 3 over true ranges 2 + 2;
    # minus (NaN read as 0) + 1 over the same.
    rows = [(2.0, 3.0, 1.0, 2.0, 1.0), (2.0, NAN, 1.5, 2.5, 1.0), (2.5, 4.0, 2.0, 3.0, 1.0), (3.0, 5.0, 3.0, 4.0, 1.0)]
    assert_same_values(collected(Vortex, rows, 2), [(NAN, NAN)] * 3 + [(5.5 / 4.0, 0.25)])


# ---- Defaults, arguments and signatures ---------------------------------------

WALK = random_walk(300)
CLOSES = [row[3] for row in WALK]


def given_arguments(cls, **overrides):
    """Keyword arguments for collect: the sources as the walk's closes, factor 3."""
    arguments = {name: CLOSES for name in CLASSES[cls][2]}
    if cls is Supertrend:
        arguments.update(_14988_factor=3.0, _14989_atr_period=10)
    arguments.update(overrides)
    return arguments


def at_bar(cls, arguments, index):
    """What `next` takes on bar `index` in place of collect's keyword arguments."""
    sources = CLASSES[cls][2]
    return {name: (value[index] if name in sources else value) for name, value in arguments.items()}


DEFAULTED = [(cls, name, value) for cls, (_, defaults, _) in CLASSES.items() for name, value in defaults.items()]


@pytest.mark.parametrize("cls, name, default", DEFAULTED, ids=lambda x: getattr(x, "__name__", str(x)))
def test_omitted_none_and_the_default_agree(cls, name, default):
    expected = collected(cls, WALK, **given_arguments(cls, **{name: default}))
    assert_same_values(collected(cls, WALK, **given_arguments(cls, **{name: None})), expected)
    arguments = given_arguments(cls)
    arguments.pop(name, None)
    assert_same_values(collected(cls, WALK, **arguments), expected)
    # next: the same three ways, bar by bar on one context.
    ctx = context(WALK)
    ways = [arguments, given_arguments(cls, **{name: None}), given_arguments(cls, **{name: default})]
    objects = [cls(ctx) for _ in ways]
    streamed = [[] for _ in ways]
    while ctx.next() is not None:
        for values, obj, way in zip(streamed, objects, ways):
            values.append(obj.next(**at_bar(cls, way, ctx.bar_index)))
    for values in streamed:
        assert_same_values(values, expected)


@pytest.mark.parametrize(
    "cls, warm_up",
    [
        (Bollinger, 19),
        (PctB, 19),
        (Width, 19),
        (Donchian, 19),
        (Aroon_, 14),  # a window of 15 bars
        (Vortex, 14),  # the first plus movement comes on bar 2
        (ChandeKroll, 9),  # the first high stop on bar 10; its window of 9 has warmed up
    ],
)
def test_warm_up_with_the_defaults(cls, warm_up):
    values = collected(cls, WALK, **given_arguments(cls))
    assert all(math.isnan(component) for value in values[:warm_up] for component in numpy.atleast_1d(value))
    assert not any(math.isnan(component) for value in values[warm_up:] for component in numpy.atleast_1d(value))


def test_bollinger_warm_up_counts_numbers_and_a_nan_in_the_window_gives_nan():
    # Length 4, mult 1 over 1, NaN, 1, 3, 3, 3, 3, 3, 5: the basis has its 4 numbers
    # on step 5 (the NaN counts as 0 in the window), but the deviation is NaN while
    # the NaN is in the window. Step 6: window 1, 3, 3, 3, mean 2.5, deviations
    # -1.5 and 0.5 (x3), so k = sqrt(3 / 4); then four 3s; then 3, 3, 3, 5.
    src = [1.0, NAN, 1.0, 3.0, 3.0, 3.0, 3.0, 3.0, 5.0]
    k = math.sqrt(3.0 / 4.0)
    expected = [(NAN, NAN)] * 5 + [(2.5 + k, 2.5 - k), (3.0, 3.0), (3.0, 3.0), (3.5 + k, 3.5 - k)]
    assert_same_values(collected(Bollinger, random_walk(9), src, 4, 1.0), expected)


def test_three_bollinger_classes_share_one_computation():
    # Bit for bit: the bands, %B and width of one source agree with each other and
    # with the simple average as the basis.
    src = CLOSES
    bands = collected(Bollinger, WALK, src, 20, 2.0)
    pct_b = collected(PctB, WALK, src, 20, 2.0)
    width = collected(Width, WALK, src, 20, 2.0)
    basis = collected(Sma, WALK, src, 20)
    assert_same_values(pct_b, [(s - lower) / (upper - lower) for s, (upper, lower) in zip(src, bands)])
    assert_same_values(width, [((upper - lower) / b) * 100.0 for (upper, lower), b in zip(bands, basis)])
    k = [upper - b for (upper, _), b in zip(bands, basis)]
    numpy.testing.assert_allclose(k[19:], [b - lower for (_, lower), b in zip(bands[19:], basis[19:])], rtol=1e-12)


def test_bollinger_constant_source():
    values = collected(Bollinger, WALK[:25], [100.0] * 25)
    assert_same_values(values[19:], [(100.0, 100.0)] * 6)
    assert_same_values(collected(Width, WALK[:25], [100.0] * 25)[19:], [0.0] * 6)
    assert_same_values(collected(PctB, WALK[:25], [100.0] * 25)[19:], [NAN] * 6)


def test_donchian_ignores_its_source_and_middle_is_the_mean():
    ctx = context(WALK[:40])
    first, second = Donchian(ctx), Donchian(ctx)
    while ctx.next() is not None:
        a, b = first.next(1.0, 5), second.next(-7.0, 5)
        assert bits(a) == bits(b) and len(a) == 3
        if not math.isnan(a[0]):
            assert a[2] == 0.5 * (a[0] + a[1])
    assert_same_values(collected(Donchian, WALK, CLOSES, 7), collected(Donchian, WALK, [], 7))


def test_supertrend_direction_is_a_python_int():
    values = collected(Supertrend, WALK, CLOSES, 3.0, 10)
    assert {type(direction) for _, direction in values} == {int}
    assert {direction for _, direction in values} == {1, -1}


@pytest.mark.parametrize("method", ["next", "collect"])
@pytest.mark.parametrize("name", ["_14987_src", "_14988_factor"])
def test_supertrend_src_and_factor_refuse_none(method, name):
    ctx = context(WALK[:3])
    obj = Supertrend(ctx)
    with pytest.raises(TypeError, match=f"^argument '{name}': "):
        getattr(obj, method)(**{name: None})
    assert not ctx.is_initialized
    assert_same_values([obj.next(2.0, 1.0, 1)], [(0.0, 1)])  # untouched by the failed calls


def test_supertrend_factor_is_one_value_for_every_bar_in_collect():
    with pytest.raises(TypeError, match="^argument '_14988_factor': "):
        Supertrend(context(WALK[:3])).collect([1.0], [1.0, 2.0, 3.0], 1)


@pytest.mark.parametrize("cls", list(CLASSES), ids=lambda cls: cls.__name__)
def test_signatures_and_full_keyword_names(cls):
    names, defaults, sources = CLASSES[cls]

    def signature(method):
        marks = []
        for name in names:
            optional = name in defaults or name == "_14989_atr_period"
            marks.append(f"{name}={'None' if optional else '...'}")
        return "($self, " + ", ".join(marks) + ")"

    assert cls.next.__text_signature__ == signature("next")
    assert cls.collect.__text_signature__ == signature("collect")
    obj = cls(context(WALK[:3]))
    short = names[0].split("_", 2)[2]
    with pytest.raises(TypeError):
        obj.next(**{short: 1.0})


@pytest.mark.parametrize("cls", list(CLASSES), ids=lambda cls: cls.__name__)
def test_collect_on_the_last_bar_returns_an_empty_list(cls):
    ctx = context(WALK[:5])
    obj = cls(ctx)
    values = obj.collect(**given_arguments(cls))
    assert len(values) == 5 and obj.collect(**given_arguments(cls)) == []
    if cls in (PctB, Width):
        assert all(type(value) is float for value in values)
    else:
        assert all(type(value) is tuple and len(value) == (3 if cls is Donchian else 2) for value in values)


# ---- Odd lengths ---------------------------------------------------------------

LENGTH_NAMES = [
    (Aroon_, "_14985_length"),
    (Supertrend, "_14989_atr_period"),
    (PctB, "_14999_length"),
    (Width, "_15008_length"),
    (Bollinger, "_15017_length"),
    (ChandeKroll, "_15029_atr_length"),
    (ChandeKroll, "_15031_stop_length"),
    (Donchian, "_15062_length"),
    (Vortex, "_15119_length"),
]


@pytest.mark.parametrize("cls, name", LENGTH_NAMES, ids=lambda x: getattr(x, "__name__", str(x)))
@pytest.mark.parametrize("length", [0, -1, -14, HUGE, -HUGE, 2**63 - 1, -(2**63)])
def test_odd_lengths_finish_and_stream_like_collect(cls, name, length):
    rows = WALK[:30]
    arguments = given_arguments(cls, **{name: length})
    sources = {name: value for name, value in arguments.items() if name in CLASSES[cls][2]}
    scalars = {name: value for name, value in arguments.items() if name not in sources}
    streamed, values = next_and_collect(lambda: context(rows), cls, sources, 0, **scalars)
    assert len(values) == 30
    if length >= HUGE and cls is not Supertrend:
        # The warm-up never ends.
        assert all(math.isnan(component) for value in values for component in numpy.atleast_1d(value))
    assert_same_values(streamed, values)


@pytest.mark.parametrize(
    "length, expected",
    [
        # Length -1 (a window of 0) scans x[1] then x[0]: offset -1 when the previous
        # high is strictly higher (lows: strictly lower), so up = (-1 - 1) * 100 / -1.
        (-1, [(100.0, 100.0), (200.0, 100.0), (100.0, 200.0)]),
        # The most negative length forms (length - 1) * 100 without overflow.
        (-(2**63), [(100.0, 100.0)] * 3),
    ],
)
def test_aroon_negative_lengths(length, expected):
    assert_same_values(collected(Aroon_, bars([1.0, 0.5, 2.0], [0.5, 0.0, 1.5]), length), expected)


# ---- Streaming equals collect ------------------------------------------------

PRICE = st.one_of(st.floats(-1e6, 1e6), st.sampled_from([NAN, INF, -INF, 0.0, 1.0]))
ROW = st.tuples(PRICE, PRICE, PRICE, PRICE, PRICE)
LENGTH = st.one_of(st.none(), st.integers(-3, 12), st.sampled_from([HUGE, -HUGE, 2**63 - 1, -(2**63)]))
FACTOR = st.one_of(st.floats(-10, 10), st.sampled_from([NAN, INF, 0.0]))
SCALARS = {
    Aroon_: st.tuples(LENGTH),
    Supertrend: st.tuples(FACTOR, LENGTH),
    PctB: st.tuples(LENGTH, st.one_of(st.none(), FACTOR)),
    Width: st.tuples(LENGTH, st.one_of(st.none(), FACTOR)),
    Bollinger: st.tuples(LENGTH, st.one_of(st.none(), FACTOR)),
    ChandeKroll: st.tuples(LENGTH, st.one_of(st.none(), FACTOR), LENGTH),
    Donchian: st.tuples(LENGTH),
    Vortex: st.tuples(LENGTH),
}


@pytest.mark.parametrize("cls", list(CLASSES), ids=lambda cls: cls.__name__)
@settings(max_examples=150, deadline=None)
@given(data=st.data())
def test_next_bar_by_bar_gives_what_collect_gives(cls, data):
    rows = data.draw(st.lists(ROW, max_size=30), label="rows")
    has_source = bool(CLASSES[cls][2])
    src = data.draw(st.lists(PRICE, max_size=len(rows)), label="src") if has_source else None
    scalars = data.draw(SCALARS[cls], label="scalars")

    streamed, values = next_and_collect(lambda: context(rows), cls, src, 0, scalars=scalars, missing=NAN)
    assert_same_values(values, streamed)


# ---- Peer libraries ----------------------------------------------------------

PEER_WALK = random_walk(500, seed=11)
OPEN, HIGH, LOW, CLOSE, VOLUME = (numpy.array(c, dtype=float) for c in zip(*PEER_WALK))
TALIPP_BARS = [OHLCV(*row) for row in PEER_WALK]


@pytest.mark.parametrize("length, mult", [(20, 2.0), (5, 1.5)])
def test_bollinger_agrees_with_talib_and_talipp(length, mult):
    ours = collected(Bollinger, PEER_WALK, list(CLOSE), length, mult)
    upper, middle, lower = talib.BBANDS(CLOSE, timeperiod=length, nbdevup=mult, nbdevdn=mult, matype=0)
    numpy.testing.assert_allclose(column(ours, 0), upper, rtol=1e-10, equal_nan=True)
    numpy.testing.assert_allclose(column(ours, 1), lower, rtol=1e-10, equal_nan=True)
    theirs = list(BB(length, mult, input_values=list(CLOSE)))[length - 1 :]
    numpy.testing.assert_allclose(column(ours[length - 1 :], 0), [v.ub for v in theirs], rtol=1e-10)
    numpy.testing.assert_allclose(column(ours[length - 1 :], 1), [v.lb for v in theirs], rtol=1e-10)
    pct_b = collected(PctB, PEER_WALK, list(CLOSE), length, mult)
    width = collected(Width, PEER_WALK, list(CLOSE), length, mult)
    numpy.testing.assert_allclose(pct_b, (CLOSE - lower) / (upper - lower), rtol=1e-8, atol=1e-9, equal_nan=True)
    numpy.testing.assert_allclose(width, (upper - lower) / middle * 100.0, rtol=1e-8, equal_nan=True)


@pytest.mark.parametrize("length", [2, 5, 20])
def test_donchian_agrees_with_talib_and_talipp(length):
    ours = collected(Donchian, PEER_WALK, [], length)
    numpy.testing.assert_array_equal(column(ours, 0), talib.MAX(HIGH, length))
    numpy.testing.assert_array_equal(column(ours, 1), talib.MIN(LOW, length))
    theirs = list(DonchianChannels(length, input_values=TALIPP_BARS))[length - 1 :]
    numpy.testing.assert_allclose(column(ours[length - 1 :], 2), [v.cb for v in theirs], rtol=1e-15)


@pytest.mark.parametrize("length", [2, 14, 25])
def test_aroon_agrees_with_talib_and_talipp_without_ties(length):
    ours = collected(Aroon_, PEER_WALK, length)
    down, up = talib.AROON(HIGH, LOW, timeperiod=length)
    numpy.testing.assert_allclose(column(ours, 0), up, rtol=1e-12, equal_nan=True)
    numpy.testing.assert_allclose(column(ours, 1), down, rtol=1e-12, equal_nan=True)
    theirs = list(Aroon(length, input_values=TALIPP_BARS))[length:]
    numpy.testing.assert_allclose(column(ours[length:], 0), [v.up for v in theirs], rtol=1e-12)
    numpy.testing.assert_allclose(column(ours[length:], 1), [v.down for v in theirs], rtol=1e-12)


def test_aroon_ties_go_to_the_older_bar_where_talib_and_talipp_take_the_newer():
    # Window of highs 1, 2, 2 and lows 0, 0, 0: the older extreme counts here, the
    # current bar there.
    rows = bars([1.0, 2.0, 2.0, 1.0], [0.0, 0.0, 0.0, 0.0])
    ours = collected(Aroon_, rows, 2)
    down, up = talib.AROON(numpy.array([1.0, 2.0, 2.0, 1.0]), numpy.zeros(4), timeperiod=2)
    theirs = list(Aroon(2, input_values=[OHLCV(*row) for row in rows]))
    assert ours[2] == (50.0, 0.0)
    assert (up[2], down[2]) == (100.0, 100.0) and (theirs[2].up, theirs[2].down) == (100.0, 100.0)


def test_supertrend_agrees_with_talipp_after_its_first_value():
    # talipp's bands start from 0 on the first bar of the average; from the next
    # bar on, with src = hl2, the lines agree and its "up" trend is direction -1.
    hl2 = list(0.5 * (HIGH + LOW))
    ours = collected(Supertrend, PEER_WALK, hl2, 3.0, 10)
    theirs = list(SuperTrend(10, 3.0, input_values=TALIPP_BARS))
    assert theirs[9].value == 0 and ours[9][0] != 0
    numpy.testing.assert_allclose(column(ours[10:], 0), [v.value for v in theirs[10:]], rtol=1e-12)
    assert [direction == -1 for _, direction in ours[10:]] == [v.trend is Trend.UP for v in theirs[10:]]


def test_supertrend_agrees_with_talipp_once_their_bands_have_met():
    # On this walk the upper band of bar 10 is wider than bar 9's: talipp, whose
    # bands start on bar 10, takes it, while the band here stays at bar 9's.
    # The lines differ until the close crosses the bands on bar 25 and agree
    # from there on.
    walk = random_walk(2000, seed=9)
    hl2 = [0.5 * (row[1] + row[2]) for row in walk]
    ours = column(collected(Supertrend, walk, hl2, 3.0, 10), 0)
    theirs = [0.0 if v is None else v.value for v in SuperTrend(10, 3.0, input_values=[OHLCV(*r) for r in walk])]
    differing = [bar for bar in range(9, len(walk)) if not math.isclose(ours[bar], theirs[bar], rel_tol=1e-12)]
    assert differing == list(range(9, 25))


@pytest.mark.parametrize("atr_length, coeff, stop_length", [(10, 1.0, 9), (5, 2.5, 3)])
def test_chande_kroll_agrees_with_talipp_once_its_stop_window_is_full(atr_length, coeff, stop_length):
    ours = collected(ChandeKroll, PEER_WALK, atr_length, coeff, stop_length)
    theirs = list(ChandeKrollStop(atr_length, coeff, stop_length, input_values=TALIPP_BARS))
    full = atr_length + stop_length - 2
    numpy.testing.assert_allclose(column(ours[full:], 0), [v.short_stop for v in theirs[full:]], rtol=1e-12)
    numpy.testing.assert_allclose(column(ours[full:], 1), [v.long_stop for v in theirs[full:]], rtol=1e-12)


def test_chande_kroll_starts_before_talipp_by_definition():
    # The stop window skips the NaN first stops of the average's warm-up, so the
    # stops start on bar atr_length, where talipp waits for stop_length first stops.
    ours = collected(ChandeKroll, PEER_WALK, 10, 1.0, 9)
    theirs = list(ChandeKrollStop(10, 1.0, 9, input_values=TALIPP_BARS))
    assert not math.isnan(ours[9][0]) and theirs[9] is None and theirs[17] is not None


@pytest.mark.parametrize("length", [2, 14])
def test_vortex_agrees_with_talipp(length):
    ours = collected(Vortex, PEER_WALK, length)
    theirs = list(VTX(length, input_values=TALIPP_BARS))
    assert all(math.isnan(value[0]) for value in ours[:length]) and all(v is None for v in theirs[:length])
    numpy.testing.assert_allclose(column(ours[length:], 0), [v.plus_vtx for v in theirs[length:]], rtol=1e-10)
    numpy.testing.assert_allclose(column(ours[length:], 1), [v.minus_vtx for v in theirs[length:]], rtol=1e-10)
