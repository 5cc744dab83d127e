"""Calls every public callable of kovalt_core and _lib with random mixes of
arguments for a given time and fails on a crash, a hang or an unclear error.

    python tools/fuzz_calls.py --seconds 60 [--seed N]

The calls run in a child process whose only randomness is its seed, so a run
can be repeated call for call. The child counts its calls in a shared page
before each one: a child that dies names the call it died in, and one whose
count stands still for --hang seconds is a hang. Every exception a call raises
must be one a user can read: a TypeError, ValueError, OverflowError,
IndexError, KeyError, AttributeError, StopIteration or MemoryError, an error of
the library's own wording (RuntimeError), or the error of an argument object
itself; a SystemError, a C++ runtime text or an unknown C++ exception is a
finding. On a finding the child is run again up to the call in question, which
is then printed.

Besides plain values, the pool holds attackers: numbers and sequences whose
conversion resizes an array, changes a series, steps a context or signals a
backtest of the pool (so that converting one argument changes another), and
objects that forge a NumPy array's interface. A timer's signal handler acts
as hostile Python code in the middle of calls (the library's long loops run
the handlers): it reads every slot of every long list and tuple the collector
tracks, switches the collector on or off (each call must leave it as the
handler did), cuts or lengthens a long list or dict argument of the call (the
call gets a copy of its own) and now and then stops the call as Ctrl-C would.
Its moments are the timer's, so a replay repeats the calls but not always the
handler's acts.
Under the sanitizer build
(PYTHONPATH and LD_PRELOAD as `make sanitize` sets them) a read of freed or
foreign memory ends the child with the sanitizer's report.
"""

import argparse
import datetime as dt
import gc
import math
import mmap
import os
import random
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import warnings

# ---------------------------------------------------------------------------
# The parent: runs the child and watches its count.


def watch(seed, seconds, hang_seconds):
    shared = tempfile.TemporaryFile()
    shared.truncate(8)
    page = mmap.mmap(shared.fileno(), 8)
    started = time.monotonic()
    child = subprocess.Popen(
        [sys.executable, __file__, "--child", str(seed), "--seconds", str(seconds), "--page-fd", str(shared.fileno())],
        pass_fds=(shared.fileno(),), stdout=subprocess.DEVNULL, env={**os.environ, "PYTHONHASHSEED": "0"})
    last_count, last_change = -1, time.monotonic()
    while child.poll() is None:
        time.sleep(0.5)
        count = struct.unpack_from("<Q", page)[0]
        if count != last_count:
            last_count, last_change = count, time.monotonic()
        elif time.monotonic() - last_change > hang_seconds:
            child.kill()
            child.wait()
            return finding(seed, count, f"hang: call {count} has run for more than {hang_seconds} s")
    count = struct.unpack_from("<Q", page)[0]
    elapsed = time.monotonic() - started
    if child.returncode == UNCLEAR_ERROR:
        return finding(seed, count, f"unclear error in call {count}")
    if child.returncode != 0:
        return finding(seed, count, f"crash in call {count}: exit status {child.returncode}")
    print(f"fuzz: {count} calls in {elapsed:.1f} s (seed {seed}), no finding")
    return 0


def finding(seed, count, what):
    print(f"fuzz: {what} (seed {seed}); the call:", flush=True)
    subprocess.run([sys.executable, __file__, "--child", str(seed), "--replay", str(count)],
                   env={**os.environ, "PYTHONHASHSEED": "0"}, stdout=subprocess.DEVNULL)
    print(f"repeat with: python {sys.argv[0]} --child {seed} --replay {count}")
    return 1


# ---------------------------------------------------------------------------
# The child: the callables, the argument pool and the loop.

UNCLEAR_ERROR = 3
CLEAR_ERRORS = (TypeError, ValueError, OverflowError, IndexError, KeyError, AttributeError, StopIteration,
                MemoryError)
# Texts of the C++ runtime and of the binding layer's last resorts.
UNCLEAR_TEXTS = re.compile(r"^(|unknown C\+\+ exception|Python API call failed|std::.*|bad[ _].*|basic_string.*|"
                           r"vector.*|deque.*|map::at|unordered_map.*|sto[a-z]+|.*::_M_.*)$")


