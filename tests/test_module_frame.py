"""The two modules: start-up, registration order, versions, class objects and
the small value classes LineStyle and Position."""

import importlib.machinery
import shutil
import subprocess
import sys
import weakref

import pytest

import _lib
import kovalt_core

LIB_ORDER = ["get_core_version"] + """
Incr_fn_accdist_b8021f Incr_fn_cum_1ec724 Incr_fn_change_e75204 Incr_fn_barssince_dcceac Incr_fn_roc_74d64e
Incr_fn_crossover_90b170 Incr_fn_crossunder_5ce9b1 Incr_fn_cross_7222e8 Incr_fn_highestbars_07aaa5
Incr_fn_lowestbars_66f489 Incr_fn_highest_4a34ad Incr_fn_lowest_109c16 Incr_fn_swma_9db850 Incr_fn_sma_efc602
Incr_fn_ema_2a53d4 Incr_fn_rma_64b925 Incr_fn_wma_840759 Incr_fn_lwma_f1c565 Incr_fn_hma_681e10
Incr_fn_vwma_1af19a Incr_fn_dev_d9637b Incr_fn_tr_e0754a Incr_fn_atr_e95e1c Incr_fn_rsi_19e63a
Incr_fn_cci_315455 Incr_fn_stdev_ccbd7f Incr_fn_aroon_008e11 Incr_fn_supertrend_ff6a0c
Incr_fn_awesome_oscillator_e35ef2 Incr_fn_balance_of_power_e9f982 Incr_fn_bollinger_bands_pct_b_5af48b
Incr_fn_bollinger_bands_width_20a612 Incr_fn_bollinger_bands_6f6ef3 Incr_fn_chaikin_money_flow_9acdd9
Incr_fn_chande_kroll_stop_df5e32 Incr_fn_choppiness_index_8653e7 Incr_fn_connors_rsi_f62bc9
Incr_fn_coppock_curve_493727 Incr_fn_donchian_channel_405434 Incr_fn_macd_82b264 Incr_fn_price_oscillator_889d9d
Incr_fn_relative_vigor_index_1a0574 Incr_fn_relative_volatility_index_700699 Incr_fn_stochastic_rsi_412dd0
Incr_fn_ultimate_oscillator_670045 Incr_fn_volume_oscillator_9cdd9c Incr_fn_vortex_indicator_aaa47b
Incr_fn_williams_pct_r_983092 Incr_fn_advance_decline_ratio_ae185f Incr_fn_detrended_price_oscillator_8b4688
Incr_fn_bull_bear_power_f74be9 Incr_fn_absolute_price_oscillator_8a6f71 Incr_fn_know_sure_thing_be210c
Incr_fn_momentum_e41340 Incr_fn_trix_a577af Incr_fn_true_strength_index_100b5f Incr_fn_dema_666759
Incr_fn_fwma_332bce Incr_fn_money_flow_index_0ad6c4 Incr_fn_ease_of_movement_a2767b
Incr_fn_elder_force_index_0c527a Incr_fn_tema_3d0e79 Incr_fn_main_3f2f38
""".split()

CORE_ORDER = """
Timeframe Sym SymKind Ohlcv Ctx Trade TradeEvent TradeDirection Backtest Signal OhlcvBar LineStyle Position CtxSkip
_get_core_version expectancy expectancy_score pnl profit_factor long_net_profit_ratio win_rate avg_trade
avg_winning_trade avg_losing_trade avg_win_loss_ratio sharpe_ratio sortino_ratio sharpe_ratio_from_returns
sortino_ratio_from_returns omega_ratio_from_returns omega_ratio net_profit_pct gross_profit_pct gross_loss_pct
long_net_profit_pct short_net_profit_pct accuracy precision recall f1 annualization_factor max_drawdown_from_equity
""".split()

# The names the modules must hold already; the rest join as they are built.
CORE_PRESENT = set(CORE_ORDER)
LIB_PRESENT = set(LIB_ORDER)


def test_full_orders_have_the_documented_sizes():
    assert len(LIB_ORDER) == 64 and len(set(LIB_ORDER)) == 64
    assert len(CORE_ORDER) == 42 and len(set(CORE_ORDER)) == 42


@pytest.mark.parametrize(
    "module, order, present",
    [(_lib, LIB_ORDER, LIB_PRESENT), (kovalt_core, CORE_ORDER, CORE_PRESENT)],
    ids=["_lib", "kovalt_core"],
)
def test_all_lists_names_in_registration_order(module, order, present):
    assert present <= set(module.__all__)
    assert module.__all__ == [name for name in order if name in module.__all__]
    for name in module.__all__:
        assert getattr(module, name) is not None
    assert module.__doc__ == ""


def test_versions():
    assert _lib.get_core_version() == "0.2.9"
    assert kovalt_core._get_core_version() == "0.2.9"
    assert _lib.get_core_version() is not _lib.get_core_version()
    with pytest.raises(TypeError):
        _lib.get_core_version(1)
    assert not hasattr(kovalt_core, "__version__")


@pytest.mark.parametrize("module, name", [(_lib, "get_core_version"), (kovalt_core, "_get_core_version")])
def test_module_functions_are_bound_to_their_module(module, name):
    function = getattr(module, name)
    assert function.__self__ is module
    assert function.__module__ == module.__name__
    assert function.__text_signature__ == "()"


def test_both_modules_share_one_library():
    assert _lib.__file__ == kovalt_core.__file__


