"""What docs/indicators.md says of each class of `_lib` (the _lib docstrings carry
the same descriptions), read from the page and held against the classes run on
a random walk: which arguments collect reads by bar and which once for all
bars, every default (an omitted source among them), arguments recorded but not
used, the kinds and ranges of the results, the bar of the first value with the
defaults and with other lengths, and what the page's introduction says of NaN
sources, short lists and lengths of 0 and below.

The first-value rules of the classes with two lengths and of the relative
volatility index are held by test_indicator_page.py."""

import ast
import math
import re
from dataclasses import dataclass

import pytest

import _lib
from bar_rows import context, random_walk
from conftest import ROOT
from numeric_checks import assert_same_values, bits

PAGE = (ROOT / "docs" / "indicators.md").read_text(encoding="utf-8")

WALK = random_walk(160, seed=17)
CLOSES = [row[3] for row in WALK]
# A condition that is missing on the first bars, then true on every fifth.
CONDITIONS = [None] * 3 + [index % 5 == 0 for index in range(3, len(WALK))]


@dataclass
class Argument:
    name: str
    next_type: str
    by_bar: bool
    meaning: str


@dataclass
class ClassPage:
    name: str
    arguments: list
    result: str
    next_type: str
    collect_type: str
    first_value: str


def class_page(name):
    section = PAGE.split(f": `{name}`\n", 1)[1].split("\n### ", 1)[0].split("\n## ", 1)[0]
    arguments = [Argument(row[0], row[1], row[2] == "by bar", row[3]) for row in re.findall(
        r"^\| `(\w+)` \| `([^`]+)` \| (by bar|one for all bars) \| (.*) \|$", section, re.M)]
    result = re.search(r"^Result: (.*) `next` returns `([^`]+)`, `collect` `([^`]+)`\.$", section, re.M)
    first_value = re.search(r"^First value: (.*)$", section, re.M).group(1)
    return ClassPage(name, arguments, result.group(1), result.group(2), result.group(3), first_value)


NAMES = [name for name in _lib.__all__ if name.startswith("Incr_fn_")]
PAGES = {name: class_page(name) for name in NAMES}


def short(argument):
    return re.sub(r"^_\d+_", "", argument.name)


# ---- What the page says of an argument -------------------------------------

NO_DEFAULT = object()


def stated_default(argument):
    """The value the page says an omitted argument stands for, or NO_DEFAULT."""
    meaning = argument.meaning
    if match := re.search(r"([\d.]+) when omitted or None", meaning):
        return ast.literal_eval(match.group(1))
    if match := re.search(r"(True|False) \(also when omitted or None\)", meaning):
        return match.group(1) == "True"
    if "NaN when omitted" in meaning:
        return math.nan
    if "None, also when omitted, stands for a missing value" in meaning:
        return None
    assert "no default" in meaning or "not used" in meaning, meaning
    return NO_DEFAULT


# The value given, in the calls below, to an argument the page gives no default.
GIVEN = {
    ("Incr_fn_stdev_ccbd7f", "length"): 14,
    ("Incr_fn_supertrend_ff6a0c", "factor"): 3.0,
    ("Incr_fn_supertrend_ff6a0c", "atr_period"): 10,
}


def base_value(page, argument):
    """What the calls pass for an argument: its default, or the value given."""
    return GIVEN.get((page.name, short(argument)), stated_default(argument))


def source_list(argument):
    return CONDITIONS if "bool" in argument.next_type else CLOSES


OMIT = object()  # an argument left out of the call
BASE = object()


def collect_arguments(page, **changed):
    """Keyword arguments for collect: the walk's closes (or the conditions) for the
    arguments read by bar, the defaults (or given values) for the others; `changed`
    by short name, where OMIT leaves one out."""
    arguments = {}
    for argument in page.arguments:
        value = changed.get(short(argument), BASE)
        if value is OMIT:
            continue
        if value is BASE:
            value = source_list(argument) if argument.by_bar else base_value(page, argument)
        arguments[argument.name] = value
    return arguments


def run(page, **changed):
    return getattr(_lib, page.name)(context(WALK)).collect(**collect_arguments(page, **changed))


def stepped(page, **changed):
    """What next gives bar by bar on a fresh context, given collect's arguments."""
    arguments = collect_arguments(page, **changed)
    by_bar = {argument.name for argument in page.arguments if argument.by_bar}
    ctx = context(WALK)
    indicator = getattr(_lib, page.name)(ctx)
    values = []
    while (index := ctx.next()) is not None:
        values.append(indicator.next(**{name: value[index] if name in by_bar else value
                                        for name, value in arguments.items()}))
    return values


