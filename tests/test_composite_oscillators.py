"""The composite oscillators: Connors RSI, Coppock curve, stochastic RSI and Know Sure Thing."""

import math

import numpy as np
import pytest
import talib
from hypothesis import given, settings
from hypothesis import strategies as st
from talipp.indicators import KST, CoppockCurve, StochRSI

from _lib import (
    Incr_fn_connors_rsi_f62bc9 as ConnorsRsi,
    Incr_fn_coppock_curve_493727 as Coppock,
    Incr_fn_know_sure_thing_be210c as Kst,
    Incr_fn_stochastic_rsi_412dd0 as StochRsi,
)
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, bits, next_and_collect

NAN = math.nan
INF = math.inf
HUGE = 10**15

# Class, parameter names in order, default of each length.
CLASSES = [
    (ConnorsRsi, ("_15047_src", "_15048_rsi_length", "_15049_up_down_length", "_15050_roc_length"), (3, 2, 100)),
    (Coppock, ("_15056_src", "_15057_wma_length", "_15058_long_roc_length", "_15059_short_roc_length"), (10, 14, 11)),
    (StochRsi, ("_15088_src", "_15089_stoch_length", "_15090_rsi_length", "_15091_k", "_15092_d"), (14, 14, 3, 3)),
    (Kst, ("_15156_src", "_15157_roc_length1", "_15158_roc_length2", "_15159_roc_length3", "_15160_roc_length4",
           "_15161_sma_length1", "_15162_sma_length2", "_15163_sma_length3", "_15164_sma_length4", "_15165_sig_length"),
     (10, 15, 20, 30, 10, 10, 10, 15, 9)),
]
IDS = ["connors_rsi", "coppock_curve", "stochastic_rsi", "know_sure_thing"]
PAIRS = (StochRsi, Kst)  # the classes whose result is a pair


def context(count):
    return Ctx(Ohlcv.from_bars([OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=10.0)] * count))


def stepped(cls, sources, *lengths):
    """One fresh object stepped with next, one bar per source value."""
    ctx = context(len(sources))
    indicator = cls(ctx)
    results = []
    for src in sources:
        ctx.next()
        results.append(indicator.next(src, *lengths))
    return results


# ---- Hand-computed vectors -------------------------------------------------------

S3 = 100 * (8 - 3) / 3 + 100 * (8 - 5) / 5
S2 = 100 * (5 - 2) / 2 + 100 * (5 - 3) / 3
POWERS = [1.0, 2.0, 4.0, 8.0, 16.0]  # rates of change over 1 to 4 steps: 100, 300, 700, 1500

