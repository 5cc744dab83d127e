"""Loads the indicator module `_lib` from the shared library that also carries
`kovalt_core`, so that both modules share one loaded copy of the code, its
type objects and its statics (a `_lib` indicator takes a `kovalt_core.Ctx`).

Opening the same file under a second module name makes the dynamic loader hand
back the library that is already loaded instead of a second copy.
"""

import importlib.machinery
import importlib.util
import sys


def _load_lib():
    core = importlib.util.find_spec("kovalt_core")
    if core is None or core.origin is None:
        raise ImportError("_lib needs the kovalt_core extension beside it")
    loader = importlib.machinery.ExtensionFileLoader("_lib", core.origin)
    spec = importlib.util.spec_from_file_location("_lib", core.origin, loader=loader)
    module = importlib.util.module_from_spec(spec)
    sys.modules["_lib"] = module
    loader.exec_module(module)


_load_lib()
