"""Timing helpers the benchmarks share."""

import gc
import time
import timeit


def best_of(function, repeat=3):
    """The best time of `function()` and its last result. Each result is
    dropped only after the clock has stopped, so no run pays for the teardown
    of the one before."""
    best, result = float("inf"), None
    for _ in range(repeat):
        result = None
        gc.collect()
        started = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - started)
    return best, result


def best_per_call(statement, namespace, number=200_000, repeat=7):
    """The best time of one execution of `statement` over `repeat` rounds."""
    return min(timeit.repeat(statement, globals=namespace, number=number, repeat=repeat)) / number