HAND_VECTORS = [
    # Lengths 1: each RSI is 100 on a rise and 0 on a fall; the streak runs -1
    # (first step), 1, 2, -1, -2, 1; the rates of change NaN, 100, 100, -25,
    # -66.7, 400 rank 0 (against the first step's NaN), 100, 0, 0, 100.
    ("connors 1, 1, 1", ConnorsRsi, [1, 2, 4, 3, 1, 5], (1, 1, 1), [NAN, (100 + 100 + 0) / 3, 100.0, 0.0, 0.0, 100.0]),
    ("connors: no rank while the bar index is below roc_length", ConnorsRsi, [1, 2, 4, 3, 1, 5], (1, 1, 5), [NAN] * 5 + [
        (100 + 100 + 100 * 4 / 5) / 3]),
    # Rates NaN, 100, 25, -20, -50 and 100 again on bar 5: the earlier 100 counts as at or below it, so the
    # rank is 4 / 5, where counting only rates strictly below would give 3 / 5.
    ("connors: a rate of change equal to an earlier one counts", ConnorsRsi, [2, 4, 5, 4, 2, 4], (1, 1, 5),
     [NAN] * 5 + [(100 + 100 + 100 * 4 / 5) / 3]),
    # The streak runs -1 (first step, as after a fall), -2, 1: changes -1 and +3 give a streak RSI over 2 of
    # 75, where a first streak of 0 (0, -1, 1) would give 66.7.
    ("connors: the first bar's streak is -1", ConnorsRsi, [3, 2, 3], (1, 2, 1), [NAN, NAN, (100 + 75 + 100) / 3]),
    ("connors: roc_length 0 has nothing to rank against", ConnorsRsi, [1, 2, 4, 3], (1, 1, 0), [NAN] * 4),
    ("connors: roc_length -3", ConnorsRsi, [1, 2, 4, 3], (1, 1, -3), [NAN] * 4),
    # Sums of roc(2) and roc(1): NaN, NaN, 250, S2, S3; weights 4 and 2 over 6.
    ("coppock 2, 2, 1", Coppock, [1, 2, 3, 5, 8], (2, 2, 1), [NAN, NAN, NAN, (4 * S2 + 2 * 250.0) / 6, (4 * S3 + 2 * S2) / 6]),
    ("coppock: wma_length 0", Coppock, [1, 2, 3, 5, 8], (0, 2, 1), [NAN] * 5),
    ("coppock: wma_length -2", Coppock, [1, 2, 3, 5, 8], (-2, 2, 1), [NAN] * 5),
    ("coppock: a negative roc length has no look-back", Coppock, [1, 2, 3], (1, -1, 1), [NAN] * 3),
    ("coppock: roc lengths 0 compare with themselves", Coppock, [1, 2, 3], (1, 0, 0), [0.0] * 3),
    # RSI over 1: NaN, 100, 0, 100, 100, 0. Stochastic over 2 steps: NaN (one
    # step), NaN (one RSI: 0 / 0), 0, 100, NaN (flat: 0 / 0), 0. %K over 1 step
    # counts the NaN as 0 once it has warmed up, as every window sum does.
    ("stochastic rsi 2, 1, 1, 2", StochRsi, [1, 2, 1, 2, 3, 1], (2, 1, 1, 2),
     [(NAN, NAN), (NAN, NAN), (0.0, NAN), (100.0, 50.0), (0.0, 50.0), (0.0, 0.0)]),
    ("stochastic rsi: a rising source has a flat RSI window", StochRsi, list(range(20)), (), [(NAN, NAN)] * 20),
    # Rates over 1 to 4 steps, averaged over 1 step: ((100 + 2 * 300) + 3 * 700) + 4 * 1500.
    ("kst rates 1, 2, 3, 4", Kst, POWERS, (1, 2, 3, 4, 1, 1, 1, 1, 1), [(NAN, NAN)] * 4 + [(8800.0, 8800.0)]),
    # Reversed: ((1500 + 2 * 700) + 3 * 300) + 4 * 100.
    ("kst rates 4, 3, 2, 1", Kst, POWERS, (4, 3, 2, 1, 1, 1, 1, 1, 1), [(NAN, NAN)] * 4 + [(4200.0, 4200.0)]),
    # roc(1) = 100 throughout; averaged over 1, 1, 1, 2 and a signal over 2.
    ("kst sma lengths and signal", Kst, POWERS, (1, 1, 1, 1, 1, 1, 1, 2, 2),
     [(NAN, NAN), (NAN, NAN), (1000.0, NAN), (1000.0, 1000.0), (1000.0, 1000.0)]),
    ("kst: sig_length 0", Kst, POWERS, (1, 1, 1, 1, 1, 1, 1, 1, 0), [(NAN, NAN)] + [(1000.0, NAN)] * 4),
]


@pytest.mark.parametrize("cls, sources, lengths, expected",
                         [case[1:] for case in HAND_VECTORS], ids=[case[0] for case in HAND_VECTORS])
def test_hand_computed_vectors(cls, sources, lengths, expected):
    sources = [float(s) for s in sources]
    assert bits(stepped(cls, sources, *lengths)) == bits(expected)
    assert bits(cls(context(len(sources))).collect(sources, *lengths)) == bits(expected)


def test_warm_up_with_the_defaults():
    walk = list(random_walk(80))
    kst = stepped(Kst, walk)
    # a4 needs 31 values for its rate and 15 rates: step 45; the signal nine KST values more.
    assert [math.isnan(k) for k, _ in kst] == [True] * 44 + [False] * 36
    assert [math.isnan(s) for _, s in kst] == [True] * 52 + [False] * 28
    # The 14-step rate needs 15 values, the weighted average 10 sums: step 24.
    assert [math.isnan(v) for v in stepped(Coppock, walk)] == [True] * 23 + [False] * 57
    # The RSI from step 15, %K three stochastics later, %D three %K later.
    stochastic = stepped(StochRsi, walk)
    assert [math.isnan(k) for k, _ in stochastic] == [True] * 17 + [False] * 63
    assert [math.isnan(d) for _, d in stochastic] == [True] * 19 + [False] * 61
    # The rank waits for bar index 100 and 100 previous rates.
    assert [math.isnan(v) for v in stepped(ConnorsRsi, list(random_walk(102)))] == [True] * 100 + [False] * 2


