"""Bars for the indicator tests, given as rows of (open, high, low, close, volume)."""

import math
import random

from kovalt_core import Ctx, Ohlcv, OhlcvBar


def context(rows):
    """A fresh context over bars given as (open, high, low, close, volume)."""
    return Ctx(Ohlcv.from_bars([OhlcvBar(None, None, *row) for row in rows]))


def random_walk(count, seed=7):
    """A seeded random walk of realistic OHLCV rows."""
    rng = random.Random(seed)
    rows, close = [], 100.0
    for _ in range(count):
        open_ = close
        close = open_ * math.exp(rng.gauss(0.0, 0.01))
        high = max(open_, close) * (1.0 + abs(rng.gauss(0.0, 0.004)))
        low = min(open_, close) * (1.0 - abs(rng.gauss(0.0, 0.004)))
        rows.append((open_, high, low, close, rng.uniform(1e3, 1e4)))
    return rows

