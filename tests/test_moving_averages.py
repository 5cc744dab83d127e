"""The moving-average classes of _lib: swma, sma, ema, rma, wma, lwma, hma and vwma."""

import math

import numpy as np
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import HMA, SMMA, VWMA
from talipp.ohlcv import OHLCV

from _lib import (
    Incr_fn_ema_2a53d4 as Ema,
    Incr_fn_hma_681e10 as Hma,
    Incr_fn_lwma_f1c565 as Lwma,
    Incr_fn_rma_64b925 as Rma,
    Incr_fn_sma_efc602 as Sma,
    Incr_fn_swma_9db850 as Swma,
    Incr_fn_vwma_1af19a as Vwma,
    Incr_fn_wma_840759 as Wma,
)
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, bits, next_and_collect

NAN = math.nan
OMIT = object()  # an argument left out of the call

WITH_LENGTH = [Sma, Ema, Rma, Wma, Lwma, Hma, Vwma]
ALL = [Swma, *WITH_LENGTH]


def context(count, volumes=None):
    volumes = volumes or [1.0] * count
    return Ctx(Ohlcv.from_bars([OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0, volume=v) for v in volumes[:count]]))


def run_next(cls, sources, length=OMIT, volumes=None):
    """One fresh object stepped with next, one bar per source value."""
    ctx = context(len(sources), volumes)
    average = cls(ctx)
    results = []
    for src in sources:
        ctx.next()
        results.append(average.next(src) if length is OMIT else average.next(src, length))
    return results


# ---- Hand-computed vectors -----------------------------------------------------

HAND_VECTORS = [
    ("sma 3 over 1, 2, 3, 4", Sma, [1, 2, 3, 4], 3, [NAN, NAN, 2.0, 3.0]),
    ("sma 3: a NaN counts as 0 and the third number arrives on step 4", Sma, [1, NAN, 2, 3, 4], 3,
     [NAN, NAN, NAN, 5 / 3, 3.0]),
    ("sma 0: the window drops the value it adds, 0 / 0", Sma, [1, 2], 0, [NAN, NAN]),
    ("sma -2: never waits, drops nothing, divides by -2", Sma, [1, 2, 3], -2, [-0.5, -1.5, -3.0]),
    ("ema 3 over 1, 2, 3, 4, 5: seed 2, then alpha 0.5", Ema, [1, 2, 3, 4, 5], 3, [NAN, NAN, 2.0, 3.0, 4.0]),
    ("ema 2: a NaN after warm-up restarts from the window's simple average (0 + 5) / 2, as sma gives it",
     Ema, [1, 3, NAN, 5], 2, [NAN, 2.0, NAN, 2.5]),
    ("ema -2 over 1, 2: seed -0.5, then alpha 2 / (-2 + 1) = -2", Ema, [1, 2], -2, [-0.5, 3 * -0.5 + -2 * 2]),
    ("rma 3 over 1, 2, 3, 6: seed 2, then alpha 1/3", Rma, [1, 2, 3, 6], 3,
     [NAN, NAN, 2.0, (1.0 - 1.0 / 3.0) * 2.0 + (1.0 / 3.0) * 6.0]),
    ("rma -1 over 1, 2: seed -1, then alpha -1", Rma, [1, 2], -1, [-1.0, 2 * -1.0 + -1 * 2.0]),
    ("rma 0: the seed never has a value", Rma, [1, 2, 3], 0, [NAN, NAN, NAN]),
    ("wma 2 over 1, 3: (2*2*3 + 2*1*1) / 6", Wma, [1, 3], 2, [NAN, 14 / 6]),
    ("wma 3 over 1, 2, 3, NaN: weights 9, 6, 3; a NaN in the window", Wma, [1, 2, 3, NAN], 3,
     [NAN, NAN, 42 / 18, NAN]),
    ("lwma 2 over 1, 3: (2*2*3 + 2*1*1) / 6", Lwma, [1, 3], 2, [NAN, 14 / 6]),
    ("lwma 0 and the window loop's negative offsets", Lwma, [1, 2], 0, [NAN, NAN]),
    ("lwma -3", Lwma, [1, 2, 3, 4], -3, [NAN] * 4),
    ("hma 2 over 1, 2, 3: windows 1, 2, 1, so raw = 2 * src - wma(src, 2)", Hma, [1, 2, 3], 2,
     [NAN, 2 * 2.0 - 10 / 6, 2 * 3.0 - 16 / 6]),
    ("vwma 2: (1*1 + 3*3) / 2 over (1 + 3) / 2", Vwma, [1, 3], 2, [NAN, 5.0 / 2.0]),
    ("swma over 1 .. 5: weights 1, 2, 2, 1 over 6, oldest first", Swma, [1, 2, 3, 4, 5], OMIT,
     [NAN, NAN, NAN, ((1 / 6 + (2 * 2) / 6) + (2 * 3) / 6) + 4 / 6, ((2 / 6 + (2 * 3) / 6) + (2 * 4) / 6) + 5 / 6]),
    ("swma: a NaN leaves the window after four steps", Swma, [NAN, 6, 6, 6, 6], OMIT, [NAN] * 4 + [6.0]),
]