WITH_ARGUMENTS = [name for name in NAMES if PAGES[name].arguments]
ARGUMENTS = [(name, argument) for name in NAMES for argument in PAGES[name].arguments]


def argument_id(item):
    return item if isinstance(item, str) else short(item)


# ---- By bar or one for all bars --------------------------------------------

@pytest.mark.parametrize("name", WITH_ARGUMENTS)
def test_collect_reads_the_arguments_marked_by_bar_as_lists_and_the_others_once(name):
    page = PAGES[name]
    assert_same_values(run(page), stepped(page))


@pytest.mark.parametrize("name, argument", ARGUMENTS, ids=argument_id)
def test_an_argument_marked_one_for_all_bars_refuses_a_list_and_one_by_bar_a_single_value(name, argument):
    page = PAGES[name]
    if argument.by_bar:
        wrong = True if "bool" in argument.next_type else 1.0
    else:
        value = base_value(page, argument)
        wrong = [value if value is not NO_DEFAULT else 1] * len(WALK)
    ctx = context(WALK)
    with pytest.raises(TypeError):
        getattr(_lib, name)(ctx).collect(**collect_arguments(page, **{short(argument): wrong}))
    assert ctx.is_initialized is False


# ---- Defaults ---------------------------------------------------------------

DEFAULTED = [(name, argument) for name, argument in ARGUMENTS if stated_default(argument) is not NO_DEFAULT]


def another_value(argument):
    """A value other than the default, to show that the argument counts."""
    default = stated_default(argument)
    if argument.by_bar:
        return source_list(argument)
    if isinstance(default, bool):
        return not default
    if isinstance(default, int):
        return default + 1
    return 1.5 if math.isnan(default) else default * 1.5


@pytest.mark.parametrize("name, argument", DEFAULTED, ids=argument_id)
def test_an_omitted_argument_stands_for_the_default_the_page_gives(name, argument):
    page = PAGES[name]
    default = stated_default(argument)
    explicit = [default] * len(WALK) if argument.by_bar else default
    expected = run(page, **{short(argument): explicit})
    assert_same_values(run(page, **{short(argument): OMIT}), expected)
    if "Optional" in argument.next_type and not argument.by_bar:
        assert_same_values(run(page, **{short(argument): None}), expected)
    assert bits(run(page, **{short(argument): another_value(argument)})) != bits(expected)


UNUSED = [(name, argument) for name, argument in ARGUMENTS if "not used" in argument.meaning]


@pytest.mark.parametrize("name, argument", UNUSED, ids=argument_id)
def test_an_argument_recorded_but_not_used_changes_nothing(name, argument):
    page = PAGES[name]
    assert_same_values(run(page, **{short(argument): CLOSES}), run(page, **{short(argument): OMIT}))


# ---- Results -----------------------------------------------------------------

PLAIN = {"float": float, "int": int, "bool": bool}


def matches(value, kind):
    """Whether a value is of a kind as the page writes it: float, Optional[int], tuple[float, float], None."""
    if kind == "None":
        return value is None
    if match := re.fullmatch(r"Optional\[(\w+)\]", kind):
        return value is None or type(value) is PLAIN[match.group(1)]
    if match := re.fullmatch(r"tuple\[(.*)\]", kind):
        kinds = match.group(1).split(", ")
        return type(value) is tuple and len(value) == len(kinds) and all(map(matches, value, kinds))
    return type(value) is PLAIN[kind]


@pytest.mark.parametrize("name", NAMES)
def test_results_are_of_the_kinds_the_page_gives(name):
    page = PAGES[name]
    values = stepped(page)
    assert all(matches(value, page.next_type) for value in values)
    collected = run(page)
    if page.collect_type == "Any":
        assert collected == {"alerts": [], "locals": {}}
    else:
        assert page.collect_type == f"list[{page.next_type}]"
        assert all(matches(value, page.next_type) for value in collected)


def stated_range(page):
    """The bounds the page gives the values: "0 to 100", "each 0 to 100", "int (0 or negative)"."""
    if match := re.search(r"(-?\d+) to (-?\d+)", page.result):
        return int(match.group(1)), int(match.group(2))
    if "(0 or negative)" in page.result:
        return -math.inf, 0
    return None


