"""The running window sum and the exponential averages written out plainly in
Python, one step at a time, in the library's order of operations: each both as
the library keeps it now and as it kept it before, so that property tests can
show where the two differ and that they agree everywhere else, bit for bit.
Two rules came at different times and are set aside separately: `mended=False`
drops the window sum's zero rule, its rebuilds and the seed that follows the
window; `exact_flat=False` drops the rule that a window of one finite value
averages to that value."""

import math

import numpy

NAN = math.nan


def nz(value):
    return 0.0 if math.isnan(value) else value


def divide(numerator, denominator):
    """IEEE division: a non-zero value over zero is infinite, 0 / 0 is NaN."""
    with numpy.errstate(divide="ignore", invalid="ignore", over="ignore"):
        return float(numpy.float64(numerator) / numpy.float64(denominator))


class WindowSum:
    """The window sum over one series that grows by one value per step.

    Mended: a window whose terms are all 0 or NaN sums to exactly 0 (the
    running sum keeps its residue for the windows after it), and a sum
    that is not finite is taken afresh, oldest first, once the value that made
    it so (an infinity, or the newest term when finite terms overflowed) has
    left the window; a rebuild that overflows again waits for the window's
    newest value. Before (`mended=False`): the plain running sum, rebuilt only
    once an infinite input had left the window, and never again after that.

    With `exact_flat`, the average of a full window whose values all equal one
    finite non-zero number is that number (the sum keeps its residue; zeros
    take the zero rule, infinities the sum's result); without it, the sum
    over the length. The run of equal values is noted on every step, as the
    library once did; the library now looks for it only when a window's
    newest and oldest values are equal, and must find the same."""

    def __init__(self, mended=True, exact_flat=True):
        self.mended = mended
        self.exact_flat = exact_flat
        self.total = 0.0
        self.valid = 0
        self.nonzero_at = 0
        self.nonfinite_since = 0
        # The series size when the newest run of equal values began (NaN
        # equals nothing), whether the last step's window had a value, and
        # whether the last average was over a window of one finite non-zero
        # value (with `exact_flat` or not).
        self.run_start = 0
        self.ready = False
        self.one_value = False

    def advance(self, series, length):
        """One step; `series` already holds the step's value. The sum, or NaN
        without a length (None: the value added is also the one dropped) and
        while fewer than `length` numbers have come (a length of 0 or below
        never waits)."""
        size = len(series)
        value = series[-1]
        self.valid += value == value
        if size < 2 or value != series[-2]:
            self.run_start = size
        if nz(value) != 0.0:
            self.nonzero_at = size
        if length is None:
            dropped = value
        else:
            dropped = series[size - 1 - length] if 0 <= length < size else NAN
        was_finite = math.isfinite(self.total)
        self.total = nz(value) + self.total
        self.total = self.total - nz(dropped)
        if not math.isfinite(self.total):
            if (self.mended and was_finite) or math.isinf(value):
                self.nonfinite_since = size
            if self.nonfinite_since and length is not None and length >= 1 and size - self.nonfinite_since >= length:
                self.total = 0.0
                for j in reversed(range(min(length, size))):
                    self.total = nz(series[size - 1 - j]) + self.total
                self.nonfinite_since = size if self.mended and not math.isfinite(self.total) else 0
        self.ready = not (length is None or (length >= 1 and self.valid < length))
        if not self.ready:
            return NAN
        if self.mended and length >= 1 and self.nonzero_at + length <= size:
            return 0.0
        return self.total

    def average(self, series, length):
        total = self.advance(series, length)
        if length is None:
            return NAN
        value = series[-1]
        self.one_value = (self.ready and 1 <= length <= len(series) - self.run_start + 1 and value != 0.0
                          and math.isfinite(value))
        if self.exact_flat and self.one_value:
            return value
        return divide(total, length)


def per_step(length, count):
    """One length per step: a list as it is, a single length repeated."""
    return length if isinstance(length, list) else [length] * count


def simple_averages(values, length, mended=True, exact_flat=True):
    """`length` one for every step or a list of one per step."""
    window, series, averages = WindowSum(mended, exact_flat), [], []
    for value, window_length in zip(values, per_step(length, len(values))):
        series.append(value)
        averages.append(window.average(series, window_length))
    return averages


