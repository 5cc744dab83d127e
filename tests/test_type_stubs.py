"""The type stubs shipped in the wheel and the indicator catalogue: both written by
tools/stubgen, checked in, and checked here against what the generator writes now,
against the modules at run time (mypy's stubtest) and against a user's script."""

import ast
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import textwrap

import pytest

from conftest import ROOT, readme_scripts

GENERATED = [
    "stubs/kovalt_core-stubs/__init__.pyi",
    "stubs/_lib-stubs/__init__.pyi",
    "docs/indicators.md",
]


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    """What the generator writes now, under a fresh root."""
    generator = pathlib.Path(os.environ.get("KOVALT_STUBGEN", ROOT / "build" / "cpp" / "kovalt_stubgen"))
    if not generator.exists():
        pytest.fail(f"the stub generator is not built at {generator}: run `make stub-tools`")
    root = tmp_path_factory.mktemp("generated")
    subprocess.run([str(generator), str(root)], check=True)
    return root


@pytest.mark.parametrize("relative", GENERATED)
def test_checked_in_file_is_what_the_generator_writes(generated, relative):
    assert (ROOT / relative).read_text(encoding="utf-8") == (generated / relative).read_text(encoding="utf-8"), (
        f"{relative} is stale: run `make stubs`"
    )


def test_the_install_puts_both_stub_packages_beside_the_extension():
    site = pathlib.Path(sysconfig.get_paths()["platlib"])
    for package in ["kovalt_core-stubs", "_lib-stubs"]:
        installed = (site / package / "__init__.pyi").read_text(encoding="utf-8")
        assert installed == (ROOT / "stubs" / package / "__init__.pyi").read_text(encoding="utf-8")


def test_names_declared_only_in_the_description_stay_out_of_the_stub():
    import kovalt_core

    stub = (ROOT / "stubs/kovalt_core-stubs/__init__.pyi").read_text(encoding="utf-8")
    for name in ["Box", "Label", "order_size", "py_zip_ohlcv_bars", "read_csv", "write_parquet"]:
        assert not re.search(rf"\b{name}\b", stub), name
    assert not hasattr(kovalt_core, "Box") and not hasattr(kovalt_core.Ohlcv, "read_csv")
    # Setters are property setters, not methods.
    assert "py_set_" not in stub and "@open.setter" in stub


@pytest.mark.parametrize("stub", ["stubs/kovalt_core-stubs/__init__.pyi", "stubs/_lib-stubs/__init__.pyi"])
def test_every_class_method_function_and_property_in_the_stubs_has_a_docstring(stub):
    # An editor shows a method's own docstring, not its class's. A property's
    # setter is shown with the getter's.
    tree = ast.parse((ROOT / stub).read_text(encoding="utf-8"))

    def is_setter(node):
        return any(ast.unparse(decorator).endswith(".setter") for decorator in node.decorator_list)

    definitions = [(node.name, node) for node in tree.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))]
    for owner in (node for node in tree.body if isinstance(node, ast.ClassDef)):
        definitions += [(f"{owner.name}.{member.name}", member) for member in owner.body
                        if isinstance(member, ast.FunctionDef) and not is_setter(member)]
    assert [name for name, node in definitions if not ast.get_docstring(node)] == []


def test_every_indicator_is_on_the_page_once():
    import _lib

    page = (ROOT / "docs/indicators.md").read_text(encoding="utf-8")
    classes = [name for name in _lib.__all__ if name.startswith("Incr_fn_")]
    assert len(classes) == 63
    for name in classes:
        assert page.count(f": `{name}`\n") == 1, name


# ---- A fresh virtual environment with nothing but the wheel and mypy

USER_SCRIPT = textwrap.dedent(
    """
    import typing

    from _lib import Incr_fn_bollinger_bands_6f6ef3, Incr_fn_sma_efc602, Incr_fn_supertrend_ff6a0c
    from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Sym, Timeframe, TradeDirection


    def run(df: typing.Any, xs: list[float]) -> None:
        bars = Ohlcv.from_pandas(df)
        reveal_type(bars)  # revealed: kovalt_core.Ohlcv
        ctx = Ctx(bars)
        reveal_type(Incr_fn_sma_efc602(ctx).collect(xs, 14))  # revealed: list[float]
        reveal_type(Incr_fn_bollinger_bands_6f6ef3(ctx).next(1.0))  # revealed: tuple[float, float]
        reveal_type(Incr_fn_supertrend_ff6a0c(ctx).next(1.0, 3.0, 10))  # revealed: tuple[float, int | None]
        reveal_type(bars.sanity_check())  # revealed: tuple[bool, str | None]
        reveal_type(bars[0])  # revealed: kovalt_core.OhlcvBar | None
        reveal_type(bars.slice(slice(0, 2)))  # revealed: kovalt_core.Ohlcv
        for bar in bars:
            reveal_type(bar)  # revealed: kovalt_core.OhlcvBar
        reveal_type(TradeDirection.Long)  # revealed: kovalt_core.TradeDirection
        bar = OhlcvBar(open=1.0)
        bar.open = 2.0
        bar.open = "2"  # error: assignment
        Sym().qty_scale = 1.0  # error: misc
        Timeframe.Days("1")  # error: arg-type
        Backtest(ctx, initial_capital="x")  # error: arg-type
        Ohlcv.read_csv("bars.csv")  # error: attr-defined
        Incr_fn_sma_efc602(ctx).collect(src=xs)  # error: call-arg
    """
)


