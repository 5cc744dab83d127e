"""Window, change and deviation indicators: cum, change, roc, highestbars,
lowestbars, highest, lowest, dev, cci and stdev."""

import datetime as dt
import math

import numpy
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from numpy.lib.stride_tricks import sliding_window_view
from talipp.indicators import ROC, MeanDev, StdDev

import _lib
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, bits, next_and_collect, same_bits

Cum = _lib.Incr_fn_cum_1ec724
Change = _lib.Incr_fn_change_e75204
Roc = _lib.Incr_fn_roc_74d64e
Highestbars = _lib.Incr_fn_highestbars_07aaa5
Lowestbars = _lib.Incr_fn_lowestbars_66f489
Highest = _lib.Incr_fn_highest_4a34ad
Lowest = _lib.Incr_fn_lowest_109c16
Dev = _lib.Incr_fn_dev_d9637b
Cci = _lib.Incr_fn_cci_315455
Stdev = _lib.Incr_fn_stdev_ccbd7f

NAN = math.nan
INF = math.inf
UTC = dt.timezone.utc
HUGE = 10**15

# Class, parameter names in order, and the default length (None: no length
# parameter, or no default).
CLASSES = [
    (Cum, ("_14915_src",), None),
    (Change, ("_14917_src",), None),
    (Roc, ("_14921_src", "_14922_length"), 14),
    (Highestbars, ("_14933_src", "_14934_length"), 14),
    (Lowestbars, ("_14936_src", "_14937_length"), 14),
    (Highest, ("_14939_src", "_14940_length"), 14),
    (Lowest, ("_14942_src", "_14943_length"), 14),
    (Dev, ("_14968_src", "_14969_length"), 14),
    (Cci, ("_14978_src", "_14979_length"), 14),
    (Stdev, ("_14981_src", "_14982_length", "_14983_biased"), None),
]
WITH_DEFAULT_LENGTH = [(cls, names) for cls, names, default in CLASSES if default is not None]


def context(count):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    bars = [
        OhlcvBar(start + dt.timedelta(hours=i), start + dt.timedelta(hours=i + 1), 10.0, 11.0, 9.0, 10.5, 100.0)
        for i in range(count)
    ]
    return Ctx(Ohlcv.from_bars(bars))


def stepped(cls, sources, *args):
    """One `next` per bar of a fresh context, each after `Ctx.next()`."""
    ctx = context(len(sources))
    indicator = cls(ctx)
    results = []
    for source in sources:
        ctx.next()
        results.append(indicator.next(source, *args))
    return results


def random_walk(count=400, seed=7):
    rng = numpy.random.default_rng(seed)
    return 100.0 + numpy.cumsum(rng.normal(0.0, 1.0, count))


# ---- Hand-computed values -----------------------------------------------------


