"""Instrument descriptions: SymKind and Sym, their text and dictionary forms,
the built-in instruments, the quantity scale, properties and errors."""

import math
import re
import threading

import pytest

from kovalt_core import Sym, SymKind

FIELDS = [
    "id", "ticker_id", "kind", "min_tick", "min_qty", "prefix", "currency",
    "base_currency", "ticker", "country", "price_scale", "point_value", "metadata",
]
TEXT_FIELDS = [f for f in FIELDS if f not in ("kind", "min_tick", "min_qty", "price_scale", "point_value")]
NUMBER_FIELDS = ["min_tick", "min_qty", "price_scale", "point_value"]

# A text conversion error; the name of the text target is the binding layer's.
NOT_A_TEXT = r"'{}' object cannot be converted to '\w+'$"


def kind_debug(kind):
    """The debug form of a kind, as Sym's text form shows it."""
    sym = Sym()
    sym.kind = kind
    text = str(sym)
    prefix = "Sym(ticker_id=None, id=None, kind="
    assert text.startswith(prefix) and text.endswith(")")
    return text[len(prefix):-1]


def same_value(a, b):
    return (isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b)) or a == b


# ---------------------------------------------------------------------------
# SymKind

NAMED_KINDS = [
    # factory, text form, debug form, periods
    (SymKind.Stock, "stock", "Stock", 252.0),
    (SymKind.Future, "future", "Future", 252.0),
    (SymKind.Option, "option", "Option", 252.0),
    (SymKind.Forex, "forex", "Forex", 252.0),
    (SymKind.Crypto, "crypto", "Crypto", 365.0),
    (SymKind.Unknown, "unknown", "Unknown", 252.0),
]


@pytest.mark.parametrize("factory, text, debug, periods", NAMED_KINDS, ids=[k[1] for k in NAMED_KINDS])
def test_named_kinds(factory, text, debug, periods):
    kind = factory()
    assert type(kind) is SymKind
    assert str(kind) == repr(kind) == text
    assert kind_debug(kind) == debug
    assert kind.periods == periods
    from_text = SymKind.from_str(text)
    assert (str(from_text), kind_debug(from_text), from_text.periods) == (text, debug, periods)


@pytest.mark.parametrize("text", ["Crypto", "CRYPTO", "", " crypto", "crypto ", "abc", "équité\u0301"])
def test_from_str_keeps_any_other_text_as_other(text):
    kind = SymKind.from_str(text)
    assert str(kind) == text
    assert kind_debug(kind).startswith("Other(")
    assert kind.periods == 252.0


@pytest.mark.parametrize("text", ["crypto", "stock", "abc", ""])
def test_other_is_never_mapped_to_a_named_kind(text):
    kind = SymKind.Other(text)
    assert str(kind) == repr(kind) == text
    assert kind_debug(kind) == f'Other("{text}")'
    assert kind.periods == 252.0


@pytest.mark.parametrize(
    "text, debug",
    [
        ('a"b', r'Other("a\"b")'),
        ("a\\b", r'Other("a\\b")'),
        ("tab\there\n", r'Other("tab\there\n")'),
        ("it's", 'Other("it\'s")'),
        ("e\u0301", r'Other("e\u{301}")'),
        ("\x01", r'Other("\u{1}")'),
    ],
)
def test_other_debug_form_escapes_its_text(text, debug):
    assert kind_debug(SymKind.Other(text)) == debug


@pytest.mark.parametrize("call", [SymKind.from_str, SymKind.Other])
@pytest.mark.parametrize("value, type_name", [(5, "int"), (None, "NoneType"), (b"crypto", "bytes")])
def test_kind_text_must_be_a_str(call, value, type_name):
    with pytest.raises(TypeError, match="^argument 'kind': " + NOT_A_TEXT.format(type_name)):
        call(value)
    assert str(call(kind="forex")) == "forex"