class ExponentialAverage:
    """The exponential (alpha 2 / (L + 1)) or Wilder's (alpha 1 / L) average,
    seeded by the simple average; the length may change from step to step and
    be None, 0 or negative (alpha then follows IEEE division). Mended: the seed
    follows the window on every step, so after a NaN result the average starts
    again from the simple average of the current window. Before: the seed
    advanced only on the steps that read it, and a restart resumed from its
    stale sum. The seed is WindowSum's average, `exact_flat` as there."""

    def __init__(self, wilder=False, mended=True, exact_flat=True):
        self.wilder = wilder
        self.mended = mended
        self.seed = WindowSum(mended, exact_flat)
        self.bars = 0
        self.previous = NAN
        # Whether the step's result is the seed's average, and whether that
        # was over a window of one value (see WindowSum.one_value).
        self.read_seed = False
        self.seed_one_value = False

    def advance(self, series, length):
        self.bars += 1
        average = self.seed.average(series, length) if self.mended else None
        self.read_seed = (length is not None and self.bars < length) or self.previous != self.previous
        if self.read_seed:
            result = average if self.mended else self.seed.average(series, length)
            self.seed_one_value = self.seed.one_value
        elif length is None:
            result = NAN
        else:
            alpha = divide(1.0, length) if self.wilder else divide(2.0, length + 1.0)
            result = (1.0 - alpha) * self.previous + alpha * series[-1]
        self.previous = result
        return result


def exponential_averages(values, length, wilder=False, mended=True, exact_flat=True, seed_reads=None):
    """`length` as for simple_averages. A list given as `seed_reads` gets, per
    step, [(read_seed, seed_one_value)] of the average."""
    average, series, results = ExponentialAverage(wilder, mended, exact_flat), [], []
    for value, window in zip(values, per_step(length, len(values))):
        series.append(value)
        results.append(average.advance(series, window))
        if seed_reads is not None:
            seed_reads.append([(average.read_seed, average.seed_one_value)])
    return results


def relative_strength(values, length, mended=True, exact_flat=True, seed_reads=None):
    """Wilder's RSI over the changes of `values`, as the library forms it;
    `length` as for simple_averages, None the default 14. A list given as
    `seed_reads` gets, per step, the seed reads of both averages (see
    exponential_averages)."""
    up, down = ExponentialAverage(True, mended, exact_flat), ExponentialAverage(True, mended, exact_flat)
    gains, losses, results = [], [], []
    for index, (value, window) in enumerate(zip(values, per_step(length, len(values)))):
        window = 14 if window is None else window
        previous = values[index - 1] if index else NAN
        rise, fall = value - previous, previous - value
        gains.append(NAN if math.isnan(rise) else max(rise, 0.0))
        losses.append(NAN if math.isnan(fall) else max(fall, 0.0))
        average_gain = up.advance(gains, window)
        average_loss = down.advance(losses, window)
        results.append(100.0 - divide(100.0, 1.0 + divide(average_gain, average_loss)))
        if seed_reads is not None:
            seed_reads.append([(up.read_seed, up.seed_one_value), (down.read_seed, down.seed_one_value)])
    return results


def standard_deviations(values, length, biased=None, exact_flat=True):
    """The standard deviation around the running simple average, as the
    library forms it (a deviation within 1e-10 counts as 0); `length` as for
    simple_averages, None giving NaN."""
    mean_sum, series, results = WindowSum(exact_flat=exact_flat), [], []
    for value, window in zip(values, per_step(length, len(values))):
        series.append(value)
        mean = mean_sum.average(series, window)
        if window is None or mean != mean or not 1 <= window <= len(series):
            results.append(NAN)
            continue
        total = 0.0
        for j in range(window):
            deviation = series[-1 - j] - mean
            total = total + (0.0 if abs(deviation) <= 1e-10 else deviation * deviation)
        divisor = float(window) if biased in (None, True) else float(window) - 1.0
        results.append(math.sqrt(divide(total, divisor)))
    return results


def mean_deviations(values, length, exact_flat=True):
    """The mean absolute deviation around the running simple average, as the
    library forms it; `length` as for simple_averages (no None: the classes
    put in their default)."""
    mean_sum, series, results = WindowSum(exact_flat=exact_flat), [], []
    for value, window in zip(values, per_step(length, len(values))):
        series.append(value)
        mean = mean_sum.average(series, window)
        if mean != mean or not 1 <= window <= len(series):
            results.append(NAN)
            continue
        total = 0.0
        for j in range(window):
            total = total + abs(series[-1 - j] - mean)
        results.append(divide(total, float(window)))
    return results
