import importlib.util
import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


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