@pytest.mark.parametrize(
    "cls, args, sources, expected",
    [
        # cum: a running total that a NaN interrupts; the next number starts it again.
        (Cum, (), [1.0, 2.0, 3.0], [1.0, 3.0, 6.0]),
        (Cum, (), [1.0, NAN, 2.0], [1.0, NAN, 2.0]),
        (Cum, (), [INF, -INF, 1.0], [INF, NAN, 1.0]),
        # change: src - src[1], NaN on the first step.
        (Change, (), [1.0, 4.0, 2.0, NAN, 5.0], [NAN, 3.0, -2.0, NAN, NAN]),
        # roc: 100 * (src - src[L]) / src[L].
        (Roc, (2,), [1.0, 2.0, 4.0, 8.0], [NAN, NAN, 300.0, 300.0]),
        (Roc, (1,), [0.0, 5.0, 0.0, 0.0], [NAN, INF, -100.0, NAN]),  # src[L] = 0: infinite or 0/0
        (Roc, (0,), [2.0, 0.0], [0.0, NAN]),  # against itself: 0, or 0/0
        (Roc, (-1,), [1.0, 2.0], [NAN, NAN]),  # a negative look-back is na
        (Roc, (HUGE,), [1.0, 2.0], [NAN, NAN]),
        # highestbars over 3: the older of two equal highs wins; NaN is skipped; a NaN newest value gives 0.
        (Highestbars, (3,), [5.0, 7.0, 7.0], [None, None, -1]),
        (Highestbars, (3,), [5.0, 7.0, 9.0], [None, None, 0]),
        (Highestbars, (3,), [9.0, NAN, 1.0], [None, None, -2]),
        (Highestbars, (3,), [5.0, 7.0, NAN], [None, None, 0]),
        (Highestbars, (1,), [5.0, 7.0, 6.0], [0, 0, 0]),
        # a length of 0 or below compares src[1] with src: -1 when src[1] is strictly higher.
        (Highestbars, (0,), [3.0, 1.0, 1.0, 2.0], [0, -1, 0, 0]),
        (Highestbars, (-7,), [3.0, 1.0, 1.0, 2.0], [0, -1, 0, 0]),
        (Highestbars, (HUGE,), [3.0, 1.0], [None, None]),
        (Lowestbars, (3,), [5.0, 3.0, 3.0, 9.0], [None, None, -1, -2]),
        # With the default length 14: None on the first 13 steps.
        (Highestbars, (), [float(i) for i in range(15)], [None] * 13 + [0, 0]),
        (Lowestbars, (), [float(i) for i in range(15)], [None] * 13 + [-13, -13]),
        (Highest, (), [float(-i) for i in range(15)], [NAN] * 13 + [0.0, -1.0]),
        (Lowestbars, (0,), [3.0, 1.0, 1.0, 2.0], [0, 0, 0, -1]),
        (Lowestbars, (-2**63,), [3.0, 1.0, 1.0, 2.0], [0, 0, 0, -1]),
        # highest and lowest: the source at those offsets, NaN while there is none.
        (Highest, (3,), [5.0, 7.0, 9.0, 1.0], [NAN, NAN, 9.0, 9.0]),
        (Highest, (3,), [9.0, NAN, 1.0], [NAN, NAN, 9.0]),
        (Highest, (3,), [1.0, 2.0, NAN], [NAN, NAN, NAN]),
        (Highest, (0,), [3.0, 1.0, 2.0], [3.0, 3.0, 2.0]),
        (Highest, (HUGE,), [3.0, 1.0], [NAN, NAN]),
        (Lowest, (3,), [5.0, 3.0, 4.0, 6.0], [NAN, NAN, 3.0, 3.0]),
        (Lowest, (-1,), [3.0, 1.0, 2.0], [3.0, 1.0, 1.0]),
        # dev over 3 of 1, 2, 3, 5: means 2 and 10/3.
        (Dev, (3,), [1.0, 2.0, 3.0, 5.0], [NAN, NAN, 2.0 / 3.0, (abs(5.0 - 10.0 / 3.0) + abs(3.0 - 10.0 / 3.0) + abs(2.0 - 10.0 / 3.0)) / 3.0]),
        (Dev, (3,), [1.0, NAN, 2.0, 3.0], [NAN, NAN, NAN, NAN]),  # a NaN in the window
        (Dev, (0,), [1.0, 2.0], [NAN, NAN]),
        (Dev, (-3,), [1.0, 2.0], [NAN, NAN]),
        (Dev, (HUGE,), [1.0, 2.0], [NAN, NAN]),
        # cci over 3 of 1, 2, 3: (3 - 2) / (0.015 * 2/3); a flat window is 0/0.
        (Cci, (3,), [1.0, 2.0, 3.0], [NAN, NAN, 1.0 / (0.015 * (2.0 / 3.0))]),
        (Cci, (2,), [5.0, 5.0, 6.0], [NAN, NAN, 0.5 / (0.015 * 0.5)]),
        (Cci, (0,), [1.0, 2.0], [NAN, NAN]),
        (Cci, (HUGE,), [1.0, 2.0], [NAN, NAN]),
        # stdev over 4 of 2, 4, 4, 4: deviations -1.5, 0.5, 0.5, 0.5, squares summing to 3.
        (Stdev, (4,), [2.0, 4.0, 4.0, 4.0], [NAN, NAN, NAN, math.sqrt(3.0 / 4.0)]),
        (Stdev, (4, False), [2.0, 4.0, 4.0, 4.0], [NAN, NAN, NAN, 1.0]),
        (Stdev, (1,), [2.0, 5.0], [0.0, 0.0]),
        (Stdev, (1, False), [2.0, 5.0], [NAN, NAN]),  # 0 / 0
        (Stdev, (2,), [1.0, 3.0, NAN, 5.0, 7.0], [NAN, 1.0, NAN, NAN, 1.0]),  # NaN while one is in the window
        (Stdev, (0,), [1.0, 2.0], [NAN, NAN]),
        (Stdev, (-2,), [1.0, 2.0], [NAN, NAN]),
        (Stdev, (HUGE,), [1.0, 2.0], [NAN, NAN]),
        (Stdev, (), [1.0, 2.0, 3.0], [NAN, NAN, NAN]),  # no length, no value
    ],
)
def test_hand_computed_values(cls, args, sources, expected):
    assert same_bits(stepped(cls, sources, *args), expected)
    assert same_bits(cls(context(len(sources))).collect(sources, *args), expected)


