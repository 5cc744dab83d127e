"""Condition indicators: crossover, crossunder, cross and barssince."""

import math
import random

import numpy
import pandas
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _lib import Incr_fn_barssince_dcceac, Incr_fn_cross_7222e8, Incr_fn_crossover_90b170, Incr_fn_crossunder_5ce9b1
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import assert_same_values, next_and_collect

NAN = math.nan
INF = math.inf
CROSSINGS = [Incr_fn_crossover_90b170, Incr_fn_crossunder_5ce9b1, Incr_fn_cross_7222e8]


def context(count):
    """A fresh context over `count` plain bars: these indicators read no prices."""
    return Ctx(Ohlcv.from_bars([OhlcvBar(None, None, 1.0, 2.0, 0.5, 1.5, 10.0) for _ in range(count)]))


def streamed(cls, count, args_at):
    """next on every bar, stepping the context with Ctx.next()."""
    ctx = context(count)
    obj = cls(ctx)
    values = []
    while (index := ctx.next()) is not None:
        values.append(obj.next(*args_at(index)))
    return values


# ---- Crossing tests ----------------------------------------------------------


@pytest.mark.parametrize(
    "a, b, crossover, crossunder, cross",
    [
        # a rises through b; the first step has no previous values and gives False.
        ([1.0, 3.0], [2.0, 2.0], [False, True], [False, False], [False, True]),
        # A touch on the previous step (2 against 2) counts for crossover, not for cross.
        ([2.0, 3.0], [2.0, 2.0], [False, True], [False, False], [False, False]),
        ([2.0, 1.0], [2.0, 2.0], [False, False], [False, True], [False, False]),
        ([3.0, 1.0, 3.0], [2.0, 2.0, 2.0], [False, False, True], [False, True, False], [False, True, True]),
        # Equal now: no crossing.
        ([1.0, 2.0], [2.0, 2.0], [False, False], [False, False], [False, False]),
        # A NaN current value gives None; a NaN previous value fails its comparison.
        ([1.0, NAN, 3.0], [2.0, 2.0, 2.0], [False, None, False], [False, None, False], [False, None, False]),
        ([1.0, 3.0, 1.0], [2.0, NAN, 2.0], [False, None, False], [False, None, False], [False, None, False]),
        # Infinities are numbers.
        ([-INF, INF], [0.0, 0.0], [False, True], [False, False], [False, True]),
    ],
)
def test_crossings_hand_computed(a, b, crossover, crossunder, cross):
    for cls, expected in zip(CROSSINGS, [crossover, crossunder, cross]):
        assert_same_values(cls(context(len(a))).collect(a, b), expected)
        assert_same_values(streamed(cls, len(a), lambda i: (a[i], b[i])), expected)


@pytest.mark.parametrize("cls", CROSSINGS)
def test_crossing_lists_are_indexed_independently_and_na_past_their_end(cls):
    # The shorter list gives NaN from bar 2 on, so those bars are None; bar 1 rises through.
    rose = cls is not Incr_fn_crossunder_5ce9b1
    assert_same_values(cls(context(4)).collect([1.0, 3.0, 1.0, 3.0], [2.0, 2.0]), [False, rose, None, None])
    assert_same_values(cls(context(2)).collect(), [None, None])
    assert_same_values([cls(context(1)).next()], [None])


@pytest.mark.parametrize("cls", CROSSINGS)
def test_crossing_collect_after_next_uses_the_lists_from_the_current_bar_on(cls):
    a, b = [9.0, 1.0, 3.0], [0.0, 2.0, 2.0]
    ctx = context(3)
    obj = cls(ctx)
    ctx.next()
    assert obj.next(5.0, 5.0) is False
    # Bar 1 compares 1 < 2 against the 5 = 5 of the call above; a[0] and b[0] are not used.
    expected = {Incr_fn_crossover_90b170: [False, True], Incr_fn_crossunder_5ce9b1: [True, False]}
    assert_same_values(obj.collect(a, b), expected.get(cls, [False, True]))


@pytest.mark.parametrize("cls", CROSSINGS)
def test_crossing_arguments(cls):
    names = cls.next.__text_signature__
    first, second = [part.split("=")[0] for part in names.strip("()").split(", ")[1:]]
    assert names == cls.collect.__text_signature__ == f"($self, {first}=..., {second}=...)"
    ctx = context(2)
    obj = cls(ctx)
    with pytest.raises(TypeError, match=f"^argument '{first}': "):
        obj.next(None, 1.0)
    with pytest.raises(TypeError, match=f"^argument '{second}': "):
        obj.collect([1.0], [1.0, None])
    with pytest.raises(TypeError, match=f"^argument '{first}': Can't extract `str` to `Vec`$"):
        obj.collect("12")
    assert not ctx.is_initialized
    assert obj.next(**{first: 3.0, second: numpy.float64(2.0)}) is False  # the first step