RANGED = [name for name in NAMES if stated_range(PAGES[name])]


@pytest.mark.parametrize("name", RANGED)
def test_values_stay_within_the_range_the_page_gives(name):
    low, high = stated_range(PAGES[name])
    numbers = [item for value in run(PAGES[name]) for item in (value if isinstance(value, tuple) else (value,))
               if item is not None and not math.isnan(item)]
    assert numbers and all(low <= number <= high for number in numbers)


# ---- The first value -----------------------------------------------------------

def leading_expression(text):
    """The rule at the start of `text`: names, numbers, +, -, x, / and calls, up to
    the first comma, full stop, colon or semicolon outside brackets, or up to a
    bracket after an operand (the value with the defaults, or a remark)."""
    depth, end, words = 0, 0, []
    for index, char in enumerate(text):
        after_operand = words and words[-1] not in {"+", "-", "x", "/"}
        if char == "(" and depth == 0 and text[index - 1:index] == " " and after_operand:
            break
        if char == ")" and depth == 0 or depth == 0 and char in ",.:;":
            break
        depth += {"(": 1, ")": -1}.get(char, 0)
        end = index + 1
        words = text[:end].split()
    return text[:end].strip()


def evaluate(rule, lengths):
    """A rule with the lengths put in (" x " is a product)."""
    assert re.fullmatch(r"[a-z_0-9 +\-x/(),]+", rule), rule
    expression = rule.replace(" x ", " * ")
    scope = {"__builtins__": {}, "max": max, "trunc": math.trunc, "sqrt": math.sqrt}
    return eval(expression, scope, dict(lengths))  # noqa: S307 - the page's own rules


def first_bar(values, component=None):
    for bar, value in enumerate(values):
        items = value if isinstance(value, tuple) else (value,)
        if component is not None:
            items = (items[component],)
        if not any(item is None or (isinstance(item, float) and math.isnan(item)) for item in items):
            return bar
    return None


@dataclass
class FirstValueRule:
    rule: str  # the bar, in the lengths
    at_defaults: int | None  # the bar the page gives for the defaults
    component: int | None = None  # of a tuple result; None: every item
    changed: tuple = ()  # (short name, value) of a flag the rule is for
    least: dict = None  # short name -> the least length the rule is for; "*" for every length


COMPONENTS = {"%K ": 0, "%D ": 1, "the line ": 0}


def first_value_rules(page):
    """The rules of the page's "First value" line: "on bar RULE (N)", with "%K ", "%D ",
    "the line " or "centered " before it, "RULE, bar N with the defaults", "the signal
    RULE bars later (N)" after a rule for the line, and "(bar N with FLAG False)"."""
    text, rules = page.first_value, []
    least = {}
    if match := re.search(r"for (an? \w+(?: and an? \w+)*|lengths) of (\d+) or more", text):
        names = re.findall(r"an? (\w+)", match.group(1)) or ["*"]
        least = {name: int(match.group(2)) for name in names}
    for match in re.finditer(r"(?:^|, |; )(%K |%D |the line |centered )?on bar ", text):
        rule = leading_expression(text[match.end():])
        after = text[match.end() + len(rule):]
        at_defaults = re.match(r" \((\d+)\)|, bar (\d+) with the defaults", after)
        prefix = match.group(1)
        rules.append(FirstValueRule(
            rule, at_defaults and int(at_defaults.group(1) or at_defaults.group(2)), COMPONENTS.get(prefix),
            (("centered", True),) if prefix == "centered " else (), least))
    if match := re.search(r"the signal (.+?) bars later \((\d+)\)", text):
        rules.append(FirstValueRule(f"{rules[-1].rule} + {match.group(1)}", int(match.group(2)), 1, (), least))
    for match in re.finditer(r"\(bar (\d+) with (\w+) (True|False)\)", text):
        rules.append(FirstValueRule(match.group(1), None, None, ((match.group(2), match.group(3) == "True"),), {}))
    return rules


# Held by test_indicator_page.py: the classes with two lengths and the relative volatility index.
HELD_ELSEWHERE = {
    "Incr_fn_macd_82b264", "Incr_fn_price_oscillator_889d9d", "Incr_fn_absolute_price_oscillator_8a6f71",
    "Incr_fn_awesome_oscillator_e35ef2", "Incr_fn_true_strength_index_100b5f", "Incr_fn_volume_oscillator_9cdd9c",
    "Incr_fn_chande_kroll_stop_df5e32", "Incr_fn_relative_volatility_index_700699",
}
SUPERTREND = "Incr_fn_supertrend_ff6a0c"  # its line is 0 on bar 0: see its own test below
# The lengths each length of a rule takes in turn, the others keeping their defaults.
OTHER_LENGTHS = [1, 2, 3, 5, 8]