@pytest.mark.parametrize(
    "sources, length, expected",
    [
        # The mean of 0.1, 0.1, 0.1 is 0.1 itself, though its running sum is 0.30000000000000004.
        ([0.1, 0.1, 0.1], 3, 0.0),
        # Deviations of exactly 1e-10 still count as 0 ...
        ([0.0, 2e-10], 2, 0.0),
        # ... and larger ones as themselves, however small (no substitute value).
        ([0.0, 4e-10], 2, 2e-10),
        ([0.0, 2e-4], 2, 1e-4),
        ([100.0] * 20, 20, 0.0),
    ],
)
def test_stdev_counts_rounding_noise_as_zero(sources, length, expected):
    assert stepped(Stdev, sources, length)[-1] == expected


# ---- Defaults and call forms --------------------------------------------------------


@pytest.mark.parametrize("cls, names", WITH_DEFAULT_LENGTH, ids=lambda v: getattr(v, "__name__", ""))
def test_default_length_is_14(cls, names):
    sources = list(random_walk(40))
    omitted = stepped(cls, sources)
    assert same_bits(omitted, stepped(cls, sources, None))
    assert same_bits(omitted, stepped(cls, sources, 14))
    assert not same_bits(omitted, stepped(cls, sources, 13))
    assert same_bits(omitted, cls(context(40)).collect(sources))
    assert same_bits(omitted, cls(context(40)).collect(sources, None))


def test_stdev_biased_default_and_missing_length():
    sources = list(random_walk(30))
    biased = stepped(Stdev, sources, 5)
    assert same_bits(biased, stepped(Stdev, sources, 5, None))
    assert same_bits(biased, stepped(Stdev, sources, 5, True))
    assert same_bits(biased, Stdev(context(30)).collect(sources, 5, None))
    unbiased = stepped(Stdev, sources, 5, False)
    # Divided by 4 instead of 5: larger by sqrt(5 / 4), up to rounding.
    assert numpy.allclose(unbiased[4:], numpy.array(biased[4:]) * math.sqrt(5 / 4), rtol=1e-14, atol=0.0)
    assert same_bits(unbiased, Stdev(context(30)).collect(sources, 5, False))
    # No default length: NaN on every step, omitted or None.
    assert same_bits(stepped(Stdev, sources), [NAN] * 30)
    assert same_bits(Stdev(context(30)).collect(sources, None, False), [NAN] * 30)


@pytest.mark.parametrize("cls, names, default", CLASSES, ids=lambda v: getattr(v, "__name__", ""))
def test_signatures_and_keyword_names(cls, names, default):
    expected = "($self, " + ", ".join(f"{n}={'...' if n.endswith('_src') else 'None'}" for n in names) + ")"
    assert cls.next.__text_signature__ == expected
    assert cls.collect.__text_signature__ == expected
    values = {"src": 4.0, "length": 1, "biased": True}
    keywords = {n: values[n.split("_", 2)[2]] for n in names}
    positional = tuple(keywords.values())
    assert bits(cls(context(1)).next(**keywords)) == bits(cls(context(1)).next(*positional))
    with pytest.raises(TypeError, match="unexpected keyword argument 'src'"):
        cls(context(1)).next(src=1.0)
    with pytest.raises(TypeError, match=f"takes from 0 to {len(names)} positional arguments but {len(names) + 1} were given"):
        cls(context(1)).next(*positional, 1)


def test_collect_takes_lengths_and_flags_as_single_values():
    with pytest.raises(TypeError, match="^argument '_14983_biased': "):
        Stdev(context(3)).collect([1.0, 2.0, 3.0], 2, [True])
    with pytest.raises(TypeError, match="^argument '_14922_length': "):
        Roc(context(3)).collect([1.0, 2.0, 3.0], [2])


# ---- Steps, not bars -------------------------------------------------------------------


def test_roc_without_arguments_still_counts_a_step():
    ctx = context(1)
    roc = Roc(ctx)
    assert math.isnan(roc.next())
    assert math.isnan(roc.next(5.0, 1))  # looks back at the NaN of the first call
    assert roc.next(10.0, 1) == 100.0


def test_two_calls_on_one_bar_are_two_steps():
    ctx = context(1)
    change, cum = Change(ctx), Cum(ctx)
    assert math.isnan(change.next(3.0)) and change.next(3.0) == 0.0
    assert cum.next(3.0) == 3.0 and cum.next(3.0) == 6.0
    # Each object keeps its own total.
    assert Cum(ctx).next(1.0) == 1.0


def test_collect_without_a_source_sees_nan_on_every_bar():
    assert same_bits(Highestbars(context(4)).collect(_14934_length=2), [None, 0, 0, 0])
    assert same_bits(Highest(context(4)).collect(_14940_length=2), [NAN] * 4)
    assert same_bits(Cum(context(3)).collect(), [NAN] * 3)