class ArgumentError(Exception):
    """Raised by the argument objects below; passing it on is clear."""


class RaisingFloat:
    def __float__(self):
        raise ArgumentError("__float__")

    def __index__(self):
        raise ArgumentError("__index__")


class WrongFloat:
    def __float__(self):
        return "not a float"

    def __index__(self):
        return 2.5


class LyingSequence:
    """Claims more items than it yields."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return 10**9

    def __getitem__(self, index):
        return self.items[index]


class RaisingMapping(dict):
    def keys(self):
        raise ArgumentError("keys")


class Stopped(Exception):
    """Raised by the signal handler below, as KeyboardInterrupt would be; passing it on is clear."""


class HostileHandler:
    """The handler of a timer signal: Python code run in the middle of a call."""

    def __init__(self, rng):
        self.rng, self.busy, self.in_call = rng, False, False
        self.containers = []  # the long list and dict arguments of the call in progress
        self.collector_on = gc.isenabled()
        self.rests_until = 0.0

    def __call__(self, *_):
        # Outside a call the loop itself runs, which compares the collector's state with the handler's.
        # A walk takes a while (the timer fires again meanwhile), and the calls go on for ten times as
        # long between two walks.
        if self.busy or not self.in_call:
            return
        if self.containers and self.rng.random() < 0.2:
            # Cheap, so not kept to the walks' pace: a list read in a millisecond still meets it.
            change_container(self.rng, self.rng.choice(self.containers))
        if time.monotonic() < self.rests_until:
            return
        self.busy = True
        started = time.monotonic()
        try:
            # A list still being filled must be out of reach: an empty slot read here ends the child. Only
            # long ones are read (the library's checks run every few thousand steps): the interpreter
            # itself and other extensions leave a short one with an empty slot now and then.
            for found in gc.get_objects():
                if type(found) in (list, tuple) and len(found) > 4096:
                    for _ in found:
                        pass
            roll = self.rng.random()
            if roll < 0.2:
                self.collector_on = not self.collector_on
                (gc.enable if self.collector_on else gc.disable)()
            elif roll < 0.3:
                raise Stopped("stopped by the signal handler")
        finally:
            self.busy = False
            self.rests_until = time.monotonic() + 10 * (time.monotonic() - started)


def change_container(rng, container):
    """Cuts or lengthens a list; takes a key out of a dict or puts one in."""
    if type(container) is list:
        if rng.random() < 0.5:
            del container[rng.randrange(len(container) + 1):]
        else:
            container.extend(container[:rng.randrange(1, 5_000)])
    elif container and rng.random() < 0.5:
        container.pop(next(iter(container)))
    else:
        container[10**9 + rng.randrange(1_000)] = next(iter(container.values()), None)


def long_container(value):
    """A list or dict long enough for the checks of the loops that read it."""
    return type(value) in (list, dict) and len(value) > 4096


def own_copy(value):
    """A copy of a long list or dict, which the handler may then change in the
    middle of the call; anything else as it is."""
    return value.copy() if long_container(value) else value


# Arguments whose conversion changes another argument: a number whose
# __float__ or __index__, or a sequence whose items, resize an array, clear or
# extend a series, step a context or signal a backtest of the pool before they
# answer. A call that took a pointer into an argument before converting the
# next one would then read freed memory.

class MutatingNumber:
    def __init__(self, mutate, value):
        self.mutate, self.value = mutate, value

    def __float__(self):
        self.mutate()
        return float(self.value)

    def __index__(self):
        self.mutate()
        return int(self.value)


class MutatingSequence:
    """A lazy sequence of floats that mutates when item `at` is read."""

    def __init__(self, mutate, length, at):
        self.mutate, self.length, self.at = mutate, length, at

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        if index >= self.length:
            raise IndexError(index)
        if index == self.at:
            self.mutate()
        return float(index)


def mutations(rng, arrays, series, ctxs, backtests, bar, signal):
    """Changes of pool objects, each quiet about its own failure (a borrowed
    object refuses), so that the call goes on with whatever it changed."""
    def quietly(change):
        def mutate():
            try:
                change()
            except Exception:  # noqa: BLE001 - a refused change is part of the attack
                pass
        return mutate

    made = []
    for array in arrays:
        for size in (0, 7, 70_000):
            made.append(quietly(lambda a=array, n=size: a.resize(n, refcheck=False)))
    for one in series:
        made += [quietly(one.clear), quietly(lambda s=one: s.push(bar)), quietly(lambda s=one: s.extend(series[2]))]
    for ctx in ctxs[:8]:
        made += [quietly(ctx.next), quietly(ctx.reset)]
    for backtest in backtests[:4]:
        made.append(quietly(lambda b=backtest: b.signal(signal)))
    rng.shuffle(made)
    return made


# Objects that forge an array: a class that names "numpy" as its module and
# hands out an array interface pointing at memory nobody owns (with and
# without the sequence protocol), and a real array subclass whose interface
# points elsewhere.

def forged_interface(address, length):
    return {"typestr": "<f8", "shape": (length,), "strides": None, "data": (address, True), "version": 3}


class ForgedArray:
    __module__ = "numpy"

    def __init__(self, address, length):
        self.__array_interface__ = forged_interface(address, length)


class ForgedSequenceArray(ForgedArray):
    __module__ = "numpy"

    def __len__(self):
        return 3

    def __getitem__(self, index):
        if index >= 3:
            raise IndexError(index)
        return float(index)


def forged_arrays():
    import numpy

    class ForgedSubclass(numpy.ndarray):
        __module__ = "numpy"

        @property
        def __array_interface__(self):
            return forged_interface(16, 1 << 20)

    return [ForgedArray(16, 1 << 20), ForgedArray(1 << 44, 8), ForgedSequenceArray(16, 1 << 20),
            ForgedSequenceArray(8, 3), numpy.arange(3.0).view(ForgedSubclass)]


def build_pool(rng):
    import numpy
    import pandas

    import _lib
    import kovalt_core as k

    utc = dt.timezone.utc
    start = dt.datetime(2024, 1, 1, tzinfo=utc)

    def bars(count, step=dt.timedelta(days=1), nan_every=0):
        made = []
        price = 100.0
        for i in range(count):
            price *= math.exp(rng.gauss(0, 0.02))
            close = math.nan if nan_every and i % nan_every == 0 else price
            made.append(k.OhlcvBar(start + i * step, start + (i + 1) * step, price, price * 1.01, price * 0.99,
                                   close, rng.choice([0.0, 10.0, 1e6])))
        return made

    series = []
    for count, step, nan_every, timeframe in [
            (0, dt.timedelta(days=1), 0, k.Timeframe.Days(1)), (1, dt.timedelta(days=1), 0, k.Timeframe.Days(1)),
            (30, dt.timedelta(hours=1), 0, k.Timeframe.Hours(1)), (120, dt.timedelta(days=1), 7, k.Timeframe.Days(1)),
            (60, dt.timedelta(minutes=1), 0, k.Timeframe.Minutes(1)),
            # Long enough for the Ctrl-C checks of long loops, which run the signal handler.
            (9_000, dt.timedelta(minutes=1), 0, k.Timeframe.Minutes(1))]:
        series.append(k.Ohlcv.from_bars(bars(count, step, nan_every)))
        series[-1].timeframe = timeframe
    syms = [k.Sym(), k.Sym.BTC_USD(), k.Sym.ETH_USD()]
    stock = k.Sym()
    stock.min_tick, stock.min_qty, stock.kind = 0.01, 1.0, k.SymKind.Stock()
    tiny = k.Sym()
    tiny.min_tick, tiny.min_qty, tiny.kind = 1e-9, 1e-6, k.SymKind.Crypto()
    syms += [stock, tiny]
    ctxs = [k.Ctx(s, sym) for s in series for sym in syms[1:]]
    signals = [k.Signal.Long(), k.Signal.Short(), k.Signal.Hold(), k.Signal.CloseAll(), k.Signal.Size(3.0),
               k.Signal.EquityPct(0.5), k.Signal.Size(math.nan), k.Signal.Size(1e303)]
    backtests = [k.Backtest(ctx, process_orders_on_close=flag) for ctx in ctxs[:6] for flag in (False, True)]
    indicators = [getattr(_lib, name)(rng.choice(ctxs)) for name in _lib.__all__ if name.startswith("Incr_")]
    values = [
        None, True, False, 0, 1, -1, 2, 3, 14, 100, 2**31, 2**63 - 1, 2**63, -2**63, 2**64, 10**30,
        0.0, -0.0, 1.5, -2.5, math.nan, math.inf, -math.inf, 1e308, 5e-324, 1e-9,
        "", "a", "1D", "Days", "BTC", "Long", "Size", "é", "\x00", "x" * 300, b"x",
        [], [1.0, 2.0, 3.0], [math.nan], [rng.uniform(-5, 5) for _ in range(50)], [1, "a"], (), (1.0,),
        # Signals enough for a checked growth of the room signal_list notes their places in.
        [rng.uniform(-5, 5) for _ in range(10_000)], [rng.choice([None, k.Signal.Long(), k.Signal.Short()])
                                                       for _ in range(20_000)],
        dict.fromkeys(range(5_000), k.Signal.Hold()),
        {}, {"kind": {"kind": "Hold", "value": ()}}, {"kind": {"value": 2, "kind": "Size"}, "id": "x"},
        {1: k.Signal.Long(), 3: k.Signal.CloseAll()}, {"a": 1}, RaisingMapping(kind=1),
        numpy.array([1.0, math.nan, 3.0]), numpy.arange(10, dtype="int64"), numpy.zeros(5, "float32"),
        numpy.zeros((2, 2)), numpy.array([True]), numpy.float64(2.0), numpy.int64(5),
        start, dt.datetime(2024, 1, 1), dt.datetime(1500, 1, 1, tzinfo=utc), dt.timedelta(hours=1),
        dt.timedelta(0), RaisingFloat(), WrongFloat(), LyingSequence([1.0, 2.0]), object(),
        bars(3), [None, k.Signal.Long(), None], signals[:3], series[2].to_pandas(), pandas.DataFrame(),
        slice(1, 5), slice(None, None, -2), slice(-3, None), k.Sym.BTC_USD().to_dict(), bars(1)[0].to_dict(),
        k.CtxSkip.end(), k.CtxSkip.bars(3), k.CtxSkip.bar_index(2**63 - 1), k.CtxSkip.open_time_geq(start),
        k.Timeframe.Days(1), k.Timeframe.Seconds(0), k.Timeframe.Years(10**6), k.Timeframe.Ticks(5),
        k.SymKind.Crypto(), k.SymKind.Other("x"), k.TradeDirection.Long, k.LineStyle.Solid(),
        k.Position.TopCenter(),
    ]
    arrays = [numpy.arange(60_000.0), numpy.arange(5000, dtype="int64"), numpy.ones(4099, "float32")]
    mutating = []
    for mutate in mutations(random.Random(rng.random()), arrays, series, ctxs, backtests, bars(1)[0], signals[0]):
        mutating += [MutatingNumber(mutate, rng.choice([2, 5, 14, 1.5])),
                     MutatingSequence(mutate, rng.choice([3, 60, 5000]), rng.choice([0, 2, 40])),
                     [1.0, MutatingNumber(mutate, 3), 2.0]]
    attackers = mutating + forged_arrays()
    return values + series + syms + ctxs + signals + backtests + indicators + arrays + attackers, attackers


def parameters(function):
    signature = (getattr(function, "__text_signature__", None) or "()").strip()[1:-1]
    names = [part.split("=")[0].strip().lstrip("*$") for part in signature.split(",")]
    return [name for name in names if name and name not in ("/", "self", "type", "args", "kwargs", "module")]


# What a parameter takes, by its name (an indicator's "_15207_length" is a
# "length"): the class or kind of value the argument is drawn from most often.
FLAGS = {"ascending", "align_utc", "debug", "process_orders_on_close", "biased", "centered", "handle_na",
         "condition"}
INTEGERS = {"count", "index", "divisor", "k", "d", "atr_period", "bar_index", "opportunity_bars"}
LISTS = {"returns", "equity", "pnl", "signals"}


def hint(name):
    import kovalt_core as k

    base = name.lstrip("_0123456789")
    classes = {"ctx": k.Ctx, "signal": k.Signal, "skip": k.CtxSkip, "timeframe": k.Timeframe, "sym": k.Sym,
               "kind": k.SymKind, "ohlcv": k.Ohlcv, "other": k.Ohlcv, "bar": k.OhlcvBar, "duration": dt.timedelta,
               "open_time": dt.datetime, "close_time": dt.datetime, "slice": slice, "bars": list, "dict": dict,
               "obj": dict, "df": "frame"}
    if base in classes:
        return classes[base]
    if base in FLAGS:
        return bool
    if "length" in base or base in INTEGERS or base.endswith(("_count", "_trades")):
        return int
    if base in LISTS:
        return list
    if base == "value":  # a setter's or a constructor's: any plain kind
        return "plain"
    return float


def hinted_value(kind, rng, by_class):
    if kind is int:
        return rng.choice([rng.randint(-3, 60), rng.randint(0, 5), rng.choice([0, 1, 2**31, 2**63 - 1, -2**63])])
    if kind is float:
        return rng.choice([rng.uniform(-100, 300), float(rng.randint(0, 30)), rng.choice([0.0, math.nan, math.inf])])
    if kind is bool:
        return rng.random() < 0.5
    if kind == "plain":
        return hinted_value(rng.choice([int, float, bool, str, None]), rng, by_class)
    if kind is str:
        return rng.choice(["", "x", "BTCUSD", "1D", "5m", "Crypto", "é\u0301", "a" * 40])
    candidates = by_class.get(kind)
    return rng.choice(candidates) if candidates else None


def targets():
    """(label, callable taking the object or nothing, parameter names, class of the object or None)."""
    import _lib
    import kovalt_core

    found = []
    for module in (kovalt_core, _lib):
        for name in module.__all__:
            item = getattr(module, name)
            if not isinstance(item, type):
                found.append((name, item, parameters(item), None))
                continue
            found.append((name + "()", item, parameters(item), None))
            for member, raw in vars(item).items():
                if member.startswith("_"):
                    continue
                kind = type(raw).__name__
                if kind == "getset_descriptor":
                    found.append((f"{name}.{member} get", lambda obj, m=member: getattr(obj, m), [], item))
                    found.append((f"{name}.{member} set", lambda obj, value, m=member: setattr(obj, m, value),
                                  ["value"], item))
                    found.append((f"{name}.{member} del", lambda obj, m=member: delattr(obj, m), [], item))
                elif kind == "staticmethod":
                    function = getattr(item, member)
                    found.append((f"{name}.{member}", function, parameters(function), None))
                elif kind == "method_descriptor":
                    found.append((f"{name}.{member}", raw, parameters(raw), item))
            for slot, call in (("str", str), ("repr", repr), ("len", len), ("iter", iter), ("bool", bool),
                               ("next", next), ("int", int), ("hash", hash), ("getitem", lambda o, i: o[i]),
                               ("eq", lambda o, x: o == x), ("lt", lambda o, x: o < x)):
                slot_parameters = ["index"] if slot == "getitem" else ["other"] if slot in ("eq", "lt") else []
                found.append((f"{name} {slot}", call, slot_parameters, item))
    return found


def pandas_frame_class():
    import pandas

    return pandas.DataFrame


def describe(value):
    try:
        text = repr(value)
    except Exception as error:  # noqa: BLE001 - a repr may be refused while borrowed
        text = f"<{type(value).__name__}: repr failed: {error}>"
    return text if len(text) <= 200 else text[:200] + "..."


def child(seed, seconds, page_fd, replay):
    warnings.simplefilter("ignore")  # pandas' deprecations of comparisons with strange objects
    rng = random.Random(seed)
    page = mmap.mmap(page_fd, 8) if page_fd is not None else bytearray(8)
    LIBRARY_CLASSES.update(library_classes())
    pool, attackers = build_pool(rng)
    by_class = {}
    for value in pool:
        by_class.setdefault(type(value), []).append(value)
        if isinstance(value, pandas_frame_class()):
            by_class.setdefault("frame", []).append(value)
    calls = [(label, function, [(name, hint(name)) for name in names], owner)
             for label, function, names, owner in targets()]
    handler = HostileHandler(random.Random(seed + 1))  # a generator of its own: the calls stay the seed's
    signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
    try:
        return call_at_random(rng, page, replay, seconds, calls, pool, by_class, attackers, handler)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)


def call_at_random(rng, page, replay, seconds, calls, pool, by_class, attackers, handler):
    deadline = time.monotonic() + seconds
    count = 0
    while replay is not None or count % 256 or time.monotonic() < deadline:
        label, function, names, owner = rng.choice(calls)
        arguments = []
        if owner is not None:
            arguments.append(rng.choice(by_class.get(owner, pool)) if rng.random() < 0.95 else rng.choice(pool))
        keywords = {}
        for name, kind in names:
            roll = rng.random()
            if roll < 0.1:
                continue  # left out
            pick = rng.random()
            # The attackers stay in play: results replace the pool's values as the run goes on.
            value = (hinted_value(kind, rng, by_class) if pick < 0.65 else
                     rng.choice(attackers) if pick < 0.75 else rng.choice(pool))
            if roll < 0.3:
                keywords[name] = value
            else:
                arguments.append(value)
        if rng.random() < 0.03:
            arguments.append(rng.choice(pool))  # one too many
        if any(too_long(argument) for argument in arguments + list(keywords.values())):
            continue  # a series doubled again and again would fill the memory
        arguments = [own_copy(argument) for argument in arguments]
        keywords = {name: own_copy(value) for name, value in keywords.items()}
        handler.containers = [value for value in arguments + list(keywords.values()) if long_container(value)]
        count += 1
        struct.pack_into("<Q", page, 0, count)
        if replay is not None and count == replay:
            print(f"call {count}: {label}({', '.join(map(describe, arguments))}"
                  f"{''.join(f', {key}={describe(value)}' for key, value in keywords.items())})", file=sys.stderr)
            return 0
        result = None
        try:
            try:
                handler.in_call = True
                result = function(*arguments, **keywords)
            finally:
                handler.in_call = False
        except CLEAR_ERRORS + (ArgumentError, Stopped):
            pass
        except RuntimeError as error:
            if UNCLEAR_TEXTS.match(str(error)):
                return unclear(count, label, error)
        except Exception as error:  # noqa: BLE001 - anything else is a finding
            return unclear(count, label, error)
        if gc.isenabled() != handler.collector_on:
            return unclear(count, label, RuntimeError("the call left the cyclic garbage collector switched"))
        keep(result, pool, by_class, rng)
    return 0


def library_classes():
    import _lib
    import kovalt_core

    return {getattr(module, name) for module in (kovalt_core, _lib) for name in module.__all__
            if isinstance(getattr(module, name), type)}


LIBRARY_CLASSES = set()
LONGEST = 20_000  # bars of a series, or of the series of a context or backtest


def too_long(value):
    if type(value) not in LIBRARY_CLASSES or not hasattr(value, "__len__"):
        return False
    try:
        return len(value) > LONGEST
    except Exception:  # noqa: BLE001 - len may be refused while borrowed
        return False


def keep(result, pool, by_class, rng):
    """Results of the library's own classes (and the first item of a list of
    them) join the pool, replacing an older one of their class."""
    if isinstance(result, list) and result:
        result = result[0]
    if type(result) not in LIBRARY_CLASSES or too_long(result):
        return
    same = by_class.setdefault(type(result), [])
    if len(same) < 12:
        same.append(result)
    else:
        same[rng.randrange(len(same))] = result
    pool[rng.randrange(len(pool))] = result


def unclear(count, label, error):
    print(f"call {count} ({label}) raised an unclear error:", file=sys.stderr)
    traceback.print_exception(error, file=sys.stderr)
    return UNCLEAR_ERROR


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--hang", type=float, default=30.0, help="seconds one call may take")
    parser.add_argument("--child", type=int, default=None, help=argparse.SUPPRESS)
    parser.add_argument("--page-fd", type=int, default=None, help=argparse.SUPPRESS)
    parser.add_argument("--replay", type=int, default=None, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.child is not None:
        sys.exit(child(options.child, options.seconds, options.page_fd, options.replay))
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**32)
    sys.exit(watch(seed, options.seconds, options.hang))


if __name__ == "__main__":
    main()
