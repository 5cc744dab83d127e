"""How collect and the other array readers read their sources: a NumPy array
in place and bit for bit as its list would be read, never memory that Python
code running during the call (another argument's conversion, a later column's
lookup) has freed, never a pointer an object forges, and a lazy sequence only
as far as the bars go."""

import datetime as dt
import json
import math
import pathlib
import subprocess
import sys
import textwrap

import numpy
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _lib
import kovalt_core
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from numeric_checks import bits, same_bits

Sma = _lib.Incr_fn_sma_efc602
Crossover = _lib.Incr_fn_crossover_90b170
Bands = _lib.Incr_fn_bollinger_bands_6f6ef3  # its results are tuples
UTC = dt.timezone.utc
T0 = dt.datetime(2024, 1, 1, tzinfo=UTC)


def context(count):
    return Ctx(Ohlcv.from_bars([OhlcvBar(T0 + dt.timedelta(minutes=i), None, 1, 1, 1, 1, 1) for i in range(count)]))


# ---- Arrays read in place, bit for bit -------------------------------------

@st.composite
def arrays(draw):
    """One-dimensional arrays of every dtype the in-place reader takes and a
    few it leaves to the item-by-item conversion, strided or not."""
    values = numpy.array(draw(st.lists(st.floats(width=32), max_size=9000)), dtype="float64")
    dtype = draw(st.sampled_from(["float64", "int64", "float32", ">f8", "float16"]))
    if dtype == "int64":
        values = numpy.nan_to_num(values, nan=0.0, posinf=2.0**62, neginf=-(2.0**62))
    with numpy.errstate(all="ignore"):
        array = values.astype(dtype)
    return array[draw(st.integers(0, 2))::draw(st.sampled_from([1, 2, -1]))]


def outcome(call):
    """What a call gives, as bits, or the error it raises."""
    try:
        return ("value", bits(call()))
    except Exception as error:  # noqa: BLE001 - compared, not hidden
        return ("error", type(error), str(error))


@settings(max_examples=40, deadline=None)
@given(arrays(), st.integers(0, 9000))
def test_an_array_source_gives_the_values_of_its_list(array, bars):
    # The array is read in place, looked at anew for every block of bars (for
    # a class whose results are floats and for one whose results are tuples);
    # its list is converted item by item.
    # Every dtype, stride and length against any bar count (several blocks, a
    # source shorter or longer than the bars).
    assert same_bits(Sma(context(bars)).collect(array, 3), Sma(context(bars)).collect(array.tolist(), 3))
    assert same_bits(Bands(context(bars)).collect(array, 3, 2.0), Bands(context(bars)).collect(array.tolist(), 3, 2.0))
    assert outcome(lambda: kovalt_core.max_drawdown_from_equity(array)) == outcome(
        lambda: kovalt_core.max_drawdown_from_equity(array.tolist()))


def test_collect_continues_where_the_context_stands():
    # A second collect on a context moved on reads the array from the bar it starts at.
    source = numpy.arange(10_000.0)
    ctx = context(10_000)
    first = Sma(ctx)
    for _ in range(5000):
        ctx.next()
    assert same_bits(first.collect(source, 1), source[5000:].tolist())


# ---- Python code that runs during the call ---------------------------------

# Each snippet runs in a fresh interpreter: on a build that reads freed memory
# the bar loop crosses unmapped pages of the 64 MB source and the process dies.
# It prints what the call gave, which must be what the source held when the
# loop read it (the resized array is empty, so every input is NaN).
HOSTILE = {
    "__index__ of the length resizes the source": """
        source = numpy.arange(8_000_000.0)
        class Length:
            def __index__(self):
                source.resize(0, refcheck=False)
                return 5
        result = Sma(ctx).collect(source, Length())
        expected = Sma(context(BARS)).collect([], 5)
    """,
    "an item of the second source resizes the first": """
        source = numpy.arange(8_000_000.0)
        class Item:
            def __float__(self):
                source.resize(0, refcheck=False)
                return 1.0
        result = Crossover(ctx).collect(source, [Item()] * 3)
        expected = Crossover(context(BARS)).collect([], [1.0] * 3)
    """,
    "__index__ of the length clears the bars": """
        source = numpy.arange(8_000_000.0)
        class Length:
            def __index__(self):
                series.clear()
                return 5
        result = Sma(ctx).collect(source, Length())
        expected = []
    """,
    "a collection started by a tuple result resizes the source": """
        import gc
        source = numpy.arange(8_000_000.0)
        kept = source[:BARS].copy()
        starts = []
        def resize_at_the_fiftieth_collection(phase, info):
            starts.append(phase == "start")
            if sum(starts) == 50:  # well into the loop, were collections to run there
                source.resize(0, refcheck=False)
        gc.callbacks.append(resize_at_the_fiftieth_collection)
        gc.set_threshold(1)  # every tracked object made may start a collection
        result = Bands(ctx).collect(source, 3, 2.0)
        gc.set_threshold(700)
        gc.callbacks.clear()
        # No collection runs while a block of bars is stepped (nor while the
        # array is looked at): the source is read as it was.
        expected = Bands(context(BARS)).collect(kept.tolist(), 3, 2.0)
    """,
    "a frame's later column resizes an earlier one": """
        held = numpy.arange(8_000_000.0)
        frame = frame_handing_out(held, on_high=lambda: held.resize(0, refcheck=False))
        result = [len(Ohlcv.from_pandas(frame))]
        expected = [0]
    """,
}