@pytest.mark.parametrize("cls, sources, length, expected",
                         [case[1:] for case in HAND_VECTORS], ids=[case[0] for case in HAND_VECTORS])
def test_hand_computed_vectors(cls, sources, length, expected):
    volumes = [1.0, 3.0] if cls is Vwma else None
    assert bits(run_next(cls, [float(s) for s in sources], length, volumes)) == bits(expected)


@pytest.mark.parametrize("length", [1, 0, -5, -(2**63)])
def test_hma_without_a_half_window_is_nan_on_every_step(length):
    # 1 and 0 have no half window; negative lengths have no square root either.
    assert bits(run_next(Hma, [float(i) for i in range(1, 30)], length)) == ["nan"] * 29


def test_hma_default_windows_are_7_14_and_3():
    values = run_next(Hma, [float(i) for i in range(1, 21)])
    # The full window fills on step 14, the final one on step 16.
    assert [math.isnan(v) for v in values] == [True] * 15 + [False] * 5
    # On the line src = t a weighted average over n values lags by (n - 1) / 3:
    # raw = 2 * (t - 2) - (t - 13/3) = t + 1/3, and its average over 3 steps
    # lags by 2/3, which gives t - 1/3.
    assert values[15:] == pytest.approx([t - 1 / 3 for t in range(16, 21)], rel=1e-12)


@pytest.mark.parametrize("cls", WITH_LENGTH)
@pytest.mark.parametrize("length", [10**15, -(10**15), 2**63 - 1, -(2**63)])
def test_huge_lengths_answer_at_once(cls, length):
    values = run_next(cls, [1.0, 2.0, 3.0], length)
    if cls in (Sma, Ema, Rma, Vwma) and length < 0:
        # The window sum never waits for a negative length and drops nothing.
        assert all(not math.isnan(v) for v in values)
    else:
        assert bits(values) == ["nan"] * 3


def test_vwma_takes_its_volumes_from_the_bars():
    sources = [1.0, 2.0, 4.0]
    assert run_next(Vwma, sources, 2, volumes=[1.0, 1.0, 1.0])[2] == 3.0
    assert run_next(Vwma, sources, 2, volumes=[1.0, 1.0, 3.0])[2] == (2.0 + 12.0) / 4.0
    # Bars without volume give 0 / 0, also once the window is full.
    assert bits(run_next(Vwma, sources, 2, volumes=[0.0, 0.0, 0.0])) == ["nan"] * 3


def test_vwma_collect_pairs_each_source_with_its_own_bar():
    volumes = [1.0, 2.0, 3.0, 4.0]
    sources = [5.0, 6.0, 7.0, 8.0]
    ctx = context(4, volumes)
    average = Vwma(ctx)
    ctx.next()
    first = average.next(sources[0], 2)
    # collect resumes at bar 1 and takes the list element of each bar's index.
    rest = average.collect(sources, 2)
    assert bits([first, *rest]) == bits(run_next(Vwma, sources, 2, volumes))
    assert rest[-1] == (7.0 * 3.0 + 8.0 * 4.0) / 2.0 / ((3.0 + 4.0) / 2.0)


# ---- Arguments and defaults ----------------------------------------------------

@pytest.mark.parametrize("cls", WITH_LENGTH)
def test_length_omitted_none_and_14_agree(cls):
    sources = [float(i % 7) * 1.5 + i for i in range(25)]
    volumes = [1.0 + i % 3 for i in range(25)]
    omitted = run_next(cls, sources, volumes=volumes)
    assert bits(run_next(cls, sources, None, volumes)) == bits(omitted)
    assert bits(run_next(cls, sources, 14, volumes)) == bits(omitted)
    ctx = context(25, volumes)
    assert bits(cls(ctx).collect(sources)) == bits(omitted)


@pytest.mark.parametrize("cls", ALL)
def test_source_omitted_is_nan(cls):
    ctx = context(20)
    average = cls(ctx)
    for _ in range(20):
        ctx.next()
        assert math.isnan(average.next())
    assert bits(cls(context(20)).collect()) == ["nan"] * 20


SIGNATURES = [
    (Swma, "($self, _14945_src=...)"),
    (Sma, "($self, _14947_src=..., _14948_length=None)"),
    (Ema, "($self, _14950_src=..., _14951_length=None)"),
    (Rma, "($self, _14953_src=..., _14954_length=None)"),
    (Wma, "($self, _14956_src=..., _14957_length=None)"),
    (Lwma, "($self, _14959_src=..., _14960_length=None)"),
    (Hma, "($self, _14962_src=..., _14963_length=None)"),
    (Vwma, "($self, _14965_src=..., _14966_length=None)"),
]


PARAMETERS = {cls: [part.split("=")[0] for part in signature[1:-1].split(", ")[1:]] for cls, signature in SIGNATURES}


@pytest.mark.parametrize("cls, signature", SIGNATURES, ids=[cls.__name__ for cls, _ in SIGNATURES])
def test_argument_names(cls, signature):
    assert cls.next.__text_signature__ == signature == cls.collect.__text_signature__
    # Keyword calls spell the full names, numeric prefix included.
    values = [5.0, 1][:len(PARAMETERS[cls])]
    ctx = context(1)
    ctx.next()
    assert bits([cls(ctx).next(**dict(zip(PARAMETERS[cls], values)))]) == bits([cls(ctx).next(*values)])