def test_connors_rank_waits_for_the_bar_index_not_the_step_count():
    ctx = context(5)
    ctx.next()
    connors = ConnorsRsi(ctx)
    # Six steps on bar 0: the history is there, but the bar index is below 3.
    assert bits([connors.next(float(i), 1, 1, 3) for i in range(6)]) == ["nan"] * 6
    for _ in range(3):
        ctx.next()
    # Bar 3, rates NaN, inf, 100, 50, 33.3, 25 and now 40: two of the previous three are <= 40.
    assert connors.next(7.0, 1, 1, 3) == (100 + 100 + 100 * 2 / 3) / 3


def test_connors_rank_waits_for_the_objects_own_history():
    # Built on bar 50 with roc_length 5: the bar index is far enough, but the
    # first five steps have fewer than five previous rates to rank against.
    ctx = context(60)
    for _ in range(51):
        ctx.next()
    connors = ConnorsRsi(ctx)
    values = []
    for i in range(6):
        values.append(connors.next(float(1 + i), 1, 1, 5))
        ctx.next()
    assert bits(values[:5]) == ["nan"] * 5
    # Rates NaN, 100, 50, 33.3, 25 before the current 20: none is <= 20.
    assert values[5] == (100 + 100 + 0) / 3


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=IDS)
@pytest.mark.parametrize("length", [HUGE, -HUGE, 2**63 - 1, -(2**63)])
def test_huge_lengths_answer_at_once(cls, names, defaults, length):
    # Every length at once, then each alone: no hang, no allocation by the length.
    walk = list(random_walk(40))
    for j in range(len(defaults)):
        stepped(cls, walk, *(length if i == j else None for i in range(len(defaults))))
    every = stepped(cls, walk, *(length,) * len(defaults))
    if length > 0:
        # No window of that length fills.
        assert bits(every) == bits([(NAN, NAN) if cls in PAIRS else NAN] * len(walk))


# ---- Arguments and defaults --------------------------------------------------------

@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=IDS)
def test_lengths_omitted_none_and_defaults_agree(cls, names, defaults):
    walk = list(random_walk(130))
    omitted = stepped(cls, walk)
    assert bits(stepped(cls, walk, *[None] * len(defaults))) == bits(omitted)
    assert bits(stepped(cls, walk, *defaults)) == bits(omitted)
    assert bits(cls(context(len(walk))).collect(walk)) == bits(omitted)
    assert bits(cls(context(len(walk))).collect(walk, *defaults)) == bits(omitted)
    # Each length reaches the step: changing any one of them changes the values.
    for j in range(len(defaults)):
        changed = tuple(value + 1 if i == j else None for i, value in enumerate(defaults))
        assert bits(stepped(cls, walk, *changed)) != bits(omitted), names[j + 1]


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=IDS)
def test_signatures_and_keyword_names(cls, names, defaults):
    signature = "($self, " + ", ".join([f"{names[0]}=..."] + [f"{n}=None" for n in names[1:]]) + ")"
    assert cls.next.__text_signature__ == signature == cls.collect.__text_signature__
    positional = (5.0, *defaults)
    assert bits([cls(context(1)).next(**dict(zip(names, positional)))]) == bits([cls(context(1)).next(*positional)])
    with pytest.raises(TypeError, match="unexpected keyword argument 'src'"):
        cls(context(1)).next(src=1.0)
    with pytest.raises(TypeError, match=f"takes from 0 to {len(names)} positional arguments but {len(names) + 1} were given"):
        cls(context(1)).next(*positional, 1)
    # The lengths stay single values in collect.
    with pytest.raises(TypeError, match=f"^argument '{names[1]}': "):
        cls(context(2)).collect([1.0, 2.0], [2])


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=IDS)
def test_source_omitted_is_nan_and_results_are_floats_or_pairs(cls, names, defaults):
    ctx = context(3)
    indicator = cls(ctx)
    ctx.next()
    result = indicator.next()
    if cls in PAIRS:
        assert type(result) is tuple and len(result) == 2 and all(type(v) is float for v in result)
    else:
        assert type(result) is float
    assert bits([result]) == bits(stepped(cls, [NAN]))
    collected = cls(context(3)).collect()
    assert type(collected) is list and all(type(r) is type(result) for r in collected)
    assert bits(collected) == bits(stepped(cls, [NAN] * 3))


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=IDS)
def test_collect_on_the_last_bar_returns_an_empty_list(cls, names, defaults):
    ctx = context(2)
    ctx.next()
    ctx.next()
    assert cls(ctx).collect([1.0, 2.0]) == []


