"""Writes the bundled sample data from seeded random walks, so the examples and
the tests have the same data everywhere:

- examples/data/sample_bars.csv: hourly bars in the library's own columns
  (seed 7), read by examples/demo.py;
- examples/data/daily_download.csv: 300 trading days of a made-up stock in the
  shape of the usual market-data downloads, a `Date` column of plain dates and
  the columns `Open`, `High`, `Low`, `Close`, `Volume` (seed 11), read by
  examples/pandas_quickstart.py.

The bars are made up; they only look like a market.
"""

import csv
import datetime as dt
import math
import pathlib
import random

DATA = pathlib.Path(__file__).resolve().parent / "data"

SAMPLE_SEED = 7
SAMPLE_BARS = 24 * 90  # ninety days of hourly bars
SAMPLE_START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
SAMPLE_PATH = DATA / "sample_bars.csv"

DOWNLOAD_SEED = 11
DOWNLOAD_DAYS = 300
DOWNLOAD_START = dt.date(2023, 1, 2)
DOWNLOAD_PATH = DATA / "daily_download.csv"


def walk_bar(rng, open_price, step_sigma):
    """One bar of the walk from `open_price`: four log-normal steps, a high and
    a low a little beyond the path, and a volume factor around 1."""
    path = [open_price]
    for step in [rng.gauss(0.0, step_sigma) for _ in range(4)]:
        path.append(path[-1] * math.exp(step))
    high = max(path) * (1 + abs(rng.gauss(0.0, 0.001)))
    low = min(path) * (1 - abs(rng.gauss(0.0, 0.001)))
    volume_factor = math.exp(rng.gauss(0.0, 0.5))
    return path[-1], high, low, volume_factor


def write_sample_bars():
    rng = random.Random(SAMPLE_SEED)
    price = 100.0
    with SAMPLE_PATH.open("w", newline="") as out:
        out.write(
            f"# Synthetic hourly bars: a seeded random walk (seed {SAMPLE_SEED}) made by examples/make_sample_data.py\n"
        )
        writer = csv.writer(out)
        writer.writerow(["open_time", "close_time", "open", "high", "low", "close", "volume"])
        for index in range(SAMPLE_BARS):
            open_time = SAMPLE_START + dt.timedelta(hours=index)
            open_price = price
            price, high, low, volume_factor = walk_bar(rng, open_price, 0.004)
            writer.writerow([
                open_time.isoformat(),
                (open_time + dt.timedelta(hours=1)).isoformat(),
                f"{open_price:.4f}", f"{high:.4f}", f"{low:.4f}", f"{price:.4f}", f"{1000 * volume_factor:.2f}",
            ])


def trading_days(start, count):
    """Weekdays from `start` on (a made-up market without holidays)."""
    day = start
    while count:
        if day.weekday() < 5:
            yield day
            count -= 1
        day += dt.timedelta(days=1)


def daily_download_rows(seed, days, start_price, start=DOWNLOAD_START):
    """Rows (date, open, high, low, close, volume) of a made-up stock, prices
    in cents and volumes in round lots, as a download has them."""
    rng = random.Random(seed)
    close = start_price
    for day in trading_days(start, days):
        open_price = round(close * math.exp(rng.gauss(0.0, 0.004)), 2)  # the overnight gap
        close, high, low, volume_factor = walk_bar(rng, open_price, 0.008)
        close = round(close, 2)
        yield day, open_price, round(high, 2), round(low, 2), close, 100 * round(20_000 * volume_factor)


def write_daily_download():
    # No comment line, no time zone and capitalised names: as a download comes.
    with DOWNLOAD_PATH.open("w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["Date", "Open", "High", "Low", "Close", "Volume"])
        for day, open_price, high, low, close, volume in daily_download_rows(DOWNLOAD_SEED, DOWNLOAD_DAYS, 48.0):
            writer.writerow([day.isoformat(), f"{open_price:.2f}", f"{high:.2f}", f"{low:.2f}", f"{close:.2f}", volume])


def main():
    DATA.mkdir(parents=True, exist_ok=True)
    write_sample_bars()
    write_daily_download()


if __name__ == "__main__":
    main()
