"""Indicator speed and memory, measured against baselines in the same run.

Goals: `sma.next(x, 14)` at most 2.0x `math.copysign(x, 14.0)`; per tick at
least 30x faster than talipp's SMA/RSI `add`; `collect` over 1,000,000 bars at
most 2.0x `talib.SMA(numpy.asarray(xs)).tolist()` with a list in and at most
1.5x with a NumPy array in; an SMA object after 1,000,000 steps holds at most
32 bytes per step.
"""

import gc
import math

import numpy

import _lib
from kovalt_core import Ctx, Ohlcv
from timing import best_of, best_per_call

BARS = 1_000_000


def context_over(count):
    rng = numpy.random.default_rng(7)
    closes = 100 * numpy.exp(numpy.cumsum(rng.normal(0, 0.001, count)))
    start = numpy.datetime64("2024-01-01T00:00:00", "ns").astype("int64")
    frame = {
        "open_time": (start + numpy.arange(count, dtype="int64") * 60_000_000_000).astype("datetime64[ns]"),
        "close": closes,
    }
    import pandas

    frame = pandas.DataFrame({"open_time": pandas.to_datetime(frame["open_time"], utc=True), "close": closes})
    return Ctx(Ohlcv.from_pandas(frame)), closes


def heap_bytes_in_use():
    """Bytes the C heap has handed out and not taken back (glibc's mallinfo2)."""
    import ctypes

    class MallInfo2(ctypes.Structure):
        _fields_ = [(name, ctypes.c_size_t) for name in
                    ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                     "keepcost")]

    mallinfo2 = ctypes.CDLL(None).mallinfo2
    mallinfo2.restype = MallInfo2
    info = mallinfo2()
    return info.uordblks + info.hblkhd


def main():
    ctx, closes = context_over(BARS)
    ctx.next()
    sma = _lib.Incr_fn_sma_efc602(ctx)
    rsi = _lib.Incr_fn_rsi_19e63a(ctx)
    namespace = dict(sma=sma, rsi=rsi, math=math, x=101.5)
    ours = best_per_call("sma.next(x, 14)", namespace)
    builtin = best_per_call("math.copysign(x, 14.0)", namespace)
    print(f"sma.next(x, 14): {ours * 1e9:.1f} ns; math.copysign(x, 14.0): {builtin * 1e9:.1f} ns;"
          f" ratio {ours / builtin:.2f} (goal <= 2.0)")

    try:
        from talipp.indicators import RSI, SMA
    except ImportError:
        print("talipp is not installed: pip install talipp")
    else:
        for name, ours_statement, theirs in [("SMA", "sma.next(x, 14)", SMA(14)), ("RSI", "rsi.next(x, 14)", RSI(14))]:
            for value in closes[:100]:
                theirs.add(float(value))
            namespace["theirs"] = theirs
            ours = best_per_call(ours_statement, namespace, number=20_000)
            talipp = best_per_call("theirs.add(x)", namespace, number=20_000)
            print(f"{name} per tick: ours {ours * 1e9:.1f} ns, talipp {talipp * 1e9:.1f} ns;"
                  f" ours is {talipp / ours:.0f}x faster (goal >= 30x)")

    xs = closes.tolist()
    try:
        import talib
    except ImportError:
        print("TA-Lib is not installed: pip install ta-lib")
        return

    baseline, _ = best_of(lambda: talib.SMA(numpy.asarray(xs), 14).tolist())

    def collect(source):
        # A fresh context on every run: a context already at its last bar
        # would leave collect nothing to step.
        return lambda: _lib.Incr_fn_sma_efc602(Ctx(ctx.ohlcv)).collect(source, 14)

    with_list, _ = best_of(collect(xs))
    with_array, _ = best_of(collect(closes))
    print(f"talib.SMA(numpy.asarray(xs)).tolist() over {BARS} values: {baseline * 1e3:.1f} ms")
    print(f"collect with a list in:  {with_list * 1e3:.1f} ms, ratio {with_list / baseline:.2f} (goal <= 2.0)")
    print(f"collect with an array in: {with_array * 1e3:.1f} ms, ratio {with_array / baseline:.2f} (goal <= 1.5)")

    gc.collect()
    before = heap_bytes_in_use()
    stepped = _lib.Incr_fn_sma_efc602(Ctx(ctx.ohlcv))
    results = stepped.collect(closes, 14)
    del results
    gc.collect()
    after = heap_bytes_in_use()
    print(f"an SMA object after {BARS} steps holds {(after - before) / BARS:.1f} bytes per step (goal <= 32)")

    try:
        from talipp.indicators import SMA
    except ImportError:
        return
    count = 100_000
    values = xs[:count]
    talipp_per_tick = best_of(lambda: SMA(14, input_values=values), repeat=1)[0] / count
    short = Ctx(Ohlcv.from_bars(ctx.ohlcv.head(count).bars))
    ours_per_tick = best_of(lambda: _lib.Incr_fn_sma_efc602(Ctx(short.ohlcv)).collect(values, 14))[0] / count
    print(f"SMA over {count} values in one call: ours {ours_per_tick * 1e9:.1f} ns per tick (collect),"
          f" talipp {talipp_per_tick * 1e9:.1f} ns per tick; ours is {talipp_per_tick / ours_per_tick:.0f}x faster")


if __name__ == "__main__":
    main()