# ---- Streaming equals batch --------------------------------------------------------

values = st.one_of(st.floats(allow_nan=True, allow_infinity=True), st.integers(-50, 50).map(float))
lengths = st.one_of(st.none(), st.integers(-3, 12), st.sampled_from([HUGE, -HUGE, 2**63 - 1, -(2**63)]))


@pytest.mark.parametrize("cls, names, defaults", CLASSES, ids=IDS)
@settings(max_examples=120, deadline=None)
@given(data=st.data())
def test_next_and_collect_agree_bit_for_bit(cls, names, defaults, data):
    bar_values = data.draw(st.lists(values, max_size=30), label="bars")
    sources = data.draw(st.lists(values, max_size=36), label="sources")
    # Each length given (an int or None) or left out.
    given_lengths = {}
    for name in names[1:]:
        if data.draw(st.booleans(), label=f"give {name}"):
            given_lengths[name] = data.draw(lengths, label=name)

    bars = [OhlcvBar(open=v, high=v, low=v, close=v, volume=v) for v in bar_values]
    # Past the end of the source list collect sees NaN, as an omitted source.
    streamed, batch = next_and_collect(lambda: Ctx(Ohlcv.from_bars(bars)), cls, sources, 0, **given_lengths)
    assert_same_values(batch, streamed)


# ---- Peer libraries and references on a realistic series -----------------------------

def random_walk(count=400, seed=5):
    return 100.0 + np.cumsum(np.random.default_rng(seed).normal(0.0, 1.0, count))


def collect_over(cls, closes, *lengths):
    return cls(context(len(closes))).collect(list(closes), *lengths)


def column(results, index=None):
    return np.array([r if index is None else r[index] for r in results], dtype=float)


def talipp_values(indicator, field=None):
    """talipp's outputs (or one field of them) with None as NaN."""
    values = []
    for value in indicator:
        if value is not None and field:
            value = getattr(value, field)
        values.append(NAN if value is None else value)
    return np.array(values, dtype=float)


def assert_same_warm_up_and_close(ours, theirs):
    assert np.array_equal(np.isnan(ours), np.isnan(theirs))
    assert ours[~np.isnan(ours)] == pytest.approx(theirs[~np.isnan(theirs)], rel=1e-9, abs=1e-9)


def test_coppock_matches_talipp():
    closes = random_walk()
    assert_same_warm_up_and_close(column(collect_over(Coppock, closes)), talipp_values(CoppockCurve(11, 14, 10, list(closes))))


def test_kst_matches_talipp():
    closes = random_walk()
    ours = collect_over(Kst, closes)
    theirs = KST(10, 10, 15, 10, 20, 10, 30, 15, 9, list(closes))
    assert_same_warm_up_and_close(column(ours, 0), talipp_values(theirs, "kst"))
    assert_same_warm_up_and_close(column(ours, 1), talipp_values(theirs, "signal"))


