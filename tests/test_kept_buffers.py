"""Objects over long bars that end hand the room of their per-bar buffers on
to the objects made after them: an indicator's series, a backtest's equity,
trades and orders, a collect's copy of its list source. Whatever buffers an
object is given, and whatever other objects live beside it meanwhile, it
gives what it gives alone."""

import datetime as dt
import random

from hypothesis import given, settings
from hypothesis import strategies as st

import _lib
from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Signal, Sym, SymKind, Timeframe
from backtest_rows import backtest_results
from numeric_checks import bits

START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
INDICATORS = {"sma": _lib.Incr_fn_sma_efc602, "rsi": _lib.Incr_fn_rsi_19e63a,
              "bands": _lib.Incr_fn_bollinger_bands_6f6ef3, "ema": _lib.Incr_fn_ema_2a53d4}


def bars_and_closes(rng, count):
    price, bars, closes = 100.0, [], []
    for index in range(count):
        opened = price
        price *= 1.0 + rng.uniform(-0.01, 0.01)
        bars.append(OhlcvBar(START + dt.timedelta(minutes=index), None, opened, max(opened, price),
                             min(opened, price), price, 1.0))
        closes.append(price)
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Minutes(1)
    return series, closes


class IndicatorJob:
    """An indicator over its own bars: the first bars stepped one by one with
    `next` (its series grow step by step), the rest with one `collect`."""

    def __init__(self, rng, kind):
        self.kind, self.length = kind, rng.choice([3, 14, 200])
        self.series, self.closes = bars_and_closes(rng, rng.randrange(9_000, 20_000))
        self.stepped = rng.randrange(len(self.closes) + 1)

    def events(self):
        yield self.make
        yield self.step
        yield self.collect

    def make(self):
        self.ctx = Ctx(self.series)
        self.indicator = INDICATORS[self.kind](self.ctx)
        self.values = []

    def step(self):
        for close in self.closes[:self.stepped]:
            self.ctx.next()
            self.values.append(self.indicator.next(close, self.length))

    def collect(self):
        self.values += self.indicator.collect(self.closes, self.length)
        self.result = bits(self.values)
        del self.ctx, self.indicator, self.values


class BacktestJob:
    """A backtest over its own bars given a signal now and then."""

    def __init__(self, rng, _kind):
        self.series, _ = bars_and_closes(rng, rng.randrange(9_000, 20_000))
        choices = [Signal.Long, Signal.Short, Signal.CloseAll, lambda: Signal.Size(rng.choice([-2.0, 3.0]))]
        self.signals = [rng.choice(choices)() if rng.randrange(7) == 0 else None for _ in range(len(self.series))]

    def events(self):
        yield self.make
        yield self.run

    def make(self):
        sym = Sym()
        sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.01, 1.0
        self.backtest = Backtest(Ctx(self.series, sym), initial_capital=10_000.0)

    def run(self):
        self.backtest.signal_list(self.signals)
        self.result = bits(backtest_results(self.backtest))
        del self.backtest


def run_alone(job):
    for event in job.events():
        event()
    return job.result


@settings(max_examples=12, deadline=None)
@given(st.lists(st.sampled_from([*INDICATORS, "backtest", "backtest"]), min_size=2, max_size=5), st.randoms())
def test_objects_that_take_over_other_objects_buffers_give_what_they_give_alone(kinds, rng):
    jobs = [(BacktestJob if kind == "backtest" else IndicatorJob)(random.Random(rng.random()), kind)
            for kind in kinds]
    alone = [run_alone(job) for job in jobs]
    # The same jobs again, their steps interleaved at random: each one's
    # buffers may come from any job that ended before, while others live.
    pending = [job.events() for job in jobs]
    while pending:
        events = rng.choice(pending)
        event = next(events, None)
        if event is None:
            pending.remove(events)
        else:
            event()
    assert [job.result for job in jobs] == alone