def test_sym_kind_class():
    with pytest.raises(TypeError, match="^No constructor defined for SymKind$"):
        SymKind()
    assert SymKind.__module__ == "builtins"
    assert SymKind.__doc__ is None
    members = [name for name in vars(SymKind) if not name.startswith("__")]
    assert members == ["from_str", "Stock", "Future", "Option", "Forex", "Crypto", "Unknown", "Other", "periods"]
    assert SymKind.Other.__text_signature__ == "(kind)"
    with pytest.raises(AttributeError):
        SymKind.Crypto().periods = 1.0
    # Identity comparison and hashing only.
    a, b = SymKind.Crypto(), SymKind.Crypto()
    assert a == a and a != b and hash(a) == hash(a)
    with pytest.raises(TypeError):
        class Sub(SymKind):
            pass


# ---------------------------------------------------------------------------
# Sym: defaults, text form, built-in instruments

DEFAULT_DICT = dict.fromkeys(FIELDS) | {"kind": "unknown"} | dict.fromkeys(NUMBER_FIELDS, math.nan)

PRESETS = {
    "BTC_USD": ("BITSTAMP", "BTC", 1.0, 1e-06, 1.0, 1000000.0),
    "ETH_USD": ("BITSTAMP", "ETH", 0.1, 0.0001, 10.0, 10000.0),
    "SOL_USD": ("BINANCE", "SOL", 0.01, 0.001, 100.0, 1000.0),
    "DOGE_USD": ("BINANCE", "DOGE", 0.0001, 0.001, 10000.0, 1000.0),
}


def test_default_sym():
    sym = Sym()
    assert type(sym) is Sym
    for field in TEXT_FIELDS:
        assert getattr(sym, field) is None
    for field in NUMBER_FIELDS:
        assert math.isnan(getattr(sym, field))
    assert str(sym.kind) == "unknown" and kind_debug(sym.kind) == "Unknown"
    assert str(sym) == repr(sym) == "Sym(ticker_id=None, id=None, kind=Unknown)"
    with pytest.raises(RuntimeError, match=r"^min_qty must be greater than 0\.0$"):
        sym.qty_scale


@pytest.mark.parametrize("name", PRESETS)
def test_built_in_instruments(name):
    prefix, base, min_tick, min_qty, price_scale, qty_scale = PRESETS[name]
    sym = getattr(Sym, name)()
    assert sym.to_dict() == {
        "id": f"KOVALT__{prefix}:{base}USD",
        "ticker_id": f"{prefix}:{base}USD",
        "kind": "crypto",
        "min_tick": min_tick,
        "min_qty": min_qty,
        "prefix": prefix,
        "currency": "USD",
        "base_currency": base,
        "ticker": f"{base}USD",
        "country": None,
        "price_scale": price_scale,
        "point_value": 1.0,
        "metadata": None,
    }
    assert kind_debug(sym.kind) == "Crypto" and sym.kind.periods == 365.0
    assert sym.qty_scale == qty_scale
    assert str(sym) == repr(sym) == (
        f'Sym(ticker_id=Some("{prefix}:{base}USD"), id=Some("KOVALT__{prefix}:{base}USD"), kind=Crypto)'
    )
    other = getattr(Sym, name)()
    assert other is not sym and other != sym


@pytest.mark.parametrize(
    "ticker_id, id_, kind, text",
    [
        (None, None, SymKind.Other("abc"), 'Sym(ticker_id=None, id=None, kind=Other("abc"))'),
        ("X:Y", None, SymKind.Forex(), 'Sym(ticker_id=Some("X:Y"), id=None, kind=Forex)'),
        (None, 'q"\\', SymKind.Stock(), r'Sym(ticker_id=None, id=Some("q\"\\"), kind=Stock)'),
        ("", "\n", SymKind.Other(""), r'Sym(ticker_id=Some(""), id=Some("\n"), kind=Other(""))'),
    ],
)
def test_text_form(ticker_id, id_, kind, text):
    sym = Sym()
    sym.ticker_id, sym.id, sym.kind = ticker_id, id_, kind
    sym.ticker = "not shown"
    assert str(sym) == repr(sym) == text


