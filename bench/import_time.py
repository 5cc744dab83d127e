"""Time of `import kovalt_core, _lib` in a fresh interpreter.

    python bench/import_time.py [BASELINE_DIR]

Each sample starts a new interpreter and times the import alone, from inside it.
With BASELINE_DIR (a folder holding another build's kovalt_core extension and
_lib.py, such as a copy of site-packages' files made before a change), the two
builds are sampled in turn in the same run and the ratio of their medians is
printed. The installed build is copied to a temporary folder first, so that
both are found the same way. Without it, the installed build is timed against
importing a small module of the standard library, for scale.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROUNDS = 61
PROBE = (
    "import time; started = time.perf_counter(); import {modules}; "
    "print(time.perf_counter() - started)"
)


def sample(modules, path_first=None):
    env = dict(os.environ)
    if path_first:
        env["PYTHONPATH"] = path_first + os.pathsep + env.get("PYTHONPATH", "")
    output = subprocess.run(
        [sys.executable, "-c", PROBE.format(modules=modules)], env=env, check=True, capture_output=True, text=True
    ).stdout
    return float(output)


def copy_of_installed_build(folder):
    import kovalt_core

    site = os.path.dirname(kovalt_core.__file__)
    for path in [kovalt_core.__file__, os.path.join(site, "_lib.py")]:
        shutil.copy(path, folder)
    return folder


def main():
    baseline_dir = sys.argv[1] if len(sys.argv) > 1 else None
    with tempfile.TemporaryDirectory() as folder:
        current_dir = copy_of_installed_build(folder) if baseline_dir else None
        installed, baseline = measure(baseline_dir, current_dir)
    report(installed, baseline, baseline_dir)


def measure(baseline_dir, current_dir):
    installed, baseline = [], []
    for _ in range(ROUNDS):
        installed.append(sample("kovalt_core, _lib", current_dir))
        if baseline_dir:
            baseline.append(sample("kovalt_core, _lib", baseline_dir))
        else:
            baseline.append(sample("colorsys"))
    return installed, baseline


def report(installed, baseline, baseline_dir):
    label = f"baseline build in {baseline_dir}" if baseline_dir else "import colorsys"
    # The minimum is the least disturbed by other work on the machine; the
    # median shows the typical run.
    for name, pick in [("median", statistics.median), ("minimum", min)]:
        now, then = pick(installed), pick(baseline)
        print(f"{name} of {ROUNDS} fresh interpreters: import kovalt_core, _lib {now * 1e3:.3f} ms; "
              f"{label} {then * 1e3:.3f} ms; ratio {now / then:.3f}")


if __name__ == "__main__":
    main()