PRELUDE = f"""
import sys
sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})
import datetime as dt, json, math, numpy
from frame_objects import frame_handing_out
import _lib
from kovalt_core import Ctx, Ohlcv, OhlcvBar
Sma, Crossover, Bands = _lib.Incr_fn_sma_efc602, _lib.Incr_fn_crossover_90b170, _lib.Incr_fn_bollinger_bands_6f6ef3
T0 = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
BARS = 300_000
def context(count):
    return Ctx(Ohlcv.from_bars([OhlcvBar(T0 + dt.timedelta(minutes=i), None, 1, 1, 1, 1, 1) for i in range(count)]))
series = context(BARS).ohlcv
ctx = Ctx(series)
"""

EPILOGUE = """
print(json.dumps([repr(value) for value in result] == [repr(value) for value in expected]))
"""


def run_snippet(body):
    code = PRELUDE + textwrap.dedent(body) + EPILOGUE
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300)


@pytest.mark.parametrize("body", HOSTILE.values(), ids=HOSTILE.keys())
def test_python_code_during_the_call_cannot_make_it_read_freed_memory(body):
    run = run_snippet(body)
    assert run.returncode == 0, run.stderr[-3000:]
    assert json.loads(run.stdout) is True


def test_a_source_whose_length_steps_the_context_is_read_from_the_new_position():
    ctx = context(6)
    source = [10.0, 20.0, 30.0, 40.0, 50.0, 60.0]

    class Length:
        def __index__(self):
            ctx.next()
            ctx.next()
            return 1

    assert Sma(ctx).collect(source, Length()) == [30.0, 40.0, 50.0, 60.0]


def test_a_lazy_source_that_steps_the_context_stops_the_call_with_the_context_in_place():
    ctx = context(6)

    class Stepping:
        def __len__(self):
            return 6

        def __getitem__(self, index):
            if index == 2:
                ctx.next()
            if index >= 6:
                raise IndexError(index)
            return float(index)

    with pytest.raises(RuntimeError, match="^the context or its bar series changed while collect ran$"):
        Sma(ctx).collect(Stepping(), 1)
    assert (ctx.bar_index, ctx.is_initialized) == (0, True)  # where the source's item put it


# ---- Objects that forge an array -------------------------------------------

class ForgedInterface:
    """Claims to be NumPy's and hands out a pointer to memory nobody owns;
    read as the sequence it also is."""
    __module__ = "numpy"

    def __init__(self):
        self.__array_interface__ = {"typestr": "<f8", "shape": (1 << 20,), "strides": None, "data": (16, True),
                                    "version": 3}

    def __len__(self):
        return 3

    def __getitem__(self, index):
        if index >= 3:
            raise IndexError(index)
        return [5.0, 4.0, 6.0][index]


class ForgedSubclass(numpy.ndarray):
    """A real array whose interface points elsewhere."""
    __module__ = "numpy"

    @property
    def __array_interface__(self):
        return {"typestr": "<f8", "shape": (1 << 20,), "strides": None, "data": (16, True), "version": 3}


def forged_subclass():
    return numpy.array([5.0, 4.0, 6.0]).view(ForgedSubclass)


@pytest.mark.parametrize("make", [ForgedInterface, forged_subclass], ids=["forged interface", "forged subclass"])
@pytest.mark.parametrize(
    "call",
    [
        lambda source: kovalt_core.max_drawdown_from_equity(source),
        lambda source: kovalt_core.sharpe_ratio_from_returns(source, 0.0),
        lambda source: Sma(context(3)).collect(source, 2),
        lambda source: Crossover(context(3)).collect([1.0, 5.0, 5.0], source),
    ],
    ids=["max_drawdown_from_equity", "sharpe_ratio_from_returns", "collect", "collect, second source"],
)
def test_a_forged_array_is_read_as_the_sequence_it_is(make, call):
    # Read through the forged pointer, each call would read address 16 on.
    assert same_bits(call(make()), call([5.0, 4.0, 6.0]))


# ---- Lazy sources ----------------------------------------------------------

class Counting:
    """A sequence of 10**12 items that counts the items read."""

    def __init__(self, item=float):
        self.read, self.item = 0, item

    def __len__(self):
        return 10**12

    def __getitem__(self, index):
        self.read += 1
        if self.read > 100:
            raise MemoryError("read far beyond the bars")
        return self.item(index)


def test_a_lazy_source_is_read_only_as_far_as_the_bars_go():
    source = Counting()
    assert Sma(context(10)).collect(source, 2)[1:] == [0.5 + i for i in range(9)]
    assert source.read == 10
    assert Sma(context(4)).collect(range(10**12), 1) == [0.0, 1.0, 2.0, 3.0]
    condition = Counting(lambda index: index % 3 == 0)
    assert _lib.Incr_fn_barssince_dcceac(context(7)).collect(condition) == [0, 1, 2, 0, 1, 2, 0]
    assert condition.read == 7


def test_a_lazy_source_is_read_from_bar_zero_up_to_the_last_bar():
    ctx = context(10)
    for _ in range(6):
        ctx.next()
    source = Counting()
    assert Sma(ctx).collect(source, 1) == [6.0, 7.0, 8.0, 9.0]
    assert source.read == 10


def test_a_lazy_source_that_fails_leaves_the_context_in_place():
    class Failing:
        def __len__(self):
            return 5

        def __getitem__(self, index):
            if index == 3:
                return "x"
            return float(index)

    ctx = context(5)
    with pytest.raises(TypeError, match="^argument '_14947_src': must be real number, not str$"):
        Sma(ctx).collect(Failing(), 1)
    assert ctx.is_initialized is False