# ---- Streaming equals batch -------------------------------------------------------------

source_values = st.one_of(
    st.floats(allow_nan=True, allow_infinity=True),
    st.floats(min_value=-1e3, max_value=1e3),
    st.sampled_from([0.0, 1.0, 1.0, 2.0, NAN]),
)
lengths = st.one_of(
    st.none(),
    st.integers(min_value=-3, max_value=8),
    st.sampled_from([HUGE, -HUGE, 2**63 - 1, -(2**63)]),
)
flags = st.sampled_from([None, True, False])


@pytest.mark.parametrize("cls, names, default", CLASSES, ids=lambda v: getattr(v, "__name__", ""))
@settings(max_examples=60, deadline=None)
@given(data=st.data())
def test_next_equals_collect(cls, names, default, data):
    bar_count = data.draw(st.integers(min_value=0, max_value=25), label="bars")
    sources = data.draw(st.lists(source_values, max_size=30), label="sources")
    extra = []
    if len(names) > 1:
        extra.append(data.draw(lengths, label="length"))
    if len(names) > 2:
        extra.append(data.draw(flags, label="biased"))

    expected, collected = next_and_collect(lambda: context(bar_count), cls, sources, 0, scalars=extra, missing=NAN)
    assert_same_values(collected, expected)


# ---- Peer libraries ---------------------------------------------------------------------------

WALK = random_walk()
WARM = 40  # past every warm-up below


def ours(cls, *args):
    return numpy.array(
        [numpy.nan if v is None else v for v in cls(context(len(WALK))).collect(list(WALK), *args)], dtype=float
    )


def talipp_values(indicator):
    return numpy.array([numpy.nan if v is None else v for v in indicator], dtype=float)


def test_cum_agrees_with_numpy_cumsum():
    assert numpy.array_equal(ours(Cum), numpy.cumsum(WALK))


@pytest.mark.parametrize(
    "cls, length, reference",
    [
        (Change, None, talib.MOM(WALK, 1)),
        (Highest, 14, talib.MAX(WALK, 14)),
        (Lowest, 14, talib.MIN(WALK, 14)),
        (Highest, 5, talib.MAX(WALK, 5)),
        (Highestbars, 14, talib.MAXINDEX(WALK, 14) - numpy.arange(len(WALK))),
        (Lowestbars, 14, talib.MININDEX(WALK, 14) - numpy.arange(len(WALK))),
    ],
    ids=["change-mom1", "highest-max", "lowest-min", "highest-max5", "highestbars-maxindex", "lowestbars-minindex"],
)
def test_exact_agreement_with_talib(cls, length, reference):
    values = ours(cls) if length is None else ours(cls, length)
    assert numpy.array_equal(values[WARM:], reference[WARM:].astype(float))


@pytest.mark.parametrize(
    "name, values, reference",
    [
        ("roc-talib", lambda: ours(Roc, 10), lambda: talib.ROC(WALK, 10)),
        ("roc-talipp", lambda: ours(Roc, 10), lambda: talipp_values(ROC(10, list(WALK)))),
        ("dev-talipp-meandev", lambda: ours(Dev, 14), lambda: talipp_values(MeanDev(14, list(WALK)))),
        ("stdev-biased-talipp", lambda: ours(Stdev, 20), lambda: talipp_values(StdDev(20, list(WALK)))),
        ("stdev-biased-talib", lambda: ours(Stdev, 20, True), lambda: talib.STDDEV(WALK, 20, 1.0)),
        (
            "stdev-unbiased-numpy-ddof1",
            lambda: ours(Stdev, 20, False),
            lambda: numpy.concatenate([numpy.full(19, numpy.nan), sliding_window_view(WALK, 20).std(axis=1, ddof=1)]),
        ),
        # TA-Lib's CCI reads the typical price (h + l + c) / 3; with all three equal
        # to the source it is the CCI of the source, up to that division's rounding.
        ("cci-of-source-talib-cci-with-equal-hlc", lambda: ours(Cci, 14), lambda: talib.CCI(WALK, WALK, WALK, 14)),
    ],
    ids=lambda v: v if isinstance(v, str) else "",
)
def test_agreement_with_peers_within_rounding(name, values, reference):
    ours_values, peer = values(), reference()
    assert numpy.allclose(ours_values[WARM:], peer[WARM:], rtol=1e-9, atol=1e-9)
    assert numpy.isnan(ours_values[:5]).all()


def test_cci_flat_window_is_nan_where_talib_gives_zero():
    flat = numpy.full(20, 50.0)
    assert talib.CCI(flat, flat, flat, 5)[-1] == 0.0
    assert math.isnan(Cci(context(20)).collect(list(flat), 5)[-1])
