"""Signals: the class Signal, its text form, its attributes and its dictionary
form, with every error of the dictionary reader."""

import collections
import math

import pytest

from kovalt_core import Signal


def signal_text(kind, id="None", comment="None"):
    return f"Signal {{ kind: {kind}, id: {id}, comment: {comment} }}"


@pytest.mark.parametrize(
    "make, kind, size, equity_pct, is_hold, is_close_all",
    [
        (Signal.Hold, "Hold", None, None, True, False),
        (Signal.CloseAll, "CloseAll", None, None, False, True),
        (Signal.Long, "EquityPct(1.0)", None, 1.0, False, False),
        (Signal.Short, "EquityPct(-1.0)", None, -1.0, False, False),
        (lambda: Signal.EquityPct(0.5), "EquityPct(0.5)", None, 0.5, False, False),
        (lambda: Signal.Size(0), "Size(0.0)", 0.0, None, False, False),
        (lambda: Signal.Size(True), "Size(1.0)", 1.0, None, False, False),
        (lambda: Signal.Size(-2.5), "Size(-2.5)", -2.5, None, False, False),
        (lambda: Signal.Size(-0.0), "Size(-0.0)", -0.0, None, False, False),
        (lambda: Signal.Size(1e16), "Size(1e16)", 1e16, None, False, False),
        (lambda: Signal.Size(1.5e-5), "Size(1.5e-5)", 1.5e-5, None, False, False),
        (lambda: Signal.Size(float("-inf")), "Size(-inf)", float("-inf"), None, False, False),
    ],
)
def test_variants_and_their_text(make, kind, size, equity_pct, is_hold, is_close_all):
    signal = make()
    assert str(signal) == repr(signal) == signal_text(kind)
    assert (signal.size, signal.equity_pct) == (size, equity_pct)
    assert (signal.is_hold, signal.is_close_all) == (is_hold, is_close_all)
    assert (signal.id, signal.comment) == (None, None)
    assert str(Signal.from_dict(signal.to_dict())) == str(signal)


def test_long_and_short_are_equity_fractions_of_one():
    assert str(Signal.Long()) == str(Signal.EquityPct(1.0))
    assert Signal.Long().to_dict() == Signal.EquityPct(1.0).to_dict()
    assert Signal.Short().to_dict() == Signal.EquityPct(-1.0).to_dict()


def test_nan_size():
    signal = Signal.Size(float("nan"))
    assert str(signal) == signal_text("Size(NaN)")
    assert math.isnan(signal.to_dict()["kind"]["value"])


def test_id_and_comment_texts_and_setters():
    signal = Signal.Size(1.0)
    signal.id = 'a"b\\c\n'
    signal.comment = "é\u0301\x07"
    assert str(signal) == signal_text("Size(1.0)", r'Some("a\"b\\c\n")', r'Some("é\u{301}\u{7}")')
    assert (signal.id, signal.comment) == ('a"b\\c\n', "é\u0301\x07")
    signal.id = None
    assert signal.id is None and "id: None" in str(signal)
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del signal.comment
    with pytest.raises(TypeError, match=r"^argument 'id': 'int' object cannot be converted to '\w+'$"):
        signal.id = 5
    assert signal.comment == "é\u0301\x07"  # a failed setter changes nothing


def test_class_conventions():
    with pytest.raises(TypeError, match="^No constructor defined for Signal$"):
        Signal()
    assert Signal.__doc__ is None and Signal.__module__ == "builtins"
    with pytest.raises(TypeError, match="^argument 'size': must be real number, not str$"):
        Signal.Size("1")
    with pytest.raises(TypeError, match="^argument 'equity_pct': "):
        Signal.EquityPct(None)
    with pytest.raises(AttributeError):
        Signal.Size(1.0).size = 2.0


def test_dictionary_form():
    signal = Signal.CloseAll()
    signal.id = "x"
    assert signal.to_dict() == {"kind": {"kind": "CloseAll", "value": ()}, "id": "x", "comment": None}
    assert list(signal.to_dict()) == ["kind", "id", "comment"]
    assert Signal.Long().to_dict() == {"kind": {"kind": "EquityPct", "value": 1.0}, "id": None, "comment": None}


class Mapping(collections.abc.Mapping):
    """A mapping that is not a dict, possibly with a repeated key."""

    def __init__(self, *items):
        self.items_ = items

    def __getitem__(self, key):
        return dict(self.items_)[key]

    def __iter__(self):
        return iter([key for key, _ in self.items_])

    def __len__(self):
        return len(self.items_)

    def keys(self):
        return [key for key, _ in self.items_]

    def values(self):
        return [value for _, value in self.items_]


