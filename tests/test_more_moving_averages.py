"""The double and triple exponential averages, the Fibonacci-weighted average and momentum."""

import math

import numpy as np
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import DEMA, TEMA

from _lib import (
    Incr_fn_dema_666759 as Dema,
    Incr_fn_fwma_332bce as Fwma,
    Incr_fn_momentum_e41340 as Momentum,
    Incr_fn_tema_3d0e79 as Tema,
)
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, bits, next_and_collect

NAN = math.nan
INF = math.inf
HUGE = 10**15
OMIT = object()  # an argument left out of the call

# Class, parameter names in order, default length.
CLASSES = [
    (Dema, ("_15187_src", "_15188_length"), 9),
    (Fwma, ("_15197_src", "_15198_length"), 14),
    (Tema, ("_15212_src", "_15213_length"), 9),
    (Momentum, ("_15173_src", "_15174_length"), 10),
]
IDS = ["dema", "fwma", "tema", "momentum"]


def context(count):
    return Ctx(Ohlcv.from_bars([OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=10.0)] * count))


def stepped(cls, sources, length=OMIT):
    """One fresh object stepped with next, one bar per source value."""
    ctx = context(len(sources))
    indicator = cls(ctx)
    results = []
    for src in sources:
        ctx.next()
        results.append(indicator.next(src) if length is OMIT else indicator.next(src, length))
    return results


# ---- The Fibonacci weights, transcribed -------------------------------------------

PHI = 1.618033988749895
SQRT5 = 2.23606797749979


def binet(m):
    """F(m) by Binet's formula with the C library's pow, as the average computes it."""
    power = math.pow(PHI, m)
    return (power - math.pow(-1.0, m) / power) / SQRT5


def fwma_reference(history, n):
    """The average over `history` (oldest first) with length n: i walks 0 .. n - 1,
    downward when n - 1 < 0; src[i] is 0 when missing, NaN or i < 0."""
    step = -1 if n - 1 < 0 else 1
    weighted = weight_sum = 0.0
    for i in range(0, n - 1 + step, step):
        value = history[-1 - i] if 0 <= i < len(history) else 0.0
        weight = binet(n - i)
        weighted = weighted + weight * (0.0 if math.isnan(value) else value)
        weight_sum = weight_sum + weight
    return weighted / weight_sum


# ---- Hand-computed vectors -------------------------------------------------------

HAND_VECTORS = [
    # Length 3 has alpha 0.5; on the line 1, 2, 3, ... the first EMA is t - 1
    # from step 3, the second (seeded by its first three values 2, 3, 4) is t - 2
    # from step 5, and 2 * (t - 1) - (t - 2) gives the line back.
    ("dema 3 on a line: no lag once both averages run", Dema, [1, 2, 3, 4, 5, 6], 3, [NAN] * 4 + [5.0, 6.0]),
    # The third EMA seeds on 3, 4, 5 at step 7: (3 * 6 - 3 * 5) + 4.
    ("tema 3 on a line", Tema, [1, 2, 3, 4, 5, 6, 7, 8], 3, [NAN] * 6 + [7.0, 8.0]),
    ("dema 1 is the source", Dema, [3, -1, 2.5], 1, [3.0, -1.0, 2.5]),
    ("tema 1 is the source", Tema, [3, -1, 2.5], 1, [3.0, -1.0, 2.5]),
    ("dema 0: the seed divides by 0", Dema, [1, 2, 3], 0, [NAN] * 3),
    ("tema 0", Tema, [1, 2, 3], 0, [NAN] * 3),
    ("dema 3: a NaN source after warm-up", Dema, [1, 2, 3, 4, 5, NAN], 3, [NAN] * 4 + [5.0, NAN]),
    ("momentum 2 over 1, 2, 4, 8", Momentum, [1, 2, 4, 8], 2, [NAN, NAN, 3.0, 6.0]),
    ("momentum 0: against itself, NaN for inf - inf", Momentum, [2, INF, NAN], 0, [0.0, NAN, NAN]),
    ("momentum -1: a negative look-back is na", Momentum, [1, 2], -1, [NAN, NAN]),
    ("momentum 1 with NaN inputs", Momentum, [1, NAN, 3, 5], 1, [NAN, NAN, NAN, 2.0]),
    ("momentum 10 (default): NaN on the first 10 steps", Momentum, list(range(12)), OMIT, [NAN] * 10 + [10.0, 10.0]),
    # Weights F(0) = 0 on src[0] and F(1) on the missing src[-1]: 0 / F(1).
    ("fwma 0 is 0", Fwma, [4, -2], 0, [0.0, 0.0]),
    ("fwma 0: an infinite source times F(0) = 0 is NaN", Fwma, [INF], 0, [NAN]),
]