def test_sym_class():
    assert Sym.__module__ == "builtins"
    assert Sym.__text_signature__ == "()"
    assert Sym.__doc__ == ""
    members = [name for name in vars(Sym) if not name.startswith("__")]
    assert members == ["from_dict", "to_dict", "BTC_USD", "ETH_USD", "SOL_USD", "DOGE_USD"] + FIELDS + ["qty_scale"]
    assert Sym.from_dict.__text_signature__ == "(dict)"
    assert Sym.to_dict.__text_signature__ == "($self)"
    assert Sym.BTC_USD.__text_signature__ == "()"
    with pytest.raises(TypeError, match=r"^Sym\.__new__\(\) takes 0 positional arguments but 1 was given$"):
        Sym(1)
    with pytest.raises(TypeError, match=r"^Sym\.__new__\(\) got an unexpected keyword argument 'id'$"):
        Sym(id="x")
    with pytest.raises(AttributeError):
        Sym().extra = 1


def test_not_bound_to_a_thread():
    made = []
    worker = threading.Thread(target=lambda: made.append((Sym.ETH_USD(), SymKind.Forex())))
    worker.start()
    worker.join()
    sym, kind = made.pop()
    sym.kind = kind
    assert str(sym.kind) == "forex" and sym.qty_scale == 10000.0

    def drop(objects):
        objects.clear()

    worker = threading.Thread(target=drop, args=([Sym.BTC_USD(), SymKind.Crypto()],))
    worker.start()
    worker.join()


# ---------------------------------------------------------------------------
# Quantity scale


@pytest.mark.parametrize(
    "min_qty, scale",
    [
        (1e-06, 1000000.0),
        (0.001, 1000.0),
        (0.3, 3.0),      # 3.33 rounds down
        (0.4, 3.0),      # 2.5 rounds away from zero
        (0.6, 2.0),      # 1.67 rounds up
        (1.0, 1.0),
        (2.0, 1.0),      # 0.5 rounds away from zero
        (3.0, 0.0),      # a step above 2 has no whole step per unit
        (math.inf, 0.0),
        (5e-324, math.inf),
    ],
)
def test_qty_scale(min_qty, scale):
    sym = Sym()
    sym.min_qty = min_qty
    assert sym.qty_scale == scale


@pytest.mark.parametrize("min_qty", [0.0, -0.0, -1.0, -math.inf, math.nan])
def test_qty_scale_needs_a_positive_min_qty(min_qty):
    sym = Sym.BTC_USD()
    sym.min_qty = min_qty
    with pytest.raises(RuntimeError, match=r"^min_qty must be greater than 0\.0$"):
        sym.qty_scale


# ---------------------------------------------------------------------------
# Properties


class AsFloat:
    def __float__(self):
        return 2.5


class AsIndex:
    def __index__(self):
        return 7


@pytest.mark.parametrize(
    "field, value, read",
    [(field, "x\u00e9\U0001f600", "x\u00e9\U0001f600") for field in TEXT_FIELDS]
    + [("id", "", ""), ("metadata", None, None)]
    + [(field, 0.25, 0.25) for field in NUMBER_FIELDS]
    + [("min_tick", 1, 1.0), ("min_qty", AsFloat(), 2.5), ("price_scale", AsIndex(), 7.0), ("point_value", True, 1.0)]
    + [("point_value", math.nan, math.nan), ("min_tick", -math.inf, -math.inf)],
)
def test_setters_store_a_copy(field, value, read):
    sym = Sym.BTC_USD()
    before = sym.to_dict()
    setattr(sym, field, value)
    result = getattr(sym, field)
    assert same_value(result, read)
    assert type(result) is type(read)
    assert {k: v for k, v in sym.to_dict().items() if k != field} == {k: v for k, v in before.items() if k != field}


