"""Per-call cost of the binding layer against CPython builtins of the same
argument shape, measured in the same run. Goal: at most 1.3x the builtin.

Uses the binding-layer probe module in build/cpp/probe, which `make probe` builds (and so do `make cpp-tests`
and `make bench`).
"""

import importlib.util
import math
import pathlib
import sys
from timing import best_per_call

ROOT = pathlib.Path(__file__).resolve().parent.parent


def load_probe():
    candidates = sorted((ROOT / "build" / "cpp" / "probe").glob("kovalt_probe*.so"))
    if not candidates:
        sys.exit("build the probe module first: make probe")
    spec = importlib.util.spec_from_file_location("kovalt_probe", candidates[0])
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    probe = load_probe()
    import kovalt_core

    class Builtins:
        """CPython builtins reached through a class, as our static methods are."""

        fabs = staticmethod(math.fabs)

    counter = probe.Counter()
    namespace = dict(
        LineStyle=kovalt_core.LineStyle,
        math=math, Builtins=Builtins, counter=counter, scale=probe.scale, Plain=probe.Plain, x=1.5, n=2, y=2.0
    )
    cases = [
        ("static method, one float", "Plain.twice(x)", "Builtins.fabs(x)"),
        ("module function, two floats", "scale(x, y)", "math.copysign(x, y)"),
        ("method, float and int by position", "counter.pair(x, n)", "math.copysign(x, y)"),
        ("method, float and int by keyword", "counter.pair(x=x, n=n)", "pow(base=x, exp=y)"),
    ]
    print(f"{'call':42} {'ours ns':>9} {'builtin ns':>11} {'ratio':>7}")
    worst = 0.0
    for label, ours, builtin in cases:
        ours_time = best_per_call(ours, namespace, number=1_000_000)
        builtin_time = best_per_call(builtin, namespace, number=1_000_000)
        ratio = ours_time / builtin_time
        worst = max(worst, ratio)
        print(f"{label:42} {ours_time * 1e9:9.1f} {builtin_time * 1e9:11.1f} {ratio:7.2f}   ({ours} vs {builtin})")
    print(f"worst ratio {worst:.2f} (goal: at most 1.3)")


if __name__ == "__main__":
    main()
