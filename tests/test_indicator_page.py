"""The indicator page (docs/indicators.md) against what the classes do: the
first-value rule of each class with two lengths, read from the page and
evaluated for ordered, swapped and equal length pairs, and the relative
volatility index's rule, which hangs on the data as well."""

import math
import random
import re

import pytest

import _lib
from bar_rows import context, random_walk
from conftest import ROOT

PAGE = (ROOT / "docs" / "indicators.md").read_text()
WALK = random_walk(120, seed=5)
CLOSES = [row[3] for row in WALK]


def first_value_rule(class_name):
    """The rule of the class's "First value" line and the bar it names for the defaults."""
    section = PAGE.split(f"`{class_name}`\n", 1)[1].split("\n### ", 1)[0]
    match = re.search(r"^First value: on bar (.+?) \((\d+)\)", section, re.M)
    assert match, f"no first-value rule for {class_name}"
    return match.group(1), int(match.group(2))


def evaluate(rule, lengths):
    """The rule (names, whole numbers, +, -, max) with the lengths put in."""
    assert re.fullmatch(r"[a-z_0-9 +\-(),]+", rule), rule
    return eval(rule, {"__builtins__": {}, "max": max}, dict(lengths))  # noqa: S307


def first_defined_bar(values):
    for bar, value in enumerate(values):
        if not any(math.isnan(item) for item in (value if isinstance(value, tuple) else (value,))):
            return bar
    return None


# Class, the names of its two lengths, their defaults, and the collect call.
CLASSES = [
    pytest.param(cls, names, defaults, run, id=cls.__name__)
    for cls, names, defaults, run in [
        (_lib.Incr_fn_macd_82b264, ("short_length", "long_length"), (12, 26),
         lambda obj, a, b: obj.collect(CLOSES, a, b)),
        (_lib.Incr_fn_price_oscillator_889d9d, ("short_length", "long_length"), (12, 26),
         lambda obj, a, b: obj.collect(CLOSES, a, b)),
        (_lib.Incr_fn_absolute_price_oscillator_8a6f71, ("fast_length", "slow_length"), (12, 26),
         lambda obj, a, b: obj.collect(CLOSES, a, b)),
        (_lib.Incr_fn_awesome_oscillator_e35ef2, ("slow_length", "fast_length"), (5, 34),
         lambda obj, a, b: obj.collect(CLOSES, a, b)),
        (_lib.Incr_fn_true_strength_index_100b5f, ("long_length", "short_length"), (25, 13),
         lambda obj, a, b: obj.collect(CLOSES, a, b)),
        (_lib.Incr_fn_volume_oscillator_9cdd9c, ("short_length", "long_length"), (5, 10),
         lambda obj, a, b: obj.collect(a, b)),
        (_lib.Incr_fn_chande_kroll_stop_df5e32, ("atr_length", "stop_length"), (10, 9),
         lambda obj, a, b: obj.collect(a, 1.0, b)),
    ]
]


@pytest.mark.parametrize("cls, names, defaults, run", CLASSES)
@pytest.mark.parametrize("pair", [None, (30, 10), (10, 30), (7, 7), (1, 9), (9, 1)], ids=str)
def test_first_value_comes_where_the_page_says(cls, names, defaults, run, pair):
    rule, default_bar = first_value_rule(cls.__name__)
    assert evaluate(rule, zip(names, defaults)) == default_bar
    lengths = pair or defaults
    assert first_defined_bar(run(cls(context(WALK)), *lengths)) == evaluate(rule, zip(names, lengths))


def relative_volatility_rule():
    """The relative volatility index's first-value rule, in the lengths and r."""
    section = PAGE.split("`Incr_fn_relative_volatility_index_700699`\n", 1)[1].split("\n### ", 1)[0]
    match = re.search(r"^First value: as the data decides: on bar (.+?) for a length of 2 or more, where r counts "
                      r"the rising steps among bars 1 to length - 2\.", section, re.M)
    assert match, "no first-value rule for the relative volatility index"
    return match.group(1)


def walk_without_flat_steps(count, seed, drift):
    """Closes that move on every bar: up with probability `drift`."""
    rng = random.Random(seed)
    closes = [100.0]
    for _ in range(count - 1):
        closes.append(closes[-1] + (1.0 if rng.random() < drift else -1.0) * rng.uniform(0.1, 1.0))
    return closes


@pytest.mark.parametrize("length", [2, 3, 5, 8, 14, 21])
@pytest.mark.parametrize("seed, drift", [(1, 0.5), (2, 0.5), (3, 0.9), (4, 0.1), (5, 1.0), (6, 0.0)])
def test_relative_volatility_index_first_value_comes_where_the_page_says(length, seed, drift):
    """The rule hangs on how many early steps rose: a series that only rises or only falls waits longest."""
    closes = walk_without_flat_steps(3 * length + 10, seed, drift)
    rising = sum(closes[i] > closes[i - 1] for i in range(1, length - 1))
    indicator = _lib.Incr_fn_relative_volatility_index_700699(context([(c, c, c, c, 1.0) for c in closes]))
    assert first_defined_bar(indicator.collect(closes, length)) == evaluate(
        relative_volatility_rule(), [("length", length), ("r", rising)])