def length_names(page, rule):
    return [short(argument) for argument in page.arguments
            if argument.next_type == "Optional[int]" and re.search(rf"\b{short(argument)}\b", rule)]


def length_values(page, rule):
    """Dicts of short name -> length: the defaults (or given values) of the lengths the
    rule names, then each of them set to the other lengths in turn."""
    names = length_names(page, rule.rule)
    base = {name: base_value(page, next(a for a in page.arguments if short(a) == name)) for name in names}
    least = rule.least or {}
    return [base] + [{**base, name: length} for name in names for length in OTHER_LENGTHS
                     if length >= least.get(name, least.get("*", 1))]


RULES = [pytest.param(name, rule, id=f"{name}: {rule.rule}") for name in NAMES
         if name not in HELD_ELSEWHERE and name != SUPERTREND for rule in first_value_rules(PAGES[name])]


def test_every_first_value_line_but_two_has_a_rule_held_here_or_in_test_indicator_page():
    # The two are held by their own tests: bars since below, the script entry's "not applicable" by
    # the results test.
    unruled = {name for name in NAMES if not first_value_rules(PAGES[name])}
    assert unruled - HELD_ELSEWHERE == {"Incr_fn_barssince_dcceac", "Incr_fn_main_3f2f38"}


@pytest.mark.parametrize("name, rule", RULES)
def test_the_first_value_comes_on_the_bar_the_page_gives(name, rule):
    page = PAGES[name]
    cases = length_values(page, rule)
    if rule.at_defaults is not None:
        assert evaluate(rule.rule, cases[0]) == rule.at_defaults
    for lengths in cases:
        values = run(page, **lengths, **dict(rule.changed))
        assert first_bar(values, rule.component) == evaluate(rule.rule, lengths), lengths


NEVER = [(name, match) for name in NAMES for match in
         re.finditer(r"a (\w+) of (\d+) (?:has [^;.]* and )?gives NaN on every bar", PAGES[name].first_value)]


@pytest.mark.parametrize("name, match", NEVER, ids=[name for name, _ in NEVER])
def test_a_length_the_page_says_gives_no_value_gives_none(name, match):
    assert first_bar(run(PAGES[name], **{match.group(1): int(match.group(2))})) is None


def test_supertrend_line_is_0_on_bar_0_then_nan_until_the_bar_the_page_gives():
    page = PAGES[SUPERTREND]
    (rule,) = first_value_rules(page)
    assert "Before it the line is 0 on bar 0 for positive prices" in page.first_value
    assert "NaN while the average warms up, and the direction is 1 until then" in page.first_value
    for lengths in length_values(page, rule):
        first = evaluate(rule.rule, lengths)
        values = run(page, **lengths)
        assert values[0] == (0.0, 1)
        assert all(math.isnan(line) and direction == 1 for line, direction in values[1:first])
        assert first_bar(values[1:]) + 1 == first, lengths
    assert evaluate(rule.rule, length_values(page, rule)[0]) == rule.at_defaults


def test_barssince_first_value_comes_on_the_first_step_whose_condition_is_true():
    page = PAGES["Incr_fn_barssince_dcceac"]
    assert page.first_value == "on the first step whose condition is true."
    assert first_bar(run(page)) == CONDITIONS.index(True)


CROSSINGS = [name for name in NAMES if PAGES[name].first_value == "on bar 0 (False: there is no step before)."]


@pytest.mark.parametrize("name", CROSSINGS)
def test_a_crossing_is_false_on_bar_0(name):
    page = PAGES[name]
    # Whatever the sources: source1 above source2, below it, or equal.
    for first, second in [(2.0, 1.0), (1.0, 2.0), (1.0, 1.0)]:
        assert run(page, source1=[first] * 2, source2=[second] * 2)[0] is False


# ---- What the page's introduction says of NaN sources and lengths ---------------

AT = 60  # the bar of the NaN, well after every warm-up below


def with_source_at(value):
    return CLOSES[:AT] + [value] + CLOSES[AT + 1:]


def nan_bars(values):
    return [bar for bar, value in enumerate(values) if bar >= AT and first_bar([value]) is None]


