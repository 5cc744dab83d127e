"""Timing helpers the benchmarks share."""

import gc
import statistics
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


def alternating_medians(functions, rounds=7):
    """The median time of each of `functions` (a dict name -> callable), run in
    alternating rounds (a, b, c, a, b, c, ...) so that a drift of the machine's
    speed during the run falls on every side alike. Each result is dropped
    after the clock has stopped."""
    times = {name: [] for name in functions}
    for _ in range(rounds):
        for name, function in functions.items():
            gc.collect()
            started = time.perf_counter()
            result = function()
            times[name].append(time.perf_counter() - started)
            del result
    return {name: statistics.median(values) for name, values in times.items()}


def alternating_per_call(statements, namespace, number=200_000, rounds=7):
    """The median time of one execution of each statement (a dict name ->
    statement text), measured in alternating rounds of `number` executions."""
    timers = {name: timeit.Timer(statement, globals=namespace) for name, statement in statements.items()}
    times = {name: [] for name in statements}
    for _ in range(rounds):
        for name, timer in timers.items():
            times[name].append(timer.timeit(number) / number)
    return {name: statistics.median(values) for name, values in times.items()}