def expected_findings(script):
    expected = []
    for number, line in enumerate(script.splitlines(), start=1):
        if "# revealed: " in line:
            expected.append((number, "note", f'Revealed type is "{line.split("# revealed: ")[1]}"'))
        elif "# error: " in line:
            expected.append((number, "error", line.split("# error: ")[1]))
    return expected


def mypy_findings(output):
    """(line, "note", revealed type) and (line, "error", error code); mypy names
    built-in types without their module."""
    found = []
    for match in re.finditer(r"^[^:\n]+:(\d+): (note|error): (.*?)(?:  \[([\w-]+)\])?$", output, re.MULTILINE):
        number, kind, message, code = int(match[1]), match[2], match[3], match[4]
        if kind == "error":
            found.append((number, kind, code))
        elif message.startswith("Revealed type is "):
            found.append((number, kind, message.replace("builtins.", "")))
    return found


@pytest.fixture(scope="module")
def fresh_environment(tmp_path_factory):
    """A new virtual environment holding the wheel built from this tree (or the one
    KOVALT_WHEEL names, where it is already built), and mypy."""
    root = tmp_path_factory.mktemp("fresh")
    if "KOVALT_WHEEL" in os.environ:
        wheel = pathlib.Path(os.environ["KOVALT_WHEEL"])
    else:
        wheels = root / "wheels"
        build = [sys.executable, "-m", "pip", "wheel", "--quiet", "--no-build-isolation", "--no-deps", "-w", str(wheels)]
        subprocess.run([*build, str(ROOT)], check=True, cwd=ROOT)
        (wheel,) = wheels.glob("kovalt-*.whl")
    environment = root / "env"
    subprocess.run([sys.executable, "-m", "venv", str(environment)], check=True)
    python = environment / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "--quiet", str(wheel), "mypy"], check=True)
    return python


def test_stubtest_finds_the_stubs_true_to_both_modules(fresh_environment, tmp_path):
    result = subprocess.run(
        [str(fresh_environment), "-m", "mypy.stubtest", "kovalt_core", "_lib", "--mypy-config-file", os.devnull],
        capture_output=True,
        text=True,
        cwd=tmp_path,
    )
    assert result.returncode == 0, result.stdout + result.stderr


def test_mypy_infers_and_rejects_what_a_user_writes(fresh_environment, tmp_path):
    script = tmp_path / "user_script.py"
    script.write_text(USER_SCRIPT, encoding="utf-8")
    result = subprocess.run(
        [str(fresh_environment), "-m", "mypy", "--no-error-summary", "--cache-dir", str(tmp_path / "cache"),
         "--config-file", os.devnull, str(script)],
        capture_output=True,
        text=True,
        cwd=tmp_path,
    )
    assert sorted(mypy_findings(result.stdout)) == sorted(expected_findings(USER_SCRIPT)), result.stdout


# ---- The README's code and the array inputs, as a user's type checker sees them
# (the stubs installed beside the modules; pandas typed by pandas-stubs)

ARRAY_INPUTS = textwrap.dedent(
    """
    import numpy as np
    import pandas as pd

    import _lib
    from kovalt_core import Ctx, Ohlcv


    def averages(bars: Ohlcv, frame: pd.DataFrame) -> list[bool | None]:
        fast: list[float] = _lib.Incr_fn_sma_efc602(Ctx(bars)).collect(np.asarray(bars.close), 10)
        slow: list[float] = _lib.Incr_fn_sma_efc602(Ctx(bars)).collect(frame["close"], 30)
        _lib.Incr_fn_ema_2a53d4(Ctx(bars)).collect(range(5), 3)
        return _lib.Incr_fn_crossover_90b170(Ctx(bars)).collect(np.array(fast), pd.Series(slow))
    """
)

# A str is a sequence, but not of floats, and has no __array__.
REFUSED_INPUT = "import _lib\nfrom kovalt_core import Ctx\n_lib.Incr_fn_sma_efc602(Ctx()).collect('1.5', 3)\n"


def type_check(checker, paths, tmp_path):
    if checker == "mypy":
        command = [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir",
                   str(tmp_path / "cache"), "--config-file", os.devnull]
    else:
        if shutil.which("node") is None:
            pytest.skip("pyright runs on node, which is not installed")
        command = [sys.executable, "-m", "pyright", "--pythonpath", sys.executable]
    return subprocess.run([*command, *map(str, paths)], capture_output=True, text=True, cwd=tmp_path)


def test_the_readme_has_its_snippets():
    assert set(readme_scripts()) == {"usage.py", "your_data.py"}


@pytest.mark.parametrize("checker", ["mypy", "pyright"])
def test_the_readme_snippets_and_array_inputs_pass_the_type_checkers_and_a_str_does_not(checker, tmp_path):
    scripts = {**readme_scripts(), "array_inputs.py": ARRAY_INPUTS, "refused.py": REFUSED_INPUT}
    for name, script in scripts.items():
        (tmp_path / name).write_text(script, encoding="utf-8")
    result = type_check(checker, [tmp_path / name for name in scripts], tmp_path)
    # mypy: "refused.py:3: error: ..."; pyright: "  /.../refused.py:3:31 - error: ..."
    errors = set(re.findall(r"(\w+\.py):(\d+)(?::\d+)?(?::| -) error", result.stdout))
    assert errors == {("refused.py", "3")}, result.stdout + result.stderr
