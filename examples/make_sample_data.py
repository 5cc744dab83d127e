"""Writes examples/data/sample_bars.csv: synthetic hourly bars from a seeded
random walk (seed 7), so the demo and the tests have the same data everywhere.

The bars are made up; they only look like a market.
"""

import csv
import datetime as dt
import math
import pathlib
import random

SEED = 7
BARS = 24 * 90  # ninety days of hourly bars
START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
PATH = pathlib.Path(__file__).resolve().parent / "data" / "sample_bars.csv"


def main():
    rng = random.Random(SEED)
    price = 100.0
    PATH.parent.mkdir(parents=True, exist_ok=True)
    with PATH.open("w", newline="") as out:
        out.write(f"# Synthetic hourly bars: a seeded random walk (seed {SEED}) made by examples/make_sample_data.py\n")
        writer = csv.writer(out)
        writer.writerow(["open_time", "close_time", "open", "high", "low", "close", "volume"])
        for index in range(BARS):
            open_time = START + dt.timedelta(hours=index)
            open_price = price
            steps = [rng.gauss(0.0, 0.004) for _ in range(4)]
            path = [open_price]
            for step in steps:
                path.append(path[-1] * math.exp(step))
            price = path[-1]
            high = max(path) * (1 + abs(rng.gauss(0.0, 0.001)))
            low = min(path) * (1 - abs(rng.gauss(0.0, 0.001)))
            volume = round(1000 * math.exp(rng.gauss(0.0, 0.5)), 2)
            writer.writerow([
                open_time.isoformat(),
                (open_time + dt.timedelta(hours=1)).isoformat(),
                f"{open_price:.4f}", f"{high:.4f}", f"{low:.4f}", f"{price:.4f}", f"{volume:.2f}",
            ])


if __name__ == "__main__":
    main()