def test_swma_has_no_length():
    ctx = context(1)
    ctx.next()
    with pytest.raises(TypeError, match=r"^Incr_fn_swma_9db850\.next\(\) takes from 0 to 1 positional arguments but 2 were given$"):
        Swma(ctx).next(1.0, 2.0)


def test_two_calls_on_one_bar_count_as_two_steps():
    ctx = context(1)
    ctx.next()
    average = Sma(ctx)
    assert math.isnan(average.next(1.0, 2))
    assert average.next(3.0, 2) == 2.0


# ---- Streaming equals batch ----------------------------------------------------

prices = st.one_of(st.floats(allow_nan=True, allow_infinity=True), st.integers(-50, 50).map(float))
lengths = st.one_of(st.just(OMIT), st.none(), st.integers(-4, 20),
                    st.sampled_from([10**15, -(10**15), 2**63 - 1, -(2**63)]))


@pytest.mark.parametrize("cls", ALL)
@settings(max_examples=150, deadline=None)
@given(volumes=st.lists(prices, max_size=30), sources=st.lists(prices, max_size=36), length=lengths)
def test_next_and_collect_agree_bit_for_bit(cls, volumes, sources, length):
    bars = [OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=v) for v in volumes]
    arguments = [] if cls is Swma or length is OMIT else [length]
    # Past the end of the source list collect sees NaN, as an omitted source: next
    # is then called without it, the length going by name.
    streamed, batch = next_and_collect(
        lambda: Ctx(Ohlcv.from_bars(bars)), cls, sources, 0,
        scalars=arguments, scalar_names=PARAMETERS[cls][1 : 1 + len(arguments)],
    )
    assert_same_values(batch, streamed)


# ---- Peer libraries on a realistic series --------------------------------------

def random_walk(count=400, seed=7):
    generator = np.random.default_rng(seed)
    closes = 100.0 + np.cumsum(generator.normal(0.0, 1.0, count))
    volumes = generator.uniform(1_000.0, 5_000.0, count)
    return closes, volumes


def collect_over(cls, closes, volumes, *length):
    ctx = Ctx(Ohlcv.from_bars([OhlcvBar(open=c, high=c, low=c, close=c, volume=v) for c, v in zip(closes, volumes)]))
    return np.array(cls(ctx).collect(list(closes), *length))


def assert_same_warm_up_and_close(ours, theirs):
    assert np.array_equal(np.isnan(ours), np.isnan(theirs))
    assert ours[~np.isnan(ours)] == pytest.approx(theirs[~np.isnan(theirs)], rel=1e-11)


@pytest.mark.parametrize("cls, talib_function", [(Sma, talib.SMA), (Ema, talib.EMA), (Wma, talib.WMA), (Lwma, talib.WMA)],
                         ids=["sma", "ema", "wma", "lwma"])
@pytest.mark.parametrize("length", [3, 14, 50])
def test_matches_talib(cls, talib_function, length):
    closes, volumes = random_walk()
    assert_same_warm_up_and_close(collect_over(cls, closes, volumes, length), talib_function(closes, length))


def test_swma_matches_talib_trima_of_period_4():
    # A triangular average over four values has the weights 1, 2, 2, 1.
    closes, volumes = random_walk()
    assert_same_warm_up_and_close(collect_over(Swma, closes, volumes), talib.TRIMA(closes, 4))


def talipp_values(indicator):
    return np.array([NAN if value is None else value for value in indicator])


@pytest.mark.parametrize("length", [3, 14, 50])
def test_rma_matches_talipp_smma(length):
    closes, volumes = random_walk()
    assert_same_warm_up_and_close(collect_over(Rma, closes, volumes, length), talipp_values(SMMA(length, list(closes))))


@pytest.mark.parametrize("length", [3, 14, 50])
def test_vwma_matches_talipp(length):
    closes, volumes = random_walk()
    peer = VWMA(length, [OHLCV(c, c, c, c, v) for c, v in zip(closes, volumes)])
    assert_same_warm_up_and_close(collect_over(Vwma, closes, volumes, length), talipp_values(peer))


@pytest.mark.parametrize("length", [4, 14, 50])
def test_hma_matches_talipp_which_starts_its_final_window_later(length):
    # talipp feeds its final window only once the full-length average has had
    # trunc(sqrt(L)) values, so its first value comes trunc(sqrt(L)) - 1 steps
    # after ours; from there the windows are the same.
    closes, volumes = random_walk()
    ours = collect_over(Hma, closes, volumes, length)
    theirs = talipp_values(HMA(length, list(closes)))
    delay = math.isqrt(length) - 1
    first = length + math.isqrt(length) - 2
    assert np.isnan(ours[:first]).all() and not np.isnan(ours[first:]).any()
    assert np.isnan(theirs[:first + delay]).all()
    assert ours[first + delay:] == pytest.approx(theirs[first + delay:], rel=1e-11)