@pytest.mark.parametrize(
    "cls, recipe",
    [
        (Incr_fn_crossover_90b170, lambda a, b: (a > b) & (a.shift(1) <= b.shift(1))),
        (Incr_fn_crossunder_5ce9b1, lambda a, b: (a < b) & (a.shift(1) >= b.shift(1))),
        (
            Incr_fn_cross_7222e8,
            lambda a, b: ((a > b) & (a.shift(1) < b.shift(1))) | ((a < b) & (a.shift(1) > b.shift(1))),
        ),
    ],
)
def test_crossings_agree_with_the_pandas_recipe(cls, recipe):
    # Small whole numbers, so that crossings and touches are frequent.
    rng = random.Random(3)
    a = pandas.Series([float(rng.randint(-2, 2)) for _ in range(400)])
    b = pandas.Series([float(rng.randint(-2, 2)) for _ in range(400)])
    ours = cls(context(400)).collect(list(a), list(b))
    assert ours == list(recipe(a, b)) and sum(ours) > 10


# ---- barssince ---------------------------------------------------------------


@pytest.mark.parametrize(
    "conditions, expected",
    [
        ([True, False, None, False], [0, 1, 2, 3]),
        ([False, False], [None, None]),
        ([None, False, True, None, True, False], [None, None, 0, 1, 0, 1]),
        ([True, True], [0, 0]),
        ([], [None, None]),  # an omitted or short list is na on every bar past its end
        ([False, True], [None, 0, 1]),
    ],
)
def test_barssince_hand_computed(conditions, expected):
    count = len(expected)
    assert_same_values(Incr_fn_barssince_dcceac(context(count)).collect(conditions), expected)
    at = lambda i: (conditions[i],) if i < len(conditions) else ()
    assert_same_values(streamed(Incr_fn_barssince_dcceac, count, at), expected)


def test_barssince_condition_kinds():
    ctx = context(1)
    obj = Incr_fn_barssince_dcceac(ctx)
    calls = [obj.next(), obj.next(None), obj.next(numpy.bool_(True)), obj.next(numpy.bool_(False))]
    assert calls == [None, None, 0, 1]
    refused = "^argument '_14919_condition': '.*' object cannot be converted to 'PyBool'$"
    for value in [1, 0, 1.0, "x"]:
        with pytest.raises(TypeError, match=refused):
            obj.next(value)
    assert obj.next(False) == 2  # the refused calls changed nothing


@pytest.mark.parametrize(
    "argument, message",
    [
        ([True, 1], "argument '_14919_condition': 'int' object cannot be converted to 'PyBool'"),
        (None, "argument '_14919_condition': 'NoneType' object cannot be converted to 'Sequence'"),
        ("TF", "argument '_14919_condition': Can't extract `str` to `Vec`"),
    ],
)
def test_barssince_refused_collect_lists_step_nothing(argument, message):
    ctx = context(3)
    obj = Incr_fn_barssince_dcceac(ctx)
    with pytest.raises(TypeError) as raised:
        obj.collect(argument)
    assert str(raised.value) == message and not ctx.is_initialized
    assert obj.collect((False, numpy.bool_(True), None)) == [None, 0, 1]


def test_barssince_signatures():
    assert Incr_fn_barssince_dcceac.next.__text_signature__ == "($self, _14919_condition=None)"
    assert Incr_fn_barssince_dcceac.collect.__text_signature__ == "($self, _14919_condition=...)"


# ---- Streaming equals collect ------------------------------------------------

SOURCE = st.one_of(st.floats(-5, 5), st.integers(-2, 2).map(float), st.sampled_from([NAN, INF, -INF]))
CONDITION = st.sampled_from([True, False, None])


@pytest.mark.parametrize("cls", CROSSINGS + [Incr_fn_barssince_dcceac], ids=lambda cls: cls.__name__)
@settings(max_examples=150, deadline=None)
@given(data=st.data())
def test_next_bar_by_bar_gives_what_collect_gives(cls, data):
    count = data.draw(st.integers(0, 30), label="bars")
    if cls is Incr_fn_barssince_dcceac:
        lists = [data.draw(st.lists(CONDITION, max_size=count + 2), label="conditions")]
    else:
        lists = [data.draw(st.lists(SOURCE, max_size=count + 2), label=label) for label in ("source1", "source2")]
    split = data.draw(st.integers(0, count), label="bars stepped with next before collect")

    # Past a list's end next gets na, as collect does: NaN for a source, None for a condition.
    na = None if cls is Incr_fn_barssince_dcceac else NAN
    expected, mixed = next_and_collect(lambda: context(count), cls, tuple(lists), split, missing=na)
    assert_same_values(mixed, expected)
