"""The binding layer on its own, through the probe module: argument binding,
conversions, borrows, properties, errors and thread rules."""

import gc
import sys

import numpy
import pytest


@pytest.fixture
def counter(probe):
    return probe.Counter()


BINDING_ERRORS = [
    (lambda p, c: c.add(1.0, 2, 3), "Counter.add() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda p, c: c.three(1, 2, 3, 4, 5), "Counter.three() takes from 3 to 4 positional arguments but 5 were given"),
    (lambda p, c: p.Counter(1.0, 2, 3), "Counter.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda p, c: p.Plain.make(1, 2), "Plain.make() takes 1 positional arguments but 2 were given"),
    (lambda p, c: p.scale(1, 2, 3), "scale() takes 2 positional arguments but 3 were given"),
    (lambda p, c: c.add(y=1), "Counter.add() got an unexpected keyword argument 'y'"),
    (lambda p, c: p.Counter(bad=1), "Counter.__new__() got an unexpected keyword argument 'bad'"),
    (lambda p, c: c.add(1.0, x=2.0), "Counter.add() got multiple values for argument 'x'"),
    (lambda p, c: p.Counter(1.0, value=2.0), "Counter.__new__() got multiple values for argument 'value'"),
    (lambda p, c: c.three(1, 2), "Counter.three() missing 1 required positional argument: 'c'"),
    (lambda p, c: c.three(1), "Counter.three() missing 2 required positional arguments: 'b' and 'c'"),
    (lambda p, c: c.three(), "Counter.three() missing 3 required positional arguments: 'a', 'b', and 'c'"),
    (lambda p, c: c.three(d=1), "Counter.three() missing 3 required positional arguments: 'a', 'b', and 'c'"),
    (lambda p, c: p.scale(1.0), "scale() missing 1 required positional argument: 'y'"),
    # The count is checked before the keywords, the keywords before the required parameters.
    (lambda p, c: c.three(1, 2, 3, 4, 5, z=1), "Counter.three() takes from 3 to 4 positional arguments but 5 were given"),
    (lambda p, c: c.three(z=1), "Counter.three() got an unexpected keyword argument 'z'"),
]


@pytest.mark.parametrize("call, message", BINDING_ERRORS)
def test_binding_errors(probe, counter, call, message):
    with pytest.raises(TypeError) as raised:
        call(probe, counter)
    assert str(raised.value) == message
    assert counter.steps == 0


def test_arguments_by_position_keyword_and_default(probe, counter):
    assert counter.add(1.5) == 1.5
    assert counter.add(x=1.0, times=2) == 3.5
    assert counter.add(1.0, None) == 4.5
    assert counter.three(1, 2, c=3) == "6"
    assert probe.Counter(times := 2.0).value == times
    assert probe.Counter(steps=None).steps == 0
    assert probe.greet("a") == "a" and probe.greet("a", loud=True) == "a!"
    assert probe.scale(y=2, x=1.5) == 3.0


def test_omitted_float_is_nan(counter):
    assert counter.add() != counter.add()  # NaN


def scalars(counter, **overrides):
    arguments = dict(f=1.0, i=1, u=1, b=True, s="x")
    arguments.update(overrides)
    return counter.scalars(**arguments)


@pytest.mark.parametrize(
    "overrides, position, expected",
    [
        (dict(f=True), 0, 1.0),
        (dict(f=numpy.float64(2.5)), 0, 2.5),
        (dict(f=7), 0, 7.0),
        (dict(of=None), 1, None),
        (dict(of=numpy.int64(3)), 1, 3.0),
        (dict(i=numpy.int32(-4)), 2, -4),
        (dict(i=True), 2, 1),
        (dict(i=-(2**63)), 2, -(2**63)),
        (dict(u=2**64 - 1), 3, 2**64 - 1),
        (dict(u=numpy.uint64(5)), 3, 5),
        (dict(b=False), 4, False),
        (dict(b=numpy.bool_(True)), 4, True),
        (dict(ob=None), 5, None),
        (dict(ob=numpy.bool_(False)), 5, False),
        (dict(s="é\u0301"), 6, "é\u0301"),
        (dict(os=None), 7, None),
        (dict(os="t"), 7, "t"),
    ],
)
def test_scalar_conversions(counter, overrides, position, expected):
    result = scalars(counter, **overrides)
    assert result[position] == expected and type(result[position]) is type(expected)


class Floaty:
    def __init__(self, action):
        self.action = action

    def __float__(self):
        return self.action()


class OtherTypeError(TypeError):
    pass


def raise_(error):
    raise error


@pytest.mark.parametrize(
    "overrides, error, message",
    [
        (dict(f=None), TypeError, "argument 'f': must be real number, not NoneType"),
        (dict(f="1.5"), TypeError, "argument 'f': must be real number, not str"),
        (dict(i=2.5), TypeError, "argument 'i': 'float' object cannot be interpreted as an integer"),
        (dict(i=None), TypeError, "argument 'i': 'NoneType' object cannot be interpreted as an integer"),
        (dict(b=1), TypeError, "argument 'b': 'int' object cannot be converted to 'PyBool'"),
        (dict(ob=0), TypeError, "argument 'ob': 'int' object cannot be converted to 'PyBool'"),
        (dict(s=1), TypeError, "argument 's': 'int' object cannot be converted to 'PyString'"),
        (dict(s=b"x"), TypeError, "argument 's': 'bytes' object cannot be converted to 'PyString'"),
        # OverflowError and errors raised by the argument's own code pass unprefixed.
        (dict(i=2**63), OverflowError, None),
        (dict(u=-1), OverflowError, None),
        (dict(u=2**64), OverflowError, None),
        (dict(f=Floaty(lambda: raise_(ValueError("no float")))), ValueError, "no float"),
        (dict(f=Floaty(lambda: raise_(OtherTypeError("subclass")))), OtherTypeError, "subclass"),
    ],
)
def test_scalar_conversion_errors(counter, overrides, error, message):
    with pytest.raises(error) as raised:
        scalars(counter, **overrides)
    assert type(raised.value) is error
    if message is not None:
        assert str(raised.value) == message
    else:
        assert not str(raised.value).startswith("argument ")


def test_prefixed_error_keeps_the_cause(counter):
    def chained():
        try:
            raise KeyError("inner")
        except KeyError as inner:
            raise TypeError("outer") from inner

    with pytest.raises(TypeError) as raised:
        scalars(counter, f=Floaty(chained))
    assert str(raised.value) == "argument 'f': outer"
    assert isinstance(raised.value.__cause__, KeyError)


@pytest.mark.parametrize(
    "floats, expected",
    [
        ([1, 2.5], [1.0, 2.5]),
        ((3.0,), [3.0]),
        (range(3), [0.0, 1.0, 2.0]),
        (numpy.array([0.5, numpy.nan]), [0.5, None]),
        ([], []),
    ],
)
def test_list_conversions(counter, floats, expected):
    result, flags = counter.lists(floats, [True, None, numpy.bool_(False)])
    assert flags == [True, None, False]
    assert [None if x != x else x for x in result] == expected


@pytest.mark.parametrize(
    "floats, flags, error, message",
    [
        ("abc", [], TypeError, "argument 'floats': Can't extract `str` to `Vec`"),
        (5, [], TypeError, "argument 'floats': 'int' object cannot be converted to 'Sequence'"),
        ((x for x in [1.0]), [], TypeError, "argument 'floats': 'generator' object cannot be converted to 'Sequence'"),
        ([1.0, None], [], TypeError, "argument 'floats': must be real number, not NoneType"),
        ([], [True, 1], TypeError, "argument 'flags': 'int' object cannot be converted to 'PyBool'"),
        ([], {1: 2}, TypeError, "argument 'flags': 'dict' object cannot be converted to 'Sequence'"),
    ],
)
def test_list_conversion_errors(counter, floats, flags, error, message):
    with pytest.raises(error) as raised:
        counter.lists(floats, flags)
    assert str(raised.value) == message


def test_objects_of_our_classes_as_arguments(probe, counter):
    assert counter.tag_of(probe.Plain.make(7)) == 7
    with pytest.raises(TypeError) as raised:
        counter.tag_of(5)
    assert str(raised.value) == "argument 'plain': 'int' object cannot be converted to 'Plain'"
    with pytest.raises(TypeError) as raised:
        counter.tag_of(counter)
    assert str(raised.value) == "argument 'plain': 'Counter' object cannot be converted to 'Plain'"


def test_reentry_during_conversion_is_refused_and_the_object_stays_usable(counter):
    with pytest.raises(RuntimeError) as raised:
        counter.add(Floaty(lambda: counter.add(1.0)))
    assert str(raised.value) == "Already borrowed"
    assert counter.steps == 0
    assert counter.add(2.0) == 2.0


def test_shared_borrow_refused_during_exclusive_one(counter):
    seen = {}

    def read_value():
        try:
            counter.value
        except RuntimeError as error:
            seen["error"] = str(error)
        return 1.0

    counter.add(Floaty(read_value))
    assert seen["error"] == "Already mutably borrowed"


def test_properties(counter):
    counter.value = 2
    assert counter.value == 2.0
    with pytest.raises(TypeError) as raised:
        counter.value = "x"
    assert str(raised.value) == "argument 'value': must be real number, not str"
    with pytest.raises(AttributeError) as raised:
        del counter.value
    assert str(raised.value) == "can't delete attribute"
    with pytest.raises(AttributeError):
        counter.steps = 3
    assert counter.value == 2.0


def test_errors_raised_by_the_body(counter):
    with pytest.raises(ValueError, match="^Invalid probe$"):
        counter.fail_value()
    with pytest.raises(RuntimeError, match="^probe precondition failed$"):
        counter.fail_fatal()
    assert counter.add(1.0) == 1.0  # the borrow was released on the error path


def test_slots_and_docs(probe, counter):
    counter.add(1.0)
    assert (str(counter), repr(counter), len(counter)) == ("Counter(1)", "Counter(1)", 1)
    assert probe.Counter.__text_signature__ == "(value=0.0, steps=None)"
    assert probe.Counter.__doc__ == ""
    assert probe.Counter.add.__text_signature__ == "($self, x=..., times=None)"
    assert probe.Counter.add.__doc__ is None
    assert probe.Counter.fail_value.__text_signature__ == "($self)"
    assert probe.Plain.make.__text_signature__ == "(tag)"
    assert probe.Plain.__doc__ is None
    assert probe.scale.__text_signature__ == "(x, y)"
    assert probe.greet.__text_signature__ == "(name, loud=False)"


def test_thread_bound_object_refuses_another_thread(probe, counter, in_thread):
    counter.add(1.0)
    outcome = in_thread(lambda: counter.add(5.0))
    assert isinstance(outcome["error"], RuntimeError)
    assert str(outcome["error"]) == "kovalt_probe::Counter is unsendable, but sent to another thread"
    assert in_thread(lambda: counter.value)["error"].args == outcome["error"].args
    assert counter.steps == 1 and counter.value == 1.0
    # Classes that are not thread-bound work anywhere.
    plain = probe.Plain.make(3)
    assert in_thread(lambda: plain.tag) == {"value": 3}


def test_drop_on_another_thread_is_reported(probe, monkeypatch, in_thread):
    gc.collect()  # objects of earlier tests go first
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", lambda report: reports.append(report))
    holder = [probe.Counter(1.0)]

    def drop():
        holder.clear()
        gc.collect()

    assert in_thread(drop) == {"value": None}
    assert len(reports) == 1
    assert type(reports[0].exc_value) is RuntimeError
    assert str(reports[0].exc_value) == "kovalt_probe::Counter is unsendable, but is being dropped on another thread"


MARCH_FIRST_NOON = 1709294400  # 2024-03-01T12:00:00Z in seconds


@pytest.mark.parametrize(
    "title, message, nanoseconds, expected",
    [
        ("Cross", None, 0, {"time": "2024-03-01T12:00:00+00:00", "bar_index": 5, "title": "Cross"}),
        (None, "up", 1_500_000, {"time": "2024-03-01T12:00:00.001500+00:00", "bar_index": 5, "message": "up"}),
        ("a", "b", 250_000_000, {"time": "2024-03-01T12:00:00.250+00:00", "bar_index": 5, "title": "a", "message": "b"}),
        (None, None, 7, {"time": "2024-03-01T12:00:00.000000007+00:00", "bar_index": 5}),
    ],
)
def test_alert_dictionaries(probe, title, message, nanoseconds, expected):
    (alert,) = probe.alerts(title, message, 5, MARCH_FIRST_NOON, nanoseconds)
    assert alert == expected and list(alert) == list(expected)