@pytest.mark.parametrize(
    "obj, text",
    [
        ({"kind": {"kind": "Hold", "value": []}}, signal_text("Hold")),
        ({"kind": {"kind": "Hold", "value": ""}}, signal_text("Hold")),
        ({"kind": {"value": (), "kind": "CloseAll"}}, signal_text("CloseAll")),
        ({"kind": {"value": set(), "kind": "Hold"}}, signal_text("Hold")),
        ({"kind": {"value": 2, "kind": "Size"}}, signal_text("Size(2.0)")),
        ({"kind": {"kind": "Size", "value": True}}, signal_text("Size(1.0)")),
        ({"kind": {"kind": "EquityPct", "value": 0.5}, "id": "7", "comment": None},
         signal_text("EquityPct(0.5)", 'Some("7")')),
        ({"kind": {"kind": {"CloseAll": None}, "value": ()}, "extra": 1}, signal_text("CloseAll")),
        ({"kind": {"other": object(), "kind": "Size", "value": 3.0}}, signal_text("Size(3.0)")),
        (Mapping(("kind", Mapping(("kind", "Size"), ("value", 1.0))), ("comment", "c")),
         signal_text("Size(1.0)", "None", 'Some("c")')),
    ],
)
def test_from_dict_reads(obj, text):
    assert str(Signal.from_dict(obj)) == text
    assert str(Signal.from_dict(obj=obj)) == text


@pytest.mark.parametrize(
    "obj, message",
    [
        ({}, "missing field `kind`"),
        ([], "unexpected type: 'list' object cannot be converted to 'Mapping'"),
        ({"kind": 1}, "unexpected type: 'int' object cannot be converted to 'Mapping'"),
        ({1: 2}, "dict keys must have type str"),
        ({"kind": {1: "Size"}}, "dict keys must have type str"),
        ({"kind": {"kind": "Hold"}}, "missing field `value`"),
        ({"kind": {"value": []}}, "missing field `kind`"),
        ({"kind": {}}, "missing field `kind`"),
        ({"kind": {"kind": "size", "value": 1.0}},
         "unknown variant `size`, expected one of `Size`, `EquityPct`, `Hold`, `CloseAll`"),
        ({"kind": {"kind": 3, "value": 1.0}}, "expected either a str or dict for enum"),
        ({"kind": {"kind": {"Size": 1, "Hold": 2}, "value": 1.0}}, "expected tagged enum dict to have exactly 1 key"),
        ({"kind": {"kind": {1: None}, "value": 1.0}}, "dict keys must have type str"),
        ({"kind": {"kind": "Size", "value": "1"}}, "TypeError: must be real number, not str"),
        ({"kind": {"kind": "Hold", "value": 5}}, "unexpected type: 'int' object cannot be converted to 'Sequence'"),
        ({"kind": {"kind": "Hold", "value": [1, 2]}}, "expected sequence of length 0, got 2"),
        ({"kind": {"kind": "CloseAll", "value": "ab"}}, "expected sequence of length 0, got 2"),
        ({"kind": {"value": True, "kind": "Size"}}, "invalid type: boolean `true`, expected f64"),
        ({"kind": {"value": "x", "kind": "EquityPct"}}, 'invalid type: string "x", expected f64'),
        ({"kind": {"value": None, "kind": "Size"}}, "invalid type: unit value, expected f64"),
        ({"kind": {"value": [], "kind": "Size"}}, "invalid type: sequence, expected f64"),
        ({"kind": {"value": {}, "kind": "Size"}}, "invalid type: map, expected f64"),
        ({"kind": {"value": b"", "kind": "Size"}}, "invalid type: byte array, expected f64"),
        ({"kind": {"value": 2.0, "kind": "Hold"}},
         "invalid type: floating point `2.0`, expected tuple variant SignalKind::Hold"),
        ({"kind": {"value": 7, "kind": "CloseAll"}},
         "invalid type: integer `7`, expected tuple variant SignalKind::CloseAll"),
        ({"kind": {"value": "", "kind": "Hold"}}, 'invalid type: string "", expected tuple variant SignalKind::Hold'),
        ({"kind": {"value": [1], "kind": "Hold"}}, "invalid length 1, expected 0 elements in sequence"),
        ({"kind": {"value": object(), "kind": "Hold"}}, "unsupported type object"),
        ({"kind": {"value": [object()], "kind": "Hold"}}, "unsupported type object"),
        ({"kind": {"value": 1.0, "value2": 1, "kind": "Size"}, "id": 3},
         "unexpected type: 'int' object cannot be converted to 'PyString'"),
        (Mapping(("kind", {"kind": "Hold", "value": []}), ("kind", {})), "duplicate field `kind`"),
        (Mapping(("id", None), ("id", "a"), ("kind", {})), "duplicate field `id`"),
        (Mapping(("kind", {"kind": "Hold", "value": []}), ("comment", None), ("comment", None)),
         "duplicate field `comment`"),
        ({"kind": Mapping(("kind", "Size"), ("kind", "Hold"))}, "duplicate field `kind`"),
        ({"kind": Mapping(("value", 1), ("value", 2))}, "duplicate field `value`"),
        ({"kind": Mapping(("kind", "Size"), ("value", 1.0), ("value", 2.0))}, "duplicate field `value`"),
        ({"kind": Mapping(("value", 1.0), ("kind", "Size"), ("kind", "Size"))}, "duplicate field `kind`"),
    ],
)
def test_from_dict_errors(obj, message):
    with pytest.raises(ValueError) as raised:
        Signal.from_dict(obj)
    assert str(raised.value) == message


def test_from_dict_reports_errors_of_the_mapping_itself():
    class Broken(Mapping):
        def keys(self):
            raise KeyError("no keys")

    with pytest.raises(ValueError) as raised:
        Signal.from_dict(Broken())
    assert str(raised.value) == "KeyError: 'no keys'"