def test_reimport_and_second_initialisation_give_the_same_module():
    all_before = list(_lib.__all__)
    del sys.modules["_lib"]
    import _lib as again

    assert again is _lib
    loader = importlib.machinery.ExtensionFileLoader("kovalt_core", kovalt_core.__file__)
    spec = importlib.machinery.ModuleSpec("kovalt_core", loader, origin=kovalt_core.__file__)
    assert loader.create_module(spec) is kovalt_core
    assert _lib.__all__ == all_before


# A sub-interpreter that still loads single-phase modules: 3.12 and later make
# isolated ones by default, which refuse such a module before its own
# initialiser runs, so they would never reach the library's check.
SUBINTERPRETER_SCRIPT = """
import sys
try:
    import _interpreters as interpreters
    interpreter = interpreters.create("legacy")
except ImportError:
    import _xxsubinterpreters as interpreters
    interpreter = interpreters.create(isolated=False) if sys.version_info >= (3, 12) else interpreters.create()


def import_in_sub():
    try:
        failure = interpreters.run_string(interpreter, "import {module}")
    except Exception as error:  # up to 3.12: RunFailedError naming the error
        return str(error)
    return "ok" if failure is None else failure.formatted


def import_in_main():
    try:
        import {module}
    except ImportError as error:
        return "ImportError: " + str(error)
    return "ok"


if {main_first}:
    print("main:", import_in_main())
    print("sub:", import_in_sub())
else:
    print("sub:", import_in_sub())
    print("main:", import_in_main())
"""

REFUSAL = "does not support sub-interpreters: it is already in use by another interpreter of this process"


def import_in_two_interpreters(module, main_first):
    """What importing `module` in the main interpreter and in a sub-interpreter
    gives, in the order asked for."""
    code = SUBINTERPRETER_SCRIPT.format(module=module, main_first=main_first)
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    outcome = dict(line.split(": ", 1) for line in done.stdout.splitlines() if line.startswith(("main: ", "sub: ")))
    assert set(outcome) == {"main", "sub"}, done.stdout + done.stderr
    return outcome


@pytest.mark.parametrize("module", ["kovalt_core", "_lib"])
def test_a_second_interpreter_is_refused(module):
    after_main = import_in_two_interpreters(module, main_first=True)
    assert after_main["main"] == "ok"
    assert f"{module} {REFUSAL}" in after_main["sub"] and "ImportError" in after_main["sub"]

    sub_first = import_in_two_interpreters(module, main_first=False)
    if sys.version_info >= (3, 13):
        # The interpreter runs a single-phase initialiser in the main
        # interpreter first when a sub-interpreter imports the module, so the
        # main interpreter is the first user and the sub-interpreter is refused.
        assert sub_first["main"] == "ok"
        assert f"{module} {REFUSAL}" in sub_first["sub"]
    else:
        assert sub_first["sub"] == "ok"
        assert sub_first["main"] == f"ImportError: {module} {REFUSAL}"


def test_the_library_exports_only_the_two_module_entry_points():
    nm = shutil.which("nm")
    if nm is None or not sys.platform.startswith("linux"):
        pytest.skip("needs nm and an ELF shared library")
    listed = subprocess.run([nm, "-D", "--defined-only", kovalt_core.__file__], capture_output=True, text=True, check=True)
    symbols = {line.split()[-1] for line in listed.stdout.splitlines() if line.strip()}
    assert symbols == {"PyInit__lib", "PyInit_kovalt_core"}


def test_the_library_keeps_a_few_bytes_of_static_thread_local_storage():
    """The library reads a thread-local at a fixed offset (initial-exec), so
    all its thread-locals sit in the static TLS block, whose room (glibc keeps
    about 1.5 KiB) every library opened after start-up shares: a block of
    1,100 bytes made the test suite's second extension fail to import ("cannot
    allocate memory in static TLS block"). Larger per-thread state lives on
    the heap behind a pointer."""
    readelf = shutil.which("readelf")
    if readelf is None or not sys.platform.startswith("linux"):
        pytest.skip("needs readelf and an ELF shared library")
    headers = subprocess.run([readelf, "-lW", kovalt_core.__file__], capture_output=True, text=True, check=True)
    tls = [line.split() for line in headers.stdout.splitlines() if line.split()[:1] == ["TLS"]]
    assert len(tls) == 1
    assert int(tls[0][5], 16) <= 64  # the memory size of the segment


CLASSES = [kovalt_core.LineStyle, kovalt_core.Position]


@pytest.mark.parametrize("cls", CLASSES, ids=lambda cls: cls.__name__)
def test_class_objects(cls):
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__
    assert cls.__doc__ is None
    with pytest.raises(TypeError, match=f"^No constructor defined for {cls.__name__}$"):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_objects_have_no_attributes_of_their_own_and_compare_by_identity():
    a, b = kovalt_core.Position.TopCenter(), kovalt_core.Position.TopCenter()
    with pytest.raises(AttributeError):
        a.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(a)
    assert a != b and a == a
    assert hash(a) == hash(a) and hash(a) != hash(b)
    assert repr(a).startswith("<builtins.Position object at 0x")


@pytest.mark.parametrize(
    "make, text",
    [
        (kovalt_core.LineStyle.Solid, "solid"),
        (kovalt_core.LineStyle.Dashed, "dashed"),
        (kovalt_core.LineStyle.Dotted, "dotted"),
        (kovalt_core.Position.TopCenter, "top_center"),
        (kovalt_core.Position.BottomCenter, "bottom_center"),
    ],
)
def test_value_classes(make, text):
    value = make()
    assert str(value) == text
    assert type(value).__name__ in ("LineStyle", "Position")
    assert make() is not value
    assert make.__text_signature__ == "()"
    assert make.__doc__ is None
    with pytest.raises(TypeError):
        make(1)