def test_kind_property_copies():
    sym = Sym()
    kind = SymKind.Other("abc")
    sym.kind = kind
    first, second = sym.kind, sym.kind
    assert first is not second and first is not kind
    assert str(first) == str(second) == "abc"
    sym.kind = SymKind.Forex()
    assert str(sym.kind) == "forex" and str(first) == "abc"


@pytest.mark.parametrize(
    "field, value, error, message",
    [
        ("kind", "forex", TypeError, r"^argument 'kind': 'str' object cannot be converted to 'SymKind'$"),
        ("kind", None, TypeError, r"^argument 'kind': 'NoneType' object cannot be converted to 'SymKind'$"),
        ("kind", Sym(), TypeError, r"^argument 'kind': 'Sym' object cannot be converted to 'SymKind'$"),
        ("ticker", 5, TypeError, "^argument 'ticker': " + NOT_A_TEXT.format("int")),
        ("metadata", b"x", TypeError, "^argument 'metadata': " + NOT_A_TEXT.format("bytes")),
        ("min_tick", None, TypeError, r"^argument 'min_tick': .*NoneType"),
        ("price_scale", "1.0", TypeError, r"^argument 'price_scale': .*str"),
        ("min_qty", 10**400, OverflowError, r"^int too large to convert to float$"),
    ],
)
def test_setter_errors_leave_the_field_unchanged(field, value, error, message):
    sym = Sym.SOL_USD()
    before = sym.to_dict()
    with pytest.raises(error, match=message):
        setattr(sym, field, value)
    assert sym.to_dict() == before


@pytest.mark.parametrize("field", FIELDS)
def test_fields_cannot_be_deleted(field):
    sym = Sym.BTC_USD()
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(sym, field)
    assert sym.to_dict() == Sym.BTC_USD().to_dict()


def test_qty_scale_is_read_only():
    sym = Sym.BTC_USD()
    for action in (lambda: setattr(sym, "qty_scale", 1.0), lambda: delattr(sym, "qty_scale")):
        with pytest.raises(AttributeError):
            action()
    assert sym.qty_scale == 1000000.0


# ---------------------------------------------------------------------------
# Dictionary forms


def test_to_dict_of_the_default_sym():
    d = Sym().to_dict()
    assert type(d) is dict and list(d) == FIELDS
    assert all(same_value(d[k], DEFAULT_DICT[k]) for k in FIELDS)
    assert Sym().to_dict() is not d


@pytest.mark.parametrize(
    "make",
    [Sym, Sym.BTC_USD, Sym.ETH_USD, Sym.SOL_USD, Sym.DOGE_USD],
    ids=["default", "BTC_USD", "ETH_USD", "SOL_USD", "DOGE_USD"],
)
def test_dict_round_trip(make):
    sym = make()
    sym.country = "\u00e9"
    sym.metadata = '{"a": 1}'
    copy = Sym.from_dict(sym.to_dict())
    assert type(copy) is Sym and copy is not sym
    assert all(same_value(copy.to_dict()[k], sym.to_dict()[k]) for k in FIELDS)
    assert str(copy) == str(sym)


@pytest.mark.parametrize(
    "text, debug",
    [("crypto", "Crypto"), ("unknown", "Unknown"), ("abc", 'Other("abc")'), ("Crypto", 'Other("Crypto")')],
)
def test_other_kinds_read_back_through_their_text(text, debug):
    sym = Sym()
    sym.kind = SymKind.Other(text)
    assert kind_debug(Sym.from_dict(sym.to_dict()).kind) == debug


class StrText(str):
    pass


class FloatValue(float):
    pass