@pytest.mark.parametrize("cls, sources, length, expected",
                         [case[1:] for case in HAND_VECTORS], ids=[case[0] for case in HAND_VECTORS])
def test_hand_computed_vectors(cls, sources, length, expected):
    sources = [float(s) for s in sources]
    assert bits(stepped(cls, sources, length)) == bits(expected)
    arguments = [] if length is OMIT else [length]
    assert bits(cls(context(len(sources))).collect(sources, *arguments)) == bits(expected)


@pytest.mark.parametrize("length, sources", [
    (OMIT, [1.0]),  # 377 / 986 up to Binet's rounding
    (14, [1.0, 2.0, NAN, 4.0]),  # a NaN counts as 0, missing history as 0
    (1, [5.0, -3.0]),
    (2, [1.0, 3.0]),
    (3, [1.0, 2.0, 4.0, 8.0]),
    (-1, [4.0, 6.0]),  # weights F(-1) on src[0], F(0) and F(1) on nothing
    (-6, [4.0, 6.0, -1.0]),
    (1474, [1.0, 2.0, 3.0]),  # the longest lengths whose weights are all finite
    (-1474, [1.0, 2.0, 3.0]),
], ids=["default-one-value", "nan-and-missing", "length-1", "length-2", "length-3", "length-minus-1", "length-minus-6",
        "length-1474", "length-minus-1474"])
def test_fwma_follows_binet_weights_bit_for_bit(length, sources):
    n = 14 if length is OMIT else length
    expected = [fwma_reference(sources[:k + 1], n) for k in range(len(sources))]
    assert bits(stepped(Fwma, sources, length)) == bits(expected)


def test_fwma_weights_are_fibonacci_numbers():
    # F(14) = 377 over F(1) + ... + F(14) = 986; the newest value only.
    assert stepped(Fwma, [1.0])[0] == pytest.approx(377 / 986, rel=1e-14)
    # Length 3: weights 2, 1, 1 on the last three values.
    assert stepped(Fwma, [1.0, 2.0, 4.0], 3)[-1] == pytest.approx((2 * 4 + 2 + 1) / 4, rel=1e-14)
    # Length -1: F(-1) = 1 on src[0], F(1) = 1 on a missing value.
    assert stepped(Fwma, [4.0, 6.0], -1) == pytest.approx([2.0, 3.0], rel=1e-14)


@pytest.mark.parametrize("length", [1475, 5000, HUGE, 2**63 - 1, -1475, -1600, -HUGE, -(2**63)])
def test_fwma_with_an_infinite_weight_is_nan_at_once(length):
    # F(length) overflows, so the weight sum is infinite or NaN: the ratio is NaN.
    assert bits(stepped(Fwma, [1.0, 2.0, 3.0], length)) == ["nan"] * 3


FWMA_LENGTHS = [None, -1475, -1474, -40, -6, -1, 0, 1, 2, 3, 14, 200, 1474, 1475, HUGE]


@settings(max_examples=200, deadline=None)
@given(
    sources=st.lists(st.one_of(st.floats(-1e6, 1e6), st.sampled_from([NAN, 0.0, -0.0, INF])), min_size=1, max_size=25),
    plan=st.lists(st.tuples(st.sampled_from(FWMA_LENGTHS), st.integers(1, 8)), min_size=1, max_size=5),
)
def test_fwma_weights_made_once_per_length_match_the_formula_at_every_step(sources, plan):
    # The weights are kept per length and made again when it changes: every
    # step must still give what the formula gives with its weights made afresh.
    lengths = [length for length, repeat in plan for _ in range(repeat)]
    lengths = [lengths[min(k, len(lengths) - 1)] for k in range(len(sources))]
    ctx = context(len(sources))
    indicator = Fwma(ctx)
    ours, expected = [], []
    for k, (src, length) in enumerate(zip(sources, lengths)):
        ctx.next()
        ours.append(indicator.next(src, length))
        n = 14 if length is None else length
        expected.append(fwma_reference(sources[:k + 1], n) if abs(n) <= 1474 else NAN)
    assert bits(ours) == bits(expected)


@pytest.mark.parametrize("cls", [Dema, Tema, Momentum], ids=["dema", "tema", "momentum"])
@pytest.mark.parametrize("length", [HUGE, -HUGE, 2**63 - 1, -(2**63)])
def test_huge_lengths_answer_at_once(cls, length):
    values = stepped(cls, [1.0, 2.0, 3.0], length)
    if cls is Momentum or length > 0:
        assert bits(values) == ["nan"] * 3
    else:
        # The exponential averages' seed never waits for a negative length.
        assert not any(math.isnan(v) for v in values)


# ---- Arguments and defaults --------------------------------------------------------

