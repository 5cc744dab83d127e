"""Every ```python block of README.md and of the files in docs/ runs as written, in the
repository root with its output captured. The blocks of one file run in order in one
namespace, as a reader runs them one after the other: a later block goes on from the
names of the blocks before it (README's last block from the bars and instrument of the
one before). What a section's blocks promise is checked after its last block."""

import math
import re

import pytest

from conftest import ROOT

DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


def python_blocks(path):
    """(the heading of its section, its code, its first line) for every ```python block, in order."""
    text = path.read_text(encoding="utf-8")
    found, heading = [], ""
    for match in re.finditer(r"^#{1,6} ([^\n]*)$|^```python\n(.*?)^```$", text, re.M | re.S):
        if match.group(1) is not None:
            heading = match.group(1)
        else:
            found.append((heading, match.group(2), text.count("\n", 0, match.start(2)) + 1))
    return found


# ---- What a section's code promises, checked after its last block ---------------

def check_readme_usage(namespace, out):
    bars, backtest = namespace["bars"], namespace["backtest"]
    (trade,) = backtest.closed_trades
    assert trade.entry is not None and trade.exit is not None
    # The Long of bar 2 fills at bar 3's open, the CloseAll of bar 10 at bar 11's, to the cent: on an
    # instrument with one-dollar ticks (a crypto pair) they filled at 102 and 101.
    assert (trade.entry.price, trade.exit.price) == (bars[3].open, bars[11].open) == (102.4, 100.8)
    assert trade.pnl == backtest.net_profit == trade.size * (100.8 - 102.4)
    assert out.startswith("(True, None)\n")  # the sanity check, as its comment says
    assert "| Net Profit " in out  # the report printed
    assert namespace["pine"].startswith("//@version=5\n")


def check_readme_your_data(namespace, out):
    assert len(namespace["bars"]) == 300 and namespace["ok"]
    assert list(namespace["trades"].columns)[:2] == ["entry_time", "entry_price"] and len(namespace["trades"]) > 0
    assert "| Net Profit " in out  # backtest.display()


def check_indicator_page_example(namespace, out):
    # "steps every remaining bar: list[float]", the first value on bar length - 1.
    sma, ohlcv = namespace["sma"], namespace["ohlcv"]
    assert type(sma) is list and len(sma) == len(ohlcv) == 50 and all(type(value) is float for value in sma)
    assert [math.isnan(value) for value in sma] == [True] * 13 + [False] * 37


CHECKS = {
    ("README.md", "Usage"): check_readme_usage,
    ("README.md", "Your data"): check_readme_your_data,
    ("indicators.md", "Indicators"): check_indicator_page_example,
}


@pytest.mark.parametrize("path", DOCUMENTS, ids=lambda path: path.name)
def test_the_python_blocks_run_in_order_as_written(path, monkeypatch, capfd):
    monkeypatch.chdir(ROOT)  # README reads examples/data/daily_download.csv
    blocks = python_blocks(path)
    assert blocks, f"{path.name} has no python block"
    namespace, section_out = {"__name__": "__main__"}, ""
    for index, (heading, code, line) in enumerate(blocks):
        # Compiled at its own line, so that a traceback points into the document.
        exec(compile("\n" * (line - 1) + code, str(path), "exec"), namespace)  # noqa: S102 - our own docs
        section_out += capfd.readouterr().out
        if index + 1 == len(blocks) or blocks[index + 1][0] != heading:
            check = CHECKS.get((path.name, heading))
            if check is not None:
                check(namespace, section_out)
            section_out = ""


def test_every_check_names_a_section_with_python_blocks():
    sections = {(path.name, heading) for path in DOCUMENTS for heading, _, _ in python_blocks(path)}
    assert set(CHECKS) <= sections
