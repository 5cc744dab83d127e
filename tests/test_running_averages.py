"""The simple, exponential and running averages called as a live feed calls
them: one value and one length per call, the length kept for a while and
then changed (to None, a negative length, 0, 1 or a huge one), over values
with gaps, zeros, infinities and sums that overflow. Every value is what the
running sum and the averages written out in running_references give, to the
bit, by `next` and by `collect` alike."""

import math

from hypothesis import given, settings
from hypothesis import strategies as st

import _lib
from bar_rows import context
from numeric_checks import bits
from running_references import exponential_averages, relative_strength, simple_averages, standard_deviations

Sma = _lib.Incr_fn_sma_efc602
Ema = _lib.Incr_fn_ema_2a53d4
Rma = _lib.Incr_fn_rma_64b925
Rsi = _lib.Incr_fn_rsi_19e63a
Stdev = _lib.Incr_fn_stdev_ccbd7f

NAN, INF = math.nan, math.inf
FLAT_ROW = (1.0, 1.0, 1.0, 1.0, 1.0)

value = st.one_of(st.floats(-1e6, 1e6),
                  st.sampled_from([NAN, NAN, INF, -INF, 1e308, -1e308, 0.0, -0.0, 0.1, 0.2, 0.7]))
length = st.one_of(st.none(), st.integers(-3, 9), st.sampled_from([-2**62, 2**40]))


@st.composite
def values_and_lengths(draw):
    """Up to 80 values and one length per value, in runs of one to thirty steps."""
    size = draw(st.integers(1, 80), label="size")
    drawn = draw(st.lists(value, min_size=size, max_size=size), label="values")
    per_step = []
    while len(per_step) < size:
        per_step += [draw(length)] * draw(st.integers(1, 30))
    return drawn, per_step[:size]


def with_default(windows):
    """A length, or a list of them, as the classes with a default take it: None is 14."""
    if isinstance(windows, list):
        return [with_default(length) for length in windows]
    return 14 if windows is None else windows


@settings(max_examples=300, deadline=None)
@given(stream=values_and_lengths(), biased=st.sampled_from([None, True, False]))
def test_each_value_is_the_references_whatever_the_lengths(stream, biased):
    drawn, per_step = stream
    references = {
        Sma: lambda windows: simple_averages(drawn, with_default(windows)),
        Ema: lambda windows: exponential_averages(drawn, with_default(windows)),
        Rma: lambda windows: exponential_averages(drawn, with_default(windows), wilder=True),
        Rsi: lambda windows: relative_strength(drawn, windows),
    }
    ctx = context([FLAT_ROW] * len(drawn))
    objects = {cls: cls(ctx) for cls in references}
    stdev = Stdev(ctx)
    results = {cls: [] for cls in references}
    deviations = []
    for value, length in zip(drawn, per_step):
        ctx.next()
        for cls, indicator in objects.items():
            results[cls].append(indicator.next(value, length))
        deviations.append(stdev.next(value, length, biased))
    for cls, reference in references.items():
        assert bits(results[cls]) == bits(reference(per_step)), cls.__name__
        # collect: the first length for every bar.
        collected = cls(context([FLAT_ROW] * len(drawn))).collect(drawn, per_step[0])
        assert bits(collected) == bits(reference(per_step[0])), cls.__name__
    # The standard deviation has no default length: the window sum of its
    # mean takes steps without one.
    assert bits(deviations) == bits(standard_deviations(drawn, per_step, biased))