@pytest.mark.parametrize("cls, names, default", CLASSES, ids=IDS)
def test_length_omitted_none_and_default_agree(cls, names, default):
    sources = [float(i % 7) * 1.5 + i for i in range(40)]
    omitted = stepped(cls, sources)
    assert bits(stepped(cls, sources, None)) == bits(omitted)
    assert bits(stepped(cls, sources, default)) == bits(omitted)
    assert bits(stepped(cls, sources, default + 1)) != bits(omitted)
    assert bits(cls(context(40)).collect(sources)) == bits(omitted)
    assert bits(cls(context(40)).collect(sources, None)) == bits(omitted)


@pytest.mark.parametrize("cls, names, default", CLASSES, ids=IDS)
def test_signatures_and_keyword_names(cls, names, default):
    signature = f"($self, {names[0]}=..., {names[1]}=None)"
    assert cls.next.__text_signature__ == signature == cls.collect.__text_signature__
    keywords = dict(zip(names, (5.0, 2)))
    assert bits([cls(context(1)).next(**keywords)]) == bits([cls(context(1)).next(5.0, 2)])
    with pytest.raises(TypeError, match="unexpected keyword argument 'src'"):
        cls(context(1)).next(src=1.0)
    with pytest.raises(TypeError, match=f"^argument '{names[1]}': "):
        cls(context(2)).collect([1.0, 2.0], [2])


@pytest.mark.parametrize("cls, names, default", CLASSES, ids=IDS)
def test_source_omitted_is_nan(cls, names, default):
    ctx = context(3)
    indicator = cls(ctx)
    ctx.next()
    omitted = indicator.next()
    expected = stepped(cls, [NAN])
    assert bits([omitted]) == bits(expected)
    assert bits(cls(context(3)).collect()) == bits(stepped(cls, [NAN] * 3))


def test_two_calls_on_one_bar_are_two_steps():
    ctx = context(1)
    ctx.next()
    momentum = Momentum(ctx)
    assert math.isnan(momentum.next(1.0, 1))
    assert momentum.next(4.0, 1) == 3.0


# ---- Streaming equals batch --------------------------------------------------------

values = st.one_of(st.floats(allow_nan=True, allow_infinity=True), st.integers(-50, 50).map(float))
lengths = st.one_of(st.just(OMIT), st.none(), st.integers(-6, 20),
                    st.sampled_from([1474, 1475, -1474, -1600, HUGE, -HUGE, 2**63 - 1, -(2**63)]))


@pytest.mark.parametrize("cls, names, default", CLASSES, ids=IDS)
@settings(max_examples=120, deadline=None)
@given(bar_values=st.lists(values, max_size=30), sources=st.lists(values, max_size=36), length=lengths)
def test_next_and_collect_agree_bit_for_bit(cls, names, default, bar_values, sources, length):
    bars = [OhlcvBar(open=v, high=v, low=v, close=v, volume=v) for v in bar_values]
    arguments = [] if length is OMIT else [length]
    # Past the end of the source list collect sees NaN, as an omitted source: next
    # is then called without it, the length going by name.
    streamed, batch = next_and_collect(
        lambda: Ctx(Ohlcv.from_bars(bars)), cls, sources, 0, scalars=arguments, scalar_names=names[1 : 1 + len(arguments)]
    )
    assert_same_values(batch, streamed)


# ---- Peer libraries on a realistic series -------------------------------------------

def random_walk(count=400, seed=11):
    return 100.0 + np.cumsum(np.random.default_rng(seed).normal(0.0, 1.0, count))


def collect_over(cls, closes, *length):
    return np.array(cls(context(len(closes))).collect(list(closes), *length))


def talipp_values(indicator):
    return np.array([NAN if value is None else value for value in indicator])


def assert_same_warm_up_and_close(ours, theirs):
    assert np.array_equal(np.isnan(ours), np.isnan(theirs))
    assert ours[~np.isnan(ours)] == pytest.approx(theirs[~np.isnan(theirs)], rel=1e-11)


@pytest.mark.parametrize("cls, talib_function, talipp_class", [(Dema, talib.DEMA, DEMA), (Tema, talib.TEMA, TEMA)],
                         ids=["dema", "tema"])
@pytest.mark.parametrize("length", [3, 9, 30])
def test_matches_talib_and_talipp(cls, talib_function, talipp_class, length):
    closes = random_walk()
    ours = collect_over(cls, closes, length)
    assert_same_warm_up_and_close(ours, talib_function(closes, length))
    assert_same_warm_up_and_close(ours, talipp_values(talipp_class(length, list(closes))))


@pytest.mark.parametrize("length", [1, 10, 25])
def test_momentum_equals_talib_mom_exactly(length):
    closes = random_walk()
    assert bits(collect_over(Momentum, closes, length)) == bits(talib.MOM(closes, length))