def test_stochastic_rsi_matches_talipp_and_talib_once_the_first_window_is_full_of_rsi_values():
    # Our stochastic starts as soon as the RSI has two values, over the part of
    # its window the RSI covers; talipp and TA-Lib wait for a full window of 14
    # RSI values (step 28). From %D's first full-window value on (step 32) all agree.
    closes = random_walk()
    ours = collect_over(StochRsi, closes)
    theirs = StochRSI(14, 14, 3, 3, list(closes))
    full = 31
    assert not np.isnan(column(ours, 0)[17:]).any() and np.isnan(talipp_values(theirs, "k")[:full - 2]).all()
    assert column(ours, 0)[full:] == pytest.approx(talipp_values(theirs, "k")[full:], rel=1e-9, abs=1e-9)
    assert column(ours, 1)[full:] == pytest.approx(talipp_values(theirs, "d")[full:], rel=1e-9, abs=1e-9)
    # TA-Lib's fast %D over a 14-step stochastic of RSI(14) is our %K.
    _, talib_fastd = talib.STOCHRSI(closes, timeperiod=14, fastk_period=14, fastd_period=3)
    assert column(ours, 0)[full:] == pytest.approx(talib_fastd[full:], rel=1e-9, abs=1e-9)


def wilder_rsi(values, length):
    """Wilder's RSI, both averages seeded with the mean of the first `length` changes."""
    changes = np.diff(values)
    gains, losses = np.maximum(changes, 0.0), np.maximum(-changes, 0.0)
    result = np.full(len(values), NAN)
    up, down = gains[:length].mean(), losses[:length].mean()
    for i in range(length, len(values)):
        if i > length:
            up = (up * (length - 1) + gains[i - 1]) / length
            down = (down * (length - 1) + losses[i - 1]) / length
        with np.errstate(divide="ignore", invalid="ignore"):
            result[i] = 100.0 - 100.0 / (1.0 + np.float64(up) / np.float64(down))
    return result


def connors_reference(closes, rsi_length, up_down_length, roc_length):
    """Connors RSI as a plain recipe: the streak, Wilder's RSIs and the percent
    rank of the one-step rate of change among the previous roc_length (<=)."""
    streak = np.zeros(len(closes))
    streak[0] = -1.0
    for i in range(1, len(closes)):
        if closes[i] == closes[i - 1]:
            streak[i] = 0.0
        elif closes[i] > closes[i - 1]:
            streak[i] = streak[i - 1] + 1 if streak[i - 1] > 0 else 1.0
        else:
            streak[i] = streak[i - 1] - 1 if streak[i - 1] < 0 else -1.0
    rates = np.concatenate([[NAN], 100.0 * (closes[1:] - closes[:-1]) / closes[:-1]])
    rank = np.full(len(closes), NAN)
    for i in range(roc_length, len(closes)):
        previous = rates[i - roc_length:i]
        rank[i] = 100.0 * np.sum(previous <= rates[i]) / roc_length
    return (wilder_rsi(closes, rsi_length) + wilder_rsi(streak, up_down_length) + rank) / 3.0


@pytest.mark.parametrize("lengths", [(3, 2, 100), (5, 3, 20)])
def test_connors_rsi_matches_a_plain_recipe(lengths):
    # Whole-number prices, so unchanged closes (a streak of 0) occur too.
    closes = np.round(random_walk(400, seed=3))
    assert (np.diff(closes) == 0).any()
    assert_same_warm_up_and_close(column(collect_over(ConnorsRsi, closes, *lengths)), connors_reference(closes, *lengths))


@pytest.mark.parametrize("roc_length", [5, 20])
def test_connors_rsi_differs_from_talib_by_the_earlier_rates_equal_to_the_current_one(roc_length):
    # TA-Lib's CRSI ranks only the rates strictly below the current one, starts its streak on bar 1
    # and ranks only rates of change that exist: its first value comes a bar later, and once the
    # first bar's streak has faded from the streak RSI the two differ by 100 / (3 x roc_length) for
    # each earlier rate in the window equal to the current one.
    closes = np.round(random_walk(400, seed=3))
    ours = column(collect_over(ConnorsRsi, closes, 3, 2, roc_length))
    theirs = talib.CRSI(closes, 3, 2, roc_length)
    assert (np.flatnonzero(~np.isnan(ours))[0], np.flatnonzero(~np.isnan(theirs))[0]) == (roc_length, roc_length + 1)
    rates = np.concatenate([[NAN], 100.0 * (closes[1:] - closes[:-1]) / closes[:-1]])
    equal = np.array([np.sum(rates[i - roc_length:i] == rates[i]) for i in range(100, len(closes))])
    assert equal.max() >= 2
    assert ours[100:] - theirs[100:] == pytest.approx(equal * 100.0 / (3 * roc_length), abs=1e-9)
