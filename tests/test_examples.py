"""The examples run and print what they promise, and the bundled data is what
the seeded script makes. The code blocks of README.md and docs/ are run by
test_doc_blocks.py."""

import importlib.util
import os
import subprocess
import sys

import pytest

from conftest import ROOT

EXAMPLES = ROOT / "examples"


def run_example(name, *arguments, **options):
    done = subprocess.run([sys.executable, str(EXAMPLES / name), *arguments], capture_output=True, text=True,
                          timeout=300, **options)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def test_the_pandas_quickstart_reads_the_download_and_prints_a_report():
    out = run_example("pandas_quickstart.py")
    assert "300 bars of 1D from daily_download.csv, 2023-01-02 to 2024-02-23; sanity check: (True, None)" in out
    assert "a second collect on the same Ctx gives []" in out
    assert "at bar 19 for SMA(20), 14 for RSI(14), 19 for Bollinger upper" in out
    assert "entry_time" in out and "2023-03-20 00:00:00+00:00" in out  # the trades with their times
    assert "| Net Profit " in out and "USD" in out  # the printed report


def test_the_quickstart_reads_a_download_given_on_the_command_line(tmp_path):
    download = (EXAMPLES / "data" / "daily_download.csv").read_text().splitlines()
    # Rows in reverse: the bars are sorted before use.
    path = tmp_path / "mine.csv"
    path.write_text("\n".join([download[0], *reversed(download[1:101])]) + "\n")
    out = run_example("pandas_quickstart.py", str(path))
    assert "100 bars of 1D from mine.csv, 2023-01-02 to 2023-05-19; sanity check: (True, None)" in out


def test_the_sweep_runs_every_pair_on_every_symbol_whatever_the_number_of_processes():
    one, two = run_example("sweep.py", "1"), run_example("sweep.py", "2")
    assert one.startswith("1536 backtests (24 symbols x 64 parameter pairs, 2520 daily bars each) on 1 process in ")
    assert two.startswith("1536 backtests (24 symbols x 64 parameter pairs, 2520 daily bars each) on 2 processes in ")
    assert "The best pair per symbol:" in one and "SYM23" in one
    # The processes share the work, not the results: everything after the timing line is the same.
    assert one.split("\n", 1)[1] == two.split("\n", 1)[1]


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="no CPU affinity on this system")
def test_the_sweep_starts_one_process_per_core_it_may_run_on():
    # Bound to one core (as by taskset), it starts one process, however many cores the machine has.
    core = min(os.sched_getaffinity(0))
    out = run_example("sweep.py", preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    assert out.startswith("1536 backtests (24 symbols x 64 parameter pairs, 2520 daily bars each) on 1 process in ")


def test_the_bundled_data_is_what_the_seeded_script_makes(tmp_path, monkeypatch):
    spec = importlib.util.spec_from_file_location("make_sample_data", EXAMPLES / "make_sample_data.py")
    script = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(script)
    for name in ("SAMPLE_PATH", "DOWNLOAD_PATH"):
        monkeypatch.setattr(script, name, tmp_path / getattr(script, name).name)
    monkeypatch.setattr(script, "DATA", tmp_path)
    script.main()
    for name in ("sample_bars.csv", "daily_download.csv"):
        assert (tmp_path / name).read_bytes() == (EXAMPLES / "data" / name).read_bytes(), name
