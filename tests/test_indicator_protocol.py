"""The protocol every indicator class of `_lib` shares, told on the simple
moving average: construction, next, collect, type objects and thread rules."""

import datetime as dt
import gc
import math
import sys
import weakref

import numpy
import pytest
from hypothesis import example, given, settings
from hypothesis import strategies as st

import _lib
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import same_bits

Sma = _lib.Incr_fn_sma_efc602
UTC = dt.timezone.utc
NO_BAR = "^no bar at the context's bar index 0$"


def context(count=5):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    bars = [
        OhlcvBar(start + dt.timedelta(hours=i), start + dt.timedelta(hours=i + 1), 10 + i, 11 + i, 9 + i, 10.5 + i, 100)
        for i in range(count)
    ]
    return Ctx(Ohlcv.from_bars(bars))


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda c: Sma(), TypeError, "Incr_fn_sma_efc602.__new__() missing 1 required positional argument: 'ctx'"),
        (lambda c: Sma(c, c), TypeError, "Incr_fn_sma_efc602.__new__() takes 1 positional arguments but 2 were given"),
        (lambda c: Sma(c, ctx=c), TypeError, "Incr_fn_sma_efc602.__new__() got multiple values for argument 'ctx'"),
        (lambda c: Sma(c, x=1), TypeError, "Incr_fn_sma_efc602.__new__() got an unexpected keyword argument 'x'"),
        (lambda c: Sma(None), TypeError, "argument 'ctx': 'NoneType' object cannot be converted to 'Ctx'"),
        (lambda c: Sma(5), TypeError, "argument 'ctx': 'int' object cannot be converted to 'Ctx'"),
    ],
)
def test_construction_errors(call, error, message):
    with pytest.raises(error) as raised:
        call(context())
    assert str(raised.value) == message


def test_construction_reads_nothing_and_keeps_the_context_alive():
    assert Sma(Ctx()) is not None  # no bars needed to build
    ctx = context()
    ctx.next()
    sma = Sma(ctx=ctx)
    assert ctx.bar_index == 0 and ctx.is_initialized
    del ctx
    gc.collect()
    assert sma.next(1.0, 1) == 1.0


def test_type_objects_and_docs():
    for name in _lib.__all__[1:]:
        cls = getattr(_lib, name)
        assert (cls.__module__, cls.__name__, cls.__qualname__) == ("builtins", name, name)
        assert cls.__doc__ == "" and cls.__text_signature__ == "(ctx)"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    assert Sma.next.__text_signature__ == "($self, _14947_src=..., _14948_length=None)"
    assert Sma.collect.__text_signature__ == "($self, _14947_src=..., _14948_length=None)"
    assert Sma.next.__doc__ is None
    sma = Sma(context())
    assert type(sma) is _lib.Incr_fn_sma_efc602
    with pytest.raises(AttributeError):
        sma.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(sma)


class Floaty:
    def __init__(self, action):
        self.action = action

    def __float__(self):
        return self.action()


def raise_value_error():
    raise ValueError("no float here")


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        ((1.0, 5, 3), {}, TypeError, "Incr_fn_sma_efc602.next() takes from 0 to 2 positional arguments but 3 were given"),
        ((), {"length": 5}, TypeError, "Incr_fn_sma_efc602.next() got an unexpected keyword argument 'length'"),
        ((1.0,), {"_14947_src": 2.0}, TypeError, "Incr_fn_sma_efc602.next() got multiple values for argument '_14947_src'"),
        ((None,), {}, TypeError, "argument '_14947_src': must be real number, not NoneType"),
        (("1.5",), {}, TypeError, "argument '_14947_src': must be real number, not str"),
        ((1.0, 2.5), {}, TypeError, "argument '_14948_length': 'float' object cannot be interpreted as an integer"),
        ((1.0, 2**63), {}, OverflowError, None),
        ((Floaty(raise_value_error),), {}, ValueError, "no float here"),
    ],
)
def test_next_argument_errors_leave_the_object_untouched(args, kwargs, error, message):
    sma = Sma(context())
    with pytest.raises(error) as raised:
        sma.next(*args, **kwargs)
    assert type(raised.value) is error
    if message is not None:
        assert str(raised.value) == message
    else:
        assert not str(raised.value).startswith("argument")
    # A length of 2 reads the previous element: had the failed call appended its
    # source, the window would hold it and the average be a number.
    assert math.isnan(sma.next(4.0, 2))
    assert sma.next(6.0, 2) == 5.0


@pytest.mark.parametrize(
    "args, kwargs, expected",
    [
        ((2.0, 1), {}, 2.0),
        ((), {"_14947_src": 2.0, "_14948_length": 1}, 2.0),
        ((numpy.float64(2.0), numpy.int64(1)), {}, 2.0),
        ((True, True), {}, 1.0),  # a bool is a number here: source 1.0, length 1
        ((2,), {"_14948_length": None}, None),  # length 14 (the default): still warming up
        ((), {}, None),  # source NaN
    ],
)
def test_next_argument_forms(args, kwargs, expected):
    value = Sma(context()).next(*args, **kwargs)
    assert math.isnan(value) if expected is None else value == expected


def test_reentry_through_an_argument_is_refused():
    sma = Sma(context())
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        sma.next(Floaty(lambda: sma.next(1.0)))
    assert sma.next(2.0, 1) == 2.0


def test_a_step_without_a_bar_changes_nothing():
    bars = Ohlcv()
    ctx = Ctx(bars)
    sma = Sma(ctx)
    with pytest.raises(RuntimeError, match=NO_BAR):
        sma.next(5.0, 2)
    with pytest.raises(RuntimeError, match=NO_BAR):
        sma.next(7.0, 2)
    bars.push(OhlcvBar(close=1.0))
    # Had the failed calls appended their sources, the window would hold 7.0.
    assert math.isnan(sma.next(1.0, 2))
    assert sma.next(3.0, 2) == 2.0


