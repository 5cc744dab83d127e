import gc
import importlib.util
import os
import pathlib
import re
import threading

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


def readme_scripts():
    """The Python blocks of the README, one script per section, named after it ("your_data.py"): a section's
    blocks go on from one another."""
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    scripts = {}
    for section in re.split(r"^## ", text, flags=re.MULTILINE)[1:]:
        blocks = re.findall(r"```python\n(.*?)```", section, flags=re.DOTALL)
        if blocks:
            scripts[re.sub(r"\W+", "_", section.splitlines()[0].lower()).strip("_") + ".py"] = "\n".join(blocks)
    return scripts


@pytest.fixture(scope="session")
def probe():
    """The binding-layer probe module, built beside the C++ unit tests."""
    directory = pathlib.Path(os.environ.get("KOVALT_PROBE_DIR", ROOT / "build" / "cpp" / "probe"))
    candidates = sorted(directory.glob("kovalt_probe*.so"))
    if not candidates:
        pytest.fail(f"the probe module is not built in {directory}: run `make cpp-tests`")
    spec = importlib.util.spec_from_file_location("kovalt_probe", candidates[0])
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run_in_thread(function):
    """Runs `function` on a new thread; its result or its exception."""
    gc.collect()  # garbage of earlier tests goes on this thread, not the new one
    outcome = {}

    def run():
        try:
            outcome["value"] = function()
        except BaseException as error:  # noqa: BLE001 - handed back to the test
            outcome["error"] = error

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    return outcome


@pytest.fixture
def in_thread():
    return run_in_thread
