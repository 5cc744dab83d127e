"""Checks the indicator tests share: values compared bit for bit, and the
property that stepping bar by bar with `next` gives what `collect` gives."""

import functools
import math
import operator
import struct

import numpy

# Left out of a call altogether (see next_and_collect).
OMITTED = object()


def bits(value):
    """A value in a form that compares bit for bit: a float by its bits (every NaN
    alike, -0.0 apart from 0.0), a tuple, list, dict or NumPy array item by item, anything
    else by its type and value (so True is not 1 and 1 is not 1.0)."""
    if isinstance(value, numpy.ndarray):
        return bits(value.tolist())
    if isinstance(value, (tuple, list)):
        return type(value)(bits(item) for item in value)
    if isinstance(value, dict):
        return {key: bits(item) for key, item in value.items()}
    if isinstance(value, float):
        return "nan" if math.isnan(value) else struct.pack("<d", value)
    return (type(value), value)


def fold(values):
    """A sum taken left to right from 0.0, one rounding per step, as the library
    keeps its sums (Python 3.12's sum() compensates its rounding)."""
    return functools.reduce(operator.add, values, 0.0)


def same_bits(a, b):
    """Two values (or lists, or tuples) the same bit for bit."""
    return bits(a) == bits(b)


def assert_same_values(actual, expected):
    """The same number of values, each the same bit for bit; names the first step that differs."""
    assert len(actual) == len(expected), f"{len(actual)} values, expected {len(expected)}"
    for index, (a, b) in enumerate(zip(actual, expected)):
        assert bits(a) == bits(b), f"step {index}: {a!r} != {b!r}"


def assert_same_floats(actual, expected):
    """Like assert_same_values for results that must all be floats, the expected
    values given as any numbers (3 for 3.0)."""
    assert all(type(value) is float for value in actual), actual
    assert_same_values(actual, [float(value) for value in expected])


def next_and_collect(make_context, cls, sources, split, *, scalars=(), scalar_names=(), missing=OMITTED, **keywords):
    """What `next` gives on every bar of a fresh context, and what `next` on the
    first `split` bars followed by `collect` on the rest gives: two lists that
    must agree bit for bit.

    `sources` are the arguments `collect` takes one element per bar, element i
    for bar i: None when the class has none, one list, a tuple of lists for
    several, or a dict of lists by parameter name (passed by name to both
    methods). Past the end of a list `collect` reads the missing value; `next`
    then gets `missing`, or, when `missing` is not given, is called without
    that argument (and, by position, the ones after it, its `scalars` then
    going by their `scalar_names`). The `scalars` follow the per-bar values by
    position and the `keywords` go by name, in both methods alike. After
    `collect` the shared context must stand on its last bar."""
    named = sources if isinstance(sources, dict) else {}
    if sources is None or isinstance(sources, dict):
        lists = ()
    else:
        lists = sources if isinstance(sources, tuple) else (sources,)

    def step(obj, index):
        by_name = {name: values[index] for name, values in named.items() if index < len(values)}
        if missing is not OMITTED:
            by_name.update({name: missing for name, values in named.items() if index >= len(values)})
        values = []
        for values_of_list in lists:
            if index < len(values_of_list):
                values.append(values_of_list[index])
            elif missing is OMITTED:
                break
            else:
                values.append(missing)
        if len(values) == len(lists):
            return obj.next(*values, *scalars, **by_name, **keywords)
        assert len(scalar_names) == len(scalars), "scalars after a left-out argument need their names"
        return obj.next(*values, **dict(zip(scalar_names, scalars)), **by_name, **keywords)

    ctx = make_context()
    obj = cls(ctx)
    stepped = []
    while (index := ctx.next()) is not None:
        stepped.append(step(obj, index))

    ctx = make_context()
    obj = cls(ctx)
    mixed = [step(obj, ctx.next()) for _ in range(split)]
    mixed += obj.collect(*lists, *scalars, **named, **keywords)
    assert (ctx.bar_index, ctx.is_initialized) == (max(len(ctx) - 1, 0), len(ctx) > 0)
    return stepped, mixed