@pytest.mark.parametrize(
    "changes, field, read",
    [
        ({"min_tick": 1}, "min_tick", 1.0),
        ({"min_qty": AsFloat()}, "min_qty", 2.5),
        ({"price_scale": AsIndex()}, "price_scale", 7.0),
        ({"point_value": FloatValue(0.5)}, "point_value", 0.5),
        ({"ticker": StrText("ABC")}, "ticker", "ABC"),
        ({"id": None}, "id", None),
        ({"kind": StrText("forex")}, "kind", "forex"),
        ({"extra": object()}, "id", "KOVALT__BITSTAMP:BTCUSD"),
    ],
)
def test_from_dict_conversions(changes, field, read):
    d = Sym.BTC_USD().to_dict() | changes
    value = getattr(Sym.from_dict(d), field)
    value = str(value) if field == "kind" else value
    assert value == read and type(value) is type(read)


@pytest.mark.parametrize(
    "changes, error, message",
    [
        ({"kind": None}, TypeError, NOT_A_TEXT.format("NoneType")),
        ({"kind": SymKind.Crypto()}, TypeError, NOT_A_TEXT.format("SymKind")),
        ({"id": 5}, TypeError, NOT_A_TEXT.format("int")),
        ({"metadata": b"m"}, TypeError, NOT_A_TEXT.format("bytes")),
        ({"min_tick": None}, TypeError, "NoneType"),
        ({"min_qty": "0.1"}, TypeError, "str"),
        ({"price_scale": 10**400}, OverflowError, "^int too large to convert to float$"),
    ],
)
def test_from_dict_errors_are_not_prefixed_and_a_note_names_the_key(changes, error, message):
    d = Sym.BTC_USD().to_dict() | changes
    with pytest.raises(error) as info:
        Sym.from_dict(d)
    assert re.search(message, str(info.value)) and not str(info.value).startswith("argument")
    ((key, value),) = changes.items()
    shown = repr(value) if len(repr(value)) <= 60 else repr(value)[:57] + "..."
    assert info.value.__notes__ == [f"key '{key}' of the mapping holds {shown}"]


@pytest.mark.parametrize("missing", FIELDS)
def test_from_dict_missing_key_raises_the_mappings_error(missing):
    d = Sym.BTC_USD().to_dict()
    del d[missing]
    with pytest.raises(KeyError) as info:
        Sym.from_dict(d)
    assert info.value.args == (missing,)


class RecordingMapping:
    """Item access only, recording the keys read."""

    def __init__(self, items):
        self.items = items
        self.read = []

    def __getitem__(self, key):
        assert type(key) is str
        self.read.append(key)
        return self.items[key]


def test_from_dict_reads_keys_in_field_order_and_stops_at_the_first_failure():
    mapping = RecordingMapping(Sym.ETH_USD().to_dict())
    assert Sym.from_dict(mapping).to_dict() == Sym.ETH_USD().to_dict()
    assert mapping.read == FIELDS

    mapping = RecordingMapping(Sym.ETH_USD().to_dict() | {"min_qty": "bad", "prefix": 5})
    with pytest.raises(TypeError):
        Sym.from_dict(mapping)
    assert mapping.read == FIELDS[:FIELDS.index("min_qty") + 1]


def test_from_dict_error_raised_by_the_mapping_passes_unchanged():
    class Failing:
        def __getitem__(self, key):
            raise ValueError(f"no {key}")

    with pytest.raises(ValueError, match="^no id$"):
        Sym.from_dict(Failing())


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        ((5,), {}, TypeError, r"^'int' object is not subscriptable$"),
        ((None,), {}, TypeError, r"^'NoneType' object is not subscriptable$"),
        ((), {}, TypeError, r"^Sym\.from_dict\(\) missing 1 required positional argument: 'dict'$"),
        (({}, {}), {}, TypeError, r"^Sym\.from_dict\(\) takes 1 positional arguments but 2 were given$"),
        ((), {"obj": {}}, TypeError, r"^Sym\.from_dict\(\) got an unexpected keyword argument 'obj'$"),
    ],
)
def test_from_dict_argument(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        Sym.from_dict(*args, **kwargs)
    assert str(Sym.from_dict(dict=Sym.SOL_USD().to_dict())) == str(Sym.SOL_USD())