def test_collect_steps_the_shared_context_to_the_last_bar():
    ctx = context(5)
    shared = ctx.ref()
    sma, other = Sma(ctx), Sma(ctx)
    xs = [1.0, 2.0, 3.0, 4.0, 5.0]
    assert sma.collect(xs, 2)[1:] == [1.5, 2.5, 3.5, 4.5]
    assert (shared.bar_index, shared.is_initialized) == (4, True)
    assert sma.collect(xs, 2) == [] and other.collect(xs) == []
    assert Sma(Ctx()).collect(xs) == []


def test_collect_takes_list_elements_by_bar_index():
    ctx = context(5)
    sma = Sma(ctx)
    ctx.next()
    assert sma.next(100.0, 1) == 100.0
    assert sma.collect([100.0, 2.0, 3.0], 1)[:2] == [2.0, 3.0]  # element 0 belongs to bar 0
    fresh = Sma(context(3))
    assert same_bits(fresh.collect([], 1), [math.nan] * 3)


@pytest.mark.parametrize(
    "source",
    [(1.0, 2.0, 3.0), range(1, 4), numpy.array([1.0, 2.0, 3.0]), [1, 2, 3]],
    ids=["tuple", "range", "numpy", "ints"],
)
def test_collect_accepts_sequences(source):
    assert Sma(context(3)).collect(source, 1) == [1.0, 2.0, 3.0]


@pytest.mark.parametrize(
    "source, message",
    [
        ("1,2,3", "argument '_14947_src': Can't extract `str` to `Vec`"),
        (5, "argument '_14947_src': 'int' object cannot be converted to 'Sequence'"),
        ((x for x in [1.0]), "argument '_14947_src': 'generator' object cannot be converted to 'Sequence'"),
        ([1.0, None], "argument '_14947_src': must be real number, not NoneType"),
    ],
)
def test_collect_conversion_errors_leave_the_context_in_place(source, message):
    ctx = context(3)
    with pytest.raises(TypeError) as raised:
        Sma(ctx).collect(source)
    assert str(raised.value) == message
    assert ctx.is_initialized is False


def test_no_argument_classes_and_the_script_entry():
    ctx = context(3)
    main = _lib.Incr_fn_main_3f2f38(ctx)
    with pytest.raises(TypeError):
        main.next(1)
    with pytest.raises(TypeError):
        main.collect(x=1)
    assert main.next() is None
    assert main.collect() == {"alerts": [], "locals": {}}
    assert list(main.collect()) == ["alerts", "locals"]
    with pytest.raises(RuntimeError, match=NO_BAR):
        _lib.Incr_fn_main_3f2f38(Ctx()).next()


def test_thread_rules(monkeypatch, in_thread):
    ctx = context()
    sma = Sma(ctx)
    outcome = in_thread(lambda: sma.next(1.0))
    assert str(outcome["error"]) == "varto_builder_workspace::Incr_fn_sma_efc602 is unsendable, but sent to another thread"
    outcome = in_thread(lambda: Sma(ctx))
    assert str(outcome["error"]) == "kovalt_core::ctx_py::PyCtx is unsendable, but sent to another thread"

    gc.collect()
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", reports.append)
    holder = [Sma(ctx)]
    in_thread(holder.clear)
    assert [str(report.exc_value) for report in reports] == [
        "varto_builder_workspace::Incr_fn_sma_efc602 is unsendable, but is being dropped on another thread"
    ]


def bit_pattern(values):
    return ["nan" if math.isnan(v) else float.hex(v) for v in values]


@settings(max_examples=150, deadline=None)
@given(
    dtype=st.sampled_from(["<f8", "<i8", "<f4", ">f8"]),
    raw=st.lists(st.one_of(st.floats(-1e9, 1e9, width=32), st.sampled_from([math.nan, math.inf, -0.0, 2.0**60])),
                 max_size=40),
    step=st.sampled_from([1, 2, -1, 3]),
    bars=st.integers(0, 30),
    length=st.sampled_from([None, 1, 2, 5]),
)
# Views of float64 values at their stride: every other one, and backwards.
@example(dtype="<f8", raw=[1.0, 2.0, 3.0, 4.0, 5.0, 6.0], step=2, bars=3, length=1)
@example(dtype="<f8", raw=[1.0, 2.0, 3.0, 4.0, 5.0, 6.0], step=-1, bars=6, length=1)
def test_collect_reads_an_array_in_place_as_the_item_by_item_conversion_reads_it(dtype, raw, step, bars, length):
    # A NumPy array (any supported kind, strided or reversed views included)
    # gives the results its items give one by one through a tuple, which takes
    # the general conversion, and those that `next` gives bar by bar.
    kind = numpy.dtype(dtype)
    if kind.kind == "i":
        raw = [0.0 if not math.isfinite(x) else x for x in raw]
    array = numpy.array(raw, dtype=kind)[::step]
    args = () if length is None else (length,)
    from_array = Sma(context(bars)).collect(array, *args)
    from_items = Sma(context(bars)).collect(tuple(array.tolist()), *args)
    ctx = context(bars)
    sma = Sma(ctx)
    items = array.tolist()
    stepped = []
    while (index := ctx.next()) is not None:
        stepped.append(sma.next(float(items[index]) if index < len(items) else math.nan, *args))
    assert type(from_array) is list and len(from_array) == bars
    assert bit_pattern(from_array) == bit_pattern(from_items) == bit_pattern(stepped)