# Class, its length (None: it has none), and the bars a NaN source on bar AT makes NaN
# (None: the class counts it as 0).
NAN_SOURCES = [
    ("Incr_fn_sma_efc602", 5, None),
    ("Incr_fn_vwma_1af19a", 5, None),
    ("Incr_fn_fwma_332bce", 5, None),
    ("Incr_fn_wma_840759", 5, 5),
    ("Incr_fn_lwma_f1c565", 5, 5),
    ("Incr_fn_swma_9db850", None, 4),
    ("Incr_fn_dev_d9637b", 5, 5),
    ("Incr_fn_stdev_ccbd7f", 5, 5),
    ("Incr_fn_cci_315455", 5, 5),
    ("Incr_fn_bollinger_bands_6f6ef3", 5, 5),
    ("Incr_fn_bollinger_bands_pct_b_5af48b", 5, 5),
    ("Incr_fn_bollinger_bands_width_20a612", 5, 5),
    ("Incr_fn_hma_681e10", 14, 14 + 3 - 1),  # length + trunc(sqrt(length)) - 1
    ("Incr_fn_hma_681e10", 9, 9 + 3 - 1),
]


@pytest.mark.parametrize("name, length, spread", NAN_SOURCES, ids=[f"{n}-{l}" for n, l, _ in NAN_SOURCES])
def test_a_nan_source_counts_as_0_or_makes_the_window_nan(name, length, spread):
    page = PAGES[name]
    lengths = {} if length is None else {"length": length}
    values = run(page, src=with_source_at(math.nan), **lengths)
    if spread is None:
        assert_same_values(values, run(page, src=with_source_at(0.0), **lengths))
    else:
        assert nan_bars(values) == list(range(AT, AT + spread))


@pytest.mark.parametrize("name", ["Incr_fn_sma_efc602", "Incr_fn_vwma_1af19a"])
def test_a_window_sum_waits_for_length_values_that_are_not_nan(name):
    # NaN on bars 1 and 3: the fifth number comes on bar 6.
    source = [math.nan if bar in (1, 3) else close for bar, close in enumerate(CLOSES)]
    assert first_bar(run(PAGES[name], src=source, length=5)) == 6


# Class, a source value that is never the extreme, and the value on the bar of the NaN.
EXTREMES = [
    ("Incr_fn_highest_4a34ad", -math.inf, math.nan),
    ("Incr_fn_lowest_109c16", math.inf, math.nan),
    ("Incr_fn_highestbars_07aaa5", -math.inf, 0),
    ("Incr_fn_lowestbars_66f489", math.inf, 0),
]


@pytest.mark.parametrize("name, never_the_extreme, on_its_bar", EXTREMES, ids=[name for name, _, _ in EXTREMES])
def test_the_highest_and_lowest_skip_an_earlier_nan_and_are_nan_on_its_bar(name, never_the_extreme, on_its_bar):
    page = PAGES[name]
    values = run(page, src=with_source_at(math.nan), length=5)
    skipped = run(page, src=with_source_at(never_the_extreme), length=5)
    assert_same_values(values[AT:AT + 1], [on_its_bar])
    assert_same_values(values[:AT] + values[AT + 1:], skipped[:AT] + skipped[AT + 1:])


LENGTHS = [(name, argument) for name, argument in ARGUMENTS if argument.next_type == "Optional[int]"]


@pytest.mark.parametrize("name, argument", LENGTHS, ids=argument_id)
def test_lengths_of_0_and_below_are_not_checked(name, argument):
    page = PAGES[name]
    for length in (0, -1, -7):
        assert len(run(page, **{short(argument): length})) == len(WALK)
        assert len(stepped(page, **{short(argument): length})) == len(WALK)


@pytest.mark.parametrize("name", [name for name in WITH_ARGUMENTS if any(a.by_bar for a in PAGES[name].arguments)])
def test_a_list_shorter_than_the_bars_reads_as_missing_past_its_end(name):
    page = PAGES[name]
    half = len(WALK) // 2
    short_lists = {short(argument): source_list(argument)[:half] for argument in page.arguments if argument.by_bar}
    missing = {short(argument): [None if "bool" in argument.next_type else math.nan] * (len(WALK) - half)
               for argument in page.arguments if argument.by_bar}
    padded = {name_: values + missing[name_] for name_, values in short_lists.items()}
    assert_same_values(run(page, **short_lists), run(page, **padded))
