"""The indicator page (docs/indicators.md) against what the classes do: the
first-value rule of each class with two lengths, read from the page and
evaluated for ordered, swapped and equal length pairs."""

import math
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
