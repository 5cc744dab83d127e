"""The source tree is layered: a folder includes only from itself and the folders below it."""

import re

from conftest import ROOT

# Lowest first.
LAYERS = ["base", "render", "py", "market", "backtest", "indicators", "modules"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def upward_includes(source_root):
    found = []
    for path in sorted(source_root.rglob("*")):
        if path.suffix not in {".hpp", ".cpp", ".h"}:
            continue
        folder = path.relative_to(source_root).parts[0]
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if target not in LAYERS or folder not in LAYERS or LAYERS.index(target) > LAYERS.index(folder):
                found.append(f"{path.relative_to(source_root)} includes from {target}/")
    return found


def test_every_folder_is_a_known_layer():
    folders = {path.name for path in (ROOT / "src").iterdir() if path.is_dir()}
    assert folders == set(LAYERS)


def test_no_include_points_up():
    assert upward_includes(ROOT / "src") == []


def test_the_check_sees_an_upward_include(tmp_path):
    (tmp_path / "base").mkdir()
    (tmp_path / "base" / "time.hpp").write_text('#include "base/error.hpp"\n#include "market/ohlcv.hpp"\n')
    (tmp_path / "render").mkdir()
    (tmp_path / "render" / "table.cpp").write_text('#include "nowhere/x.hpp"\n')
    assert upward_includes(tmp_path) == [
        "base/time.hpp includes from market/",
        "render/table.cpp includes from nowhere/",
    ]
