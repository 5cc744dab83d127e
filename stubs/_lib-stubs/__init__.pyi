# Written by tools/stubgen from the library's own description of its interface;
# `make stubs` writes it anew. Do not edit.

import builtins
import typing

from kovalt_core import Ctx

class _FloatArray(typing.Protocol):
    """An array of numbers read in place of a list of floats: a NumPy array, a pandas Series."""
    def __array__(self) -> typing.Any:
        """The values as a NumPy array, which collect reads in place."""
    def __len__(self) -> builtins.int:
        """The number of values."""

__all__ = [
    "get_core_version",
    "Incr_fn_accdist_b8021f",
    "Incr_fn_cum_1ec724",
    "Incr_fn_change_e75204",
    "Incr_fn_barssince_dcceac",
    "Incr_fn_roc_74d64e",
    "Incr_fn_crossover_90b170",
    "Incr_fn_crossunder_5ce9b1",
    "Incr_fn_cross_7222e8",
    "Incr_fn_highestbars_07aaa5",
    "Incr_fn_lowestbars_66f489",
    "Incr_fn_highest_4a34ad",
    "Incr_fn_lowest_109c16",
    "Incr_fn_swma_9db850",
    "Incr_fn_sma_efc602",
    "Incr_fn_ema_2a53d4",
    "Incr_fn_rma_64b925",
    "Incr_fn_wma_840759",
    "Incr_fn_lwma_f1c565",
    "Incr_fn_hma_681e10",
    "Incr_fn_vwma_1af19a",
    "Incr_fn_dev_d9637b",
    "Incr_fn_tr_e0754a",
    "Incr_fn_atr_e95e1c",
    "Incr_fn_rsi_19e63a",
    "Incr_fn_cci_315455",
    "Incr_fn_stdev_ccbd7f",
    "Incr_fn_aroon_008e11",
    "Incr_fn_supertrend_ff6a0c",
    "Incr_fn_awesome_oscillator_e35ef2",
    "Incr_fn_balance_of_power_e9f982",
    "Incr_fn_bollinger_bands_pct_b_5af48b",
    "Incr_fn_bollinger_bands_width_20a612",
    "Incr_fn_bollinger_bands_6f6ef3",
    "Incr_fn_chaikin_money_flow_9acdd9",
    "Incr_fn_chande_kroll_stop_df5e32",
    "Incr_fn_choppiness_index_8653e7",
    "Incr_fn_connors_rsi_f62bc9",
    "Incr_fn_coppock_curve_493727",
    "Incr_fn_donchian_channel_405434",
    "Incr_fn_macd_82b264",
    "Incr_fn_price_oscillator_889d9d",
    "Incr_fn_relative_vigor_index_1a0574",
    "Incr_fn_relative_volatility_index_700699",
    "Incr_fn_stochastic_rsi_412dd0",
    "Incr_fn_ultimate_oscillator_670045",
    "Incr_fn_volume_oscillator_9cdd9c",
    "Incr_fn_vortex_indicator_aaa47b",
    "Incr_fn_williams_pct_r_983092",
    "Incr_fn_advance_decline_ratio_ae185f",
    "Incr_fn_detrended_price_oscillator_8b4688",
    "Incr_fn_bull_bear_power_f74be9",
    "Incr_fn_absolute_price_oscillator_8a6f71",
    "Incr_fn_know_sure_thing_be210c",
    "Incr_fn_momentum_e41340",
    "Incr_fn_trix_a577af",
    "Incr_fn_true_strength_index_100b5f",
    "Incr_fn_dema_666759",
    "Incr_fn_fwma_332bce",
    "Incr_fn_money_flow_index_0ad6c4",
    "Incr_fn_ease_of_movement_a2767b",
    "Incr_fn_elder_force_index_0c527a",
    "Incr_fn_tema_3d0e79",
    "Incr_fn_main_3f2f38",
]

def get_core_version() -> builtins.str:
    """The library's version, such as "0.2.9"."""

@typing.final
class Incr_fn_accdist_b8021f:
    """Accumulation/distribution: the running total of ((close - low) - (high - close)) / (high -
    low) x volume; a bar with high == low adds nothing.

    Result: float.
    First value: on bar 0.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_accdist_b8021f:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Result: float.
        """
    def collect(self) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Each value: float.
        First value: on bar 0.
        """

@typing.final
class Incr_fn_cum_1ec724:
    """Cumulative sum: the running total of the source; a NaN source gives NaN, and the total starts
    again from 0 after it.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.

    Result: float.
    First value: on bar 0.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_cum_1ec724:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14915_src: builtins.float = ...) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.

        Result: float.
        """
    def collect(self, _14915_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ...) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.

        Each value: float.
        First value: on bar 0.
        """

@typing.final
class Incr_fn_change_e75204:
    """Change: src - src[1]: the change from the previous step.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.

    Result: float.
    First value: on bar 1.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_change_e75204:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14917_src: builtins.float = ...) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.

        Result: float.
        """
    def collect(self, _14917_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ...) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.

        Each value: float.
        First value: on bar 1.
        """

@typing.final
class Incr_fn_barssince_dcceac:
    """Bars since: the number of steps since the condition was last true (0 on a step where it is
    true).

    Arguments (in collect, condition is a list indexed by bar number):
        condition: True, False or None (a NumPy bool is accepted, an int is not); None, also when
            omitted, stands for a missing value.

    Result: int, or None before the condition was first true.
    First value: on the first step whose condition is true.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_barssince_dcceac:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14919_condition: typing.Optional[builtins.bool] = None) -> typing.Optional[builtins.int]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            condition: True, False or None (a NumPy bool is accepted, an int is not); None, also
                when omitted, stands for a missing value.

        Result: int, or None before the condition was first true.
        """
    def collect(self, _14919_condition: typing.Sequence[typing.Optional[builtins.bool]] = ...) -> builtins.list[typing.Optional[builtins.int]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). condition is read by bar number: a
        list, a tuple, a NumPy array or a pandas Series whose element i is bar i's value,
        whichever bar the context starts from, and None past its end.

        Arguments:
            condition: True, False or None (a NumPy bool is accepted, an int is not); None, also
                when omitted, stands for a missing value.

        Each value: int, or None before the condition was first true.
        First value: on the first step whose condition is true.
        """

@typing.final
class Incr_fn_roc_74d64e:
    """Rate of change: 100 x (src - src[length]) / src[length]: the change in percent over `length`
    steps.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: how many steps back to compare with; 14 when omitted or None.

    Result: float.
    First value: on bar length (14).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_roc_74d64e:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14921_src: builtins.float = ..., _14922_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: how many steps back to compare with; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14921_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14922_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: how many steps back to compare with; 14 when omitted or None.

        Each value: float.
        First value: on bar length (14).
        """

@typing.final
class Incr_fn_crossover_90b170:
    """Crossover: whether source1 crossed above source2 on this step: source1 > source2 now and
    source1 <= source2 on the step before.

    Arguments (in collect, source1 and source2 are lists indexed by bar number):
        source1: the first series; NaN when omitted.
        source2: the second series; NaN when omitted.

    Result: True or False; None when a source is NaN.
    First value: on bar 0 (False: there is no step before).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_crossover_90b170:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14924_source1: builtins.float = ..., _14925_source2: builtins.float = ...) -> typing.Optional[builtins.bool]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            source1: the first series; NaN when omitted.
            source2: the second series; NaN when omitted.

        Result: True or False; None when a source is NaN.
        """
    def collect(self, _14924_source1: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14925_source2: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ...) -> builtins.list[typing.Optional[builtins.bool]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). source1 and source2 are read by bar
        number: a list, a tuple, a NumPy array or a pandas Series whose element i is bar i's
        value, whichever bar the context starts from, and NaN past its end.

        Arguments:
            source1: the first series; NaN when omitted.
            source2: the second series; NaN when omitted.

        Each value: True or False; None when a source is NaN.
        First value: on bar 0 (False: there is no step before).
        """

@typing.final
class Incr_fn_crossunder_5ce9b1:
    """Crossunder: whether source1 crossed below source2 on this step: source1 < source2 now and
    source1 >= source2 on the step before.

    Arguments (in collect, source1 and source2 are lists indexed by bar number):
        source1: the first series; NaN when omitted.
        source2: the second series; NaN when omitted.

    Result: True or False; None when a source is NaN.
    First value: on bar 0 (False: there is no step before).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_crossunder_5ce9b1:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14927_source1: builtins.float = ..., _14928_source2: builtins.float = ...) -> typing.Optional[builtins.bool]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            source1: the first series; NaN when omitted.
            source2: the second series; NaN when omitted.

        Result: True or False; None when a source is NaN.
        """
    def collect(self, _14927_source1: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14928_source2: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ...) -> builtins.list[typing.Optional[builtins.bool]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). source1 and source2 are read by bar
        number: a list, a tuple, a NumPy array or a pandas Series whose element i is bar i's
        value, whichever bar the context starts from, and NaN past its end.

        Arguments:
            source1: the first series; NaN when omitted.
            source2: the second series; NaN when omitted.

        Each value: True or False; None when a source is NaN.
        First value: on bar 0 (False: there is no step before).
        """

@typing.final
class Incr_fn_cross_7222e8:
    """Cross: whether source1 crossed source2 in either direction on this step.

    Arguments (in collect, source1 and source2 are lists indexed by bar number):
        source1: the first series; NaN when omitted.
        source2: the second series; NaN when omitted.

    Result: True or False; None when a source is NaN.
    First value: on bar 0 (False: there is no step before).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_cross_7222e8:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14930_source1: builtins.float = ..., _14931_source2: builtins.float = ...) -> typing.Optional[builtins.bool]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            source1: the first series; NaN when omitted.
            source2: the second series; NaN when omitted.

        Result: True or False; None when a source is NaN.
        """
    def collect(self, _14930_source1: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14931_source2: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ...) -> builtins.list[typing.Optional[builtins.bool]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). source1 and source2 are read by bar
        number: a list, a tuple, a NumPy array or a pandas Series whose element i is bar i's
        value, whichever bar the context starts from, and NaN past its end.

        Arguments:
            source1: the first series; NaN when omitted.
            source2: the second series; NaN when omitted.

        Each value: True or False; None when a source is NaN.
        First value: on bar 0 (False: there is no step before).
        """

@typing.final
class Incr_fn_highestbars_07aaa5:
    """Offset of the highest value: where the largest of the last `length` source values lies: 0 for
    the current step, -k for k steps back.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: int (0 or negative), or None before the window is full.
    First value: on bar length - 1 (13); None before.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_highestbars_07aaa5:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14933_src: builtins.float = ..., _14934_length: typing.Optional[builtins.int] = None) -> typing.Optional[builtins.int]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: int (0 or negative), or None before the window is full.
        """
    def collect(self, _14933_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14934_length: typing.Optional[builtins.int] = None) -> builtins.list[typing.Optional[builtins.int]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: int (0 or negative), or None before the window is full.
        First value: on bar length - 1 (13); None before.
        """

@typing.final
class Incr_fn_lowestbars_66f489:
    """Offset of the lowest value: where the smallest of the last `length` source values lies: 0 for
    the current step, -k for k steps back.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: int (0 or negative), or None before the window is full.
    First value: on bar length - 1 (13); None before.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_lowestbars_66f489:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14936_src: builtins.float = ..., _14937_length: typing.Optional[builtins.int] = None) -> typing.Optional[builtins.int]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: int (0 or negative), or None before the window is full.
        """
    def collect(self, _14936_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14937_length: typing.Optional[builtins.int] = None) -> builtins.list[typing.Optional[builtins.int]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: int (0 or negative), or None before the window is full.
        First value: on bar length - 1 (13); None before.
        """

@typing.final
class Incr_fn_highest_4a34ad:
    """Highest value: the largest of the last `length` source values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_highest_4a34ad:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14939_src: builtins.float = ..., _14940_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14939_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14940_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_lowest_109c16:
    """Lowest value: the smallest of the last `length` source values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_lowest_109c16:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14942_src: builtins.float = ..., _14943_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14942_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14943_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_swma_9db850:
    """Symmetric weighted moving average: the average of the last four values with weights 1, 2, 2,
    1 (1/6, 2/6, 2/6, 1/6).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.

    Result: float.
    First value: on bar 3.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_swma_9db850:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14945_src: builtins.float = ...) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.

        Result: float.
        """
    def collect(self, _14945_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ...) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.

        Each value: float.
        First value: on bar 3.
        """

@typing.final
class Incr_fn_sma_efc602:
    """Simple moving average: the mean of the last `length` source values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the number of values averaged; 14 when omitted or None.

    Result: float; exactly 0 over a window whose values are all 0 (or NaN), exactly the value over a
    window of one finite value.
    First value: on bar length - 1 (13), once `length` values that are not NaN have come; afterwards
    a NaN in the window counts as 0.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_sma_efc602:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14947_src: builtins.float = ..., _14948_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Result: float; exactly 0 over a window whose values are all 0 (or NaN), exactly the value
        over a window of one finite value.
        """
    def collect(self, _14947_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14948_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Each value: float; exactly 0 over a window whose values are all 0 (or NaN), exactly the
        value over a window of one finite value.
        First value: on bar length - 1 (13), once `length` values that are not NaN have come;
        afterwards a NaN in the window counts as 0.
        """

@typing.final
class Incr_fn_ema_2a53d4:
    """Exponential moving average: the exponential average of the source with weight 2 / (length +
    1), seeded with the simple average of its first `length` values. A NaN source makes it NaN on
    that bar; on the next it starts again from the simple average of its current window, the
    value the SMA gives there.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the length of the average; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13): the simple average of the first `length` values.
    Compared with TA-Lib: TA-Lib's EMA is seeded the same way and agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_ema_2a53d4:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14950_src: builtins.float = ..., _14951_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the average; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14950_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14951_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the average; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13): the simple average of the first `length` values.
        """

@typing.final
class Incr_fn_rma_64b925:
    """Running moving average (Wilder's smoothing): the exponential average of the source with
    weight 1 / length, seeded with the simple average of its first `length` values. A NaN source
    makes it NaN on that bar; on the next it starts again from the simple average of its current
    window, the value the SMA gives there.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the length of the average; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_rma_64b925:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14953_src: builtins.float = ..., _14954_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the average; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14953_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14954_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the average; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_wma_840759:
    """Weighted moving average: the linearly weighted average of the last `length` values, the
    newest weighing `length` and the oldest 1.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the number of values averaged; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_wma_840759:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14956_src: builtins.float = ..., _14957_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14956_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14957_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_lwma_f1c565:
    """Linearly weighted moving average: the same weights and arithmetic as the weighted moving
    average: the newest of the last `length` values weighs `length`, the oldest 1.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the number of values averaged; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_lwma_f1c565:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14959_src: builtins.float = ..., _14960_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14959_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14960_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_hma_681e10:
    """Hull moving average: the weighted average, over trunc(sqrt(length)) values, of 2 x the
    weighted average over trunc(length / 2) minus the weighted average over `length` (windows 7,
    14 and 3 by default).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the length of the average; 14 when omitted or None.

    Result: float.
    First value: on bar length + trunc(sqrt(length)) - 2 (15) for a length of 2 or more; a length of
    1 has a half window of 0 and gives NaN on every bar.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_hma_681e10:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14962_src: builtins.float = ..., _14963_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the average; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14962_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14963_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the average; 14 when omitted or None.

        Each value: float.
        First value: on bar length + trunc(sqrt(length)) - 2 (15) for a length of 2 or more; a
        length of 1 has a half window of 0 and gives NaN on every bar.
        """

@typing.final
class Incr_fn_vwma_1af19a:
    """Volume-weighted moving average: the simple average of source x volume over `length` bars
    divided by the simple average of the volumes; the volumes are the bars' own.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the number of bars averaged; 14 when omitted or None.

    Result: float; NaN while the window holds no volume (0 / 0).
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_vwma_1af19a:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14965_src: builtins.float = ..., _14966_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of bars averaged; 14 when omitted or None.

        Result: float; NaN while the window holds no volume (0 / 0).
        """
    def collect(self, _14965_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14966_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of bars averaged; 14 when omitted or None.

        Each value: float; NaN while the window holds no volume (0 / 0).
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_dev_d9637b:
    """Mean absolute deviation: the mean of |value - mean| over the last `length` source values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: float; exactly 0 over a window of one finite value.
    First value: on bar length - 1 (13).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_dev_d9637b:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14968_src: builtins.float = ..., _14969_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: float; exactly 0 over a window of one finite value.
        """
    def collect(self, _14968_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14969_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: float; exactly 0 over a window of one finite value.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_tr_e0754a:
    """True range: max(high - low, |high - previous close|, |low - previous close|).

    Arguments:
        handle_na: what a bar gives when the previous bar's high, low or close is missing (on the
            first bar) or NaN: True (also when omitted or None) high - low, False NaN.

    Result: float.
    First value: on bar 0 (bar 1 with handle_na False).
    Compared with TA-Lib: TA-Lib's TRANGE has no value on the first bar; with handle_na False the
    two agree on every bar.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_tr_e0754a:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14971_handle_na: typing.Optional[builtins.bool] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            handle_na: what a bar gives when the previous bar's high, low or close is missing (on
                the first bar) or NaN: True (also when omitted or None) high - low, False NaN.

        Result: float.
        """
    def collect(self, _14971_handle_na: typing.Optional[builtins.bool] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            handle_na: what a bar gives when the previous bar's high, low or close is missing (on
                the first bar) or NaN: True (also when omitted or None) high - low, False NaN.

        Each value: float.
        First value: on bar 0 (bar 1 with handle_na False).
        """

@typing.final
class Incr_fn_atr_e95e1c:
    """Average true range: Wilder's running average (weight 1 / length) of the true range, seeded
    with the mean of the first `length` true ranges, the first bar's high - low among them.

    Arguments:
        length: the length of the average; 14 when omitted or None.

    Result: float.
    First value: on bar length - 1 (13).
    Compared with TA-Lib: TA-Lib seeds with the true ranges of bars 1 to length and gives its first
    value one bar later; the two converge as the seed fades (talipp agrees from the first value).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_atr_e95e1c:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14973_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the length of the average; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _14973_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the length of the average; 14 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_rsi_19e63a:
    """Relative strength index: Wilder's RSI: 100 - 100 / (1 + average gain / average loss), the
    averages running with weight 1 / length and seeded with the mean of the first `length`
    changes; 100 while the average loss is 0 and the average gain is not, NaN while both are 0 (a
    price that has not moved).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the length of the averages; 14 when omitted or None.

    Result: float, 0 to 100. A NaN source gives NaN on its bar; on the next both averages start
    again from the mean gain and the mean loss of their windows (a missing change counting as 0), so
    the value stays within 0 to 100 (NaN when the window holds neither a gain nor a loss).
    First value: on bar length (14).
    Compared with TA-Lib: TA-Lib's RSI is seeded the same way and agrees from its first value.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_rsi_19e63a:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14975_src: builtins.float = ..., _14976_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the averages; 14 when omitted or None.

        Result: float, 0 to 100. A NaN source gives NaN on its bar; on the next both averages start
        again from the mean gain and the mean loss of their windows (a missing change counting as
        0), so the value stays within 0 to 100 (NaN when the window holds neither a gain nor a
        loss).
        """
    def collect(self, _14975_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14976_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the averages; 14 when omitted or None.

        Each value: float, 0 to 100. A NaN source gives NaN on its bar; on the next both averages
        start again from the mean gain and the mean loss of their windows (a missing change counting
        as 0), so the value stays within 0 to 100 (NaN when the window holds neither a gain nor a
        loss).
        First value: on bar length (14).
        """

@typing.final
class Incr_fn_cci_315455:
    """Commodity channel index: (src - SMA(src)) / (0.015 x mean absolute deviation), both over
    `length` values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: float; NaN over a window of one value (0 / 0).
    First value: on bar length - 1 (13) for a length of 2 or more; a length of 1 gives NaN on every
    bar, its window being one value.
    Compared with TA-Lib: TA-Lib's CCI always reads the typical price (high + low + close) / 3; here
    the source is the caller's, so pass the typical price to get TA-Lib's values.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_cci_315455:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14978_src: builtins.float = ..., _14979_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: float; NaN over a window of one value (0 / 0).
        """
    def collect(self, _14978_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14979_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: float; NaN over a window of one value (0 / 0).
        First value: on bar length - 1 (13) for a length of 2 or more; a length of 1 gives NaN on
        every bar, its window being one value.
        """

@typing.final
class Incr_fn_stdev_ccbd7f:
    """Standard deviation: the standard deviation of the last `length` source values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; there is no default: without a length every value is NaN.
        biased: True (also when omitted or None) divides by length, as a population deviation; False
            by length - 1.

    Result: float; exactly 0 over a window of one finite value.
    First value: on bar length - 1, once a length is given.
    Compared with TA-Lib: TA-Lib's STDDEV is the biased form (the default here).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_stdev_ccbd7f:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14981_src: builtins.float = ..., _14982_length: typing.Optional[builtins.int] = None, _14983_biased: typing.Optional[builtins.bool] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; there is no default: without a length every value is NaN.
            biased: True (also when omitted or None) divides by length, as a population deviation;
                False by length - 1.

        Result: float; exactly 0 over a window of one finite value.
        """
    def collect(self, _14981_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14982_length: typing.Optional[builtins.int] = None, _14983_biased: typing.Optional[builtins.bool] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; there is no default: without a length every value is NaN.
            biased: True (also when omitted or None) divides by length, as a population deviation;
                False by length - 1.

        Each value: float; exactly 0 over a window of one finite value.
        First value: on bar length - 1, once a length is given.
        """

@typing.final
class Incr_fn_aroon_008e11:
    """Aroon: 100 x (length - bars since the highest high) / length and the same for the lowest low,
    over a window of the current bar and the `length` bars before it.

    Arguments:
        length: the look-back; 14 when omitted or None.

    Result: tuple (up, down), each 0 to 100.
    First value: on bar length (14).
    Compared with TA-Lib: When the window holds the extreme twice, the older bar counts here; TA-Lib
    and talipp take the newer one. Without such ties the values agree.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_aroon_008e11:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14985_length: typing.Optional[builtins.int] = None) -> tuple[builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the look-back; 14 when omitted or None.

        Result: tuple (up, down), each 0 to 100.
        """
    def collect(self, _14985_length: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the look-back; 14 when omitted or None.

        Each value: tuple (up, down), each 0 to 100.
        First value: on bar length (14).
        """

@typing.final
class Incr_fn_supertrend_ff6a0c:
    """SuperTrend: bands at src plus and minus factor x ATR(atr_period) that only tighten until the
    close crosses them; the line follows the lower band in an up trend and the upper band in a
    down trend.

    Arguments (in collect, src is a list indexed by bar number):
        src: the middle of the bands, usually hl2 (high + low) / 2; NaN when omitted.
        factor: the width of the bands in average true ranges; a float with no default (NaN when
            omitted), one value for the whole of collect.
        atr_period: the length of the average true range; there is no default: without one the
            average is NaN on every bar, the line is 0.0 on bar 0 and NaN after it (for positive
            closes), and the direction stays 1.

    Result: tuple (line, direction): the line as a float and the direction as an int, -1 for an up
    trend (line below the price) and 1 for a down trend.
    First value: the line on bar max(atr_period - 1, 1) (9). Before it the line is 0 on bar 0 for
    positive prices (the bands before it read as 0) and NaN while the average warms up, and the
    direction is 1 until then.
    Compared with TA-Lib: talipp's SuperTrend gives 0 on the first bar of the average and starts its
    bands one bar later, so for some bars after that its line can lie on a looser band; once the
    bands of the two have met, they agree.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_supertrend_ff6a0c:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14987_src: builtins.float = ..., _14988_factor: builtins.float = ..., _14989_atr_period: typing.Optional[builtins.int] = None) -> tuple[builtins.float, typing.Optional[builtins.int]]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the middle of the bands, usually hl2 (high + low) / 2; NaN when omitted.
            factor: the width of the bands in average true ranges; a float with no default (NaN when
                omitted), one value for the whole of collect.
            atr_period: the length of the average true range; there is no default: without one the
                average is NaN on every bar, the line is 0.0 on bar 0 and NaN after it (for positive
                closes), and the direction stays 1.

        Result: tuple (line, direction): the line as a float and the direction as an int, -1 for an
        up trend (line below the price) and 1 for a down trend.
        """
    def collect(self, _14987_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14988_factor: builtins.float = ..., _14989_atr_period: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, typing.Optional[builtins.int]]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the middle of the bands, usually hl2 (high + low) / 2; NaN when omitted.
            factor: the width of the bands in average true ranges; a float with no default (NaN when
                omitted), one value for the whole of collect.
            atr_period: the length of the average true range; there is no default: without one the
                average is NaN on every bar, the line is 0.0 on bar 0 and NaN after it (for positive
                closes), and the direction stays 1.

        Each value: tuple (line, direction): the line as a float and the direction as an int, -1 for
        an up trend (line below the price) and 1 for a down trend.
        First value: the line on bar max(atr_period - 1, 1) (9). Before it the line is 0 on bar 0
        for positive prices (the bands before it read as 0) and NaN while the average warms up, and
        the direction is 1 until then.
        """

@typing.final
class Incr_fn_awesome_oscillator_e35ef2:
    """Awesome oscillator (change): the change from the previous step of SMA(src, fast_length) -
    SMA(src, slow_length). With the defaults that is the 34-step average minus the 5-step one.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value averaged, usually hl2 (high + low) / 2; NaN when omitted.
        slow_length: the length of the second average; 5 when omitted or None.
        fast_length: the length of the first average; 34 when omitted or None.

    Result: float.
    First value: on bar max(slow_length, fast_length) (34).
    Compared with TA-Lib: The usual oscillator is SMA(hl2, 5) - SMA(hl2, 34) itself; this is the
    negated change of it (talipp's AO, for one).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_awesome_oscillator_e35ef2:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14991_src: builtins.float = ..., _14992_slow_length: typing.Optional[builtins.int] = None, _14993_fast_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value averaged, usually hl2 (high + low) / 2; NaN when omitted.
            slow_length: the length of the second average; 5 when omitted or None.
            fast_length: the length of the first average; 34 when omitted or None.

        Result: float.
        """
    def collect(self, _14991_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14992_slow_length: typing.Optional[builtins.int] = None, _14993_fast_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value averaged, usually hl2 (high + low) / 2; NaN when omitted.
            slow_length: the length of the second average; 5 when omitted or None.
            fast_length: the length of the first average; 34 when omitted or None.

        Each value: float.
        First value: on bar max(slow_length, fast_length) (34).
        """

@typing.final
class Incr_fn_balance_of_power_e9f982:
    """Balance of power: (close - open) / (high - low).

    Result: float; infinite or NaN for a bar with high == low.
    First value: on bar 0.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_balance_of_power_e9f982:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Result: float; infinite or NaN for a bar with high == low.
        """
    def collect(self) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Each value: float; infinite or NaN for a bar with high == low.
        First value: on bar 0.
        """

@typing.final
class Incr_fn_bollinger_bands_pct_b_5af48b:
    """Bollinger %B: (src - lower band) / (upper band - lower band): where the source lies within
    the bands.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 20 when omitted or None.
        mult: the width in standard deviations; 2.0 when omitted or None.

    Result: float: 0 at the lower band, 1 at the upper; NaN over a window of one value (0 / 0).
    First value: on bar length - 1 (19) for a length of 2 or more; a length of 1 gives NaN on every
    bar, its window being one value.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_bollinger_bands_pct_b_5af48b:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _14998_src: builtins.float = ..., _14999_length: typing.Optional[builtins.int] = None, _15000_mult: typing.Optional[builtins.float] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 20 when omitted or None.
            mult: the width in standard deviations; 2.0 when omitted or None.

        Result: float: 0 at the lower band, 1 at the upper; NaN over a window of one value (0 / 0).
        """
    def collect(self, _14998_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _14999_length: typing.Optional[builtins.int] = None, _15000_mult: typing.Optional[builtins.float] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 20 when omitted or None.
            mult: the width in standard deviations; 2.0 when omitted or None.

        Each value: float: 0 at the lower band, 1 at the upper; NaN over a window of one value (0 /
        0).
        First value: on bar length - 1 (19) for a length of 2 or more; a length of 1 gives NaN on
        every bar, its window being one value.
        """

@typing.final
class Incr_fn_bollinger_bands_width_20a612:
    """Bollinger band width: 100 x (upper band - lower band) / basis: the width of the bands in
    percent of their moving average.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 20 when omitted or None.
        mult: the width in standard deviations; 2.0 when omitted or None.

    Result: float, in percent.
    First value: on bar length - 1 (19).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_bollinger_bands_width_20a612:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15007_src: builtins.float = ..., _15008_length: typing.Optional[builtins.int] = None, _15009_mult: typing.Optional[builtins.float] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 20 when omitted or None.
            mult: the width in standard deviations; 2.0 when omitted or None.

        Result: float, in percent.
        """
    def collect(self, _15007_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15008_length: typing.Optional[builtins.int] = None, _15009_mult: typing.Optional[builtins.float] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 20 when omitted or None.
            mult: the width in standard deviations; 2.0 when omitted or None.

        Each value: float, in percent.
        First value: on bar length - 1 (19).
        """

@typing.final
class Incr_fn_bollinger_bands_6f6ef3:
    """Bollinger bands: SMA(src, length) plus and minus mult x the standard deviation (divided by
    length) of the same values.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window; 20 when omitted or None.
        mult: the width in standard deviations; 2.0 when omitted or None.

    Result: tuple (upper, lower): the pair of bands, without the middle line (the basis is their
    mean, or SMA(src, length)).
    First value: on bar length - 1 (19).
    Compared with TA-Lib: TA-Lib's BBANDS returns three lines (upper, middle, lower); the upper and
    lower ones agree.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_bollinger_bands_6f6ef3:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15016_src: builtins.float = ..., _15017_length: typing.Optional[builtins.int] = None, _15018_mult: typing.Optional[builtins.float] = None) -> tuple[builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 20 when omitted or None.
            mult: the width in standard deviations; 2.0 when omitted or None.

        Result: tuple (upper, lower): the pair of bands, without the middle line (the basis is their
        mean, or SMA(src, length)).
        """
    def collect(self, _15016_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15017_length: typing.Optional[builtins.int] = None, _15018_mult: typing.Optional[builtins.float] = None) -> builtins.list[tuple[builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window; 20 when omitted or None.
            mult: the width in standard deviations; 2.0 when omitted or None.

        Each value: tuple (upper, lower): the pair of bands, without the middle line (the basis is
        their mean, or SMA(src, length)).
        First value: on bar length - 1 (19).
        """

@typing.final
class Incr_fn_chaikin_money_flow_9acdd9:
    """Chaikin money flow: the sum of the money-flow volumes (((close - low) - (high - close)) /
    (high - low) x volume) over `length` bars divided by the sum of their volumes.

    Arguments:
        length: the window; 20 when omitted or None.

    Result: float, -1 to 1; NaN for a window without volume, 0 for one whose bars have no range.
    First value: on bar length - 1 (19).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_chaikin_money_flow_9acdd9:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15024_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the window; 20 when omitted or None.

        Result: float, -1 to 1; NaN for a window without volume, 0 for one whose bars have no range.
        """
    def collect(self, _15024_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the window; 20 when omitted or None.

        Each value: float, -1 to 1; NaN for a window without volume, 0 for one whose bars have no
        range.
        First value: on bar length - 1 (19).
        """

@typing.final
class Incr_fn_chande_kroll_stop_df5e32:
    """Chande Kroll stop: first stops at the highest high minus, and the lowest low plus, atr_coeff
    x ATR over atr_length bars; the stops are the highest of the first high stops and the lowest
    of the first low stops over stop_length bars.

    Arguments:
        atr_length: the window of the extremes and the length of the average true range; 10 when
            omitted or None.
        atr_coeff: the distance in average true ranges; 1.0 when omitted or None.
        stop_length: the window of the stops; 9 when omitted or None.

    Result: tuple (high stop, low stop).
    First value: on bar max(atr_length, stop_length) - 1 (9): the stop window skips the first stops
    of the warm-up.
    Compared with TA-Lib: talipp waits for stop_length first stops; from then on the two agree.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_chande_kroll_stop_df5e32:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15029_atr_length: typing.Optional[builtins.int] = None, _15030_atr_coeff: typing.Optional[builtins.float] = None, _15031_stop_length: typing.Optional[builtins.int] = None) -> tuple[builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            atr_length: the window of the extremes and the length of the average true range; 10 when
                omitted or None.
            atr_coeff: the distance in average true ranges; 1.0 when omitted or None.
            stop_length: the window of the stops; 9 when omitted or None.

        Result: tuple (high stop, low stop).
        """
    def collect(self, _15029_atr_length: typing.Optional[builtins.int] = None, _15030_atr_coeff: typing.Optional[builtins.float] = None, _15031_stop_length: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            atr_length: the window of the extremes and the length of the average true range; 10 when
                omitted or None.
            atr_coeff: the distance in average true ranges; 1.0 when omitted or None.
            stop_length: the window of the stops; 9 when omitted or None.

        Each value: tuple (high stop, low stop).
        First value: on bar max(atr_length, stop_length) - 1 (9): the stop window skips the first
        stops of the warm-up.
        """

@typing.final
class Incr_fn_choppiness_index_8653e7:
    """Choppiness index: 100 x log10(sum of the true ranges / (highest high - lowest low)) /
    log10(length), over `length` bars.

    Arguments:
        length: the window; 14 when omitted or None (a length of 1 divides by zero).

    Result: float; NaN while the true ranges in the window are all 0.
    First value: on bar length - 1 (13) for a length of 2 or more.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_choppiness_index_8653e7:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15040_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the window; 14 when omitted or None (a length of 1 divides by zero).

        Result: float; NaN while the true ranges in the window are all 0.
        """
    def collect(self, _15040_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the window; 14 when omitted or None (a length of 1 divides by zero).

        Each value: float; NaN while the true ranges in the window are all 0.
        First value: on bar length - 1 (13) for a length of 2 or more.
        """

@typing.final
class Incr_fn_connors_rsi_f62bc9:
    """Connors RSI: the mean of RSI(src, rsi_length), the RSI of the up/down streak over
    up_down_length, and the percent rank of the one-step rate of change among the last roc_length
    ones. The streak counts rises in a row up from 1 and falls in a row down from -1, and is 0 on
    an unchanged value; on the first bar, which has no value before it, it is -1, as if the
    source had fallen. The percent rank counts the earlier rates of change at or below the
    current one, equal ones included, as Pine's `ta.percentrank` does.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        rsi_length: the length of the RSI of the source; 3 when omitted or None.
        up_down_length: the length of the RSI of the streak; 2 when omitted or None.
        roc_length: the window of the percent rank; 100 when omitted or None.

    Result: float, 0 to 100; NaN on the bar of a NaN source and on the bar after it, whose rate of
    change is missing.
    First value: on bar max(rsi_length, up_down_length, roc_length), bar 100 with the defaults: the
    rank waits for the bar index to reach roc_length. Its window then still holds the rate of change
    of bar 0, which is missing and counts as not at or below, so on that bar the rank is at most 100
    x (roc_length - 1) / roc_length.
    Compared with TA-Lib: TA-Lib's CRSI, like Connors and Alvarez's definition, counts only the
    earlier rates of change strictly below the current one: on a bar whose rate of change equals one
    in the window (an unchanged close after another, say) the value here is 100 / (3 x roc_length)
    higher for each equal rate (6.67 for a roc_length of 5), a difference that does not fade. TA-Lib
    also starts the streak on bar 1 and ranks only rates of change that exist, so its first value
    comes a bar later, on bar roc_length + 1, and its streak RSI differs from this one until the
    first bar's streak has faded out of it.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_connors_rsi_f62bc9:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15047_src: builtins.float = ..., _15048_rsi_length: typing.Optional[builtins.int] = None, _15049_up_down_length: typing.Optional[builtins.int] = None, _15050_roc_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            rsi_length: the length of the RSI of the source; 3 when omitted or None.
            up_down_length: the length of the RSI of the streak; 2 when omitted or None.
            roc_length: the window of the percent rank; 100 when omitted or None.

        Result: float, 0 to 100; NaN on the bar of a NaN source and on the bar after it, whose rate
        of change is missing.
        """
    def collect(self, _15047_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15048_rsi_length: typing.Optional[builtins.int] = None, _15049_up_down_length: typing.Optional[builtins.int] = None, _15050_roc_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            rsi_length: the length of the RSI of the source; 3 when omitted or None.
            up_down_length: the length of the RSI of the streak; 2 when omitted or None.
            roc_length: the window of the percent rank; 100 when omitted or None.

        Each value: float, 0 to 100; NaN on the bar of a NaN source and on the bar after it, whose
        rate of change is missing.
        First value: on bar max(rsi_length, up_down_length, roc_length), bar 100 with the defaults:
        the rank waits for the bar index to reach roc_length. Its window then still holds the rate
        of change of bar 0, which is missing and counts as not at or below, so on that bar the rank
        is at most 100 x (roc_length - 1) / roc_length.
        """

@typing.final
class Incr_fn_coppock_curve_493727:
    """Coppock curve: the weighted moving average over wma_length of ROC(src, long_roc_length) +
    ROC(src, short_roc_length).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        wma_length: the length of the weighted average; 10 when omitted or None.
        long_roc_length: the longer rate of change; 14 when omitted or None.
        short_roc_length: the shorter rate of change; 11 when omitted or None.

    Result: float.
    First value: on bar max(long_roc_length, short_roc_length) + wma_length - 1 (23).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_coppock_curve_493727:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15056_src: builtins.float = ..., _15057_wma_length: typing.Optional[builtins.int] = None, _15058_long_roc_length: typing.Optional[builtins.int] = None, _15059_short_roc_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            wma_length: the length of the weighted average; 10 when omitted or None.
            long_roc_length: the longer rate of change; 14 when omitted or None.
            short_roc_length: the shorter rate of change; 11 when omitted or None.

        Result: float.
        """
    def collect(self, _15056_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15057_wma_length: typing.Optional[builtins.int] = None, _15058_long_roc_length: typing.Optional[builtins.int] = None, _15059_short_roc_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            wma_length: the length of the weighted average; 10 when omitted or None.
            long_roc_length: the longer rate of change; 14 when omitted or None.
            short_roc_length: the shorter rate of change; 11 when omitted or None.

        Each value: float.
        First value: on bar max(long_roc_length, short_roc_length) + wma_length - 1 (23).
        """

@typing.final
class Incr_fn_donchian_channel_405434:
    """Donchian channel: the highest high and the lowest low of the last `length` bars, and their
    mean.

    Arguments (in collect, src is a list indexed by bar number):
        src: recorded but not used: the channel comes from the bars' highs and lows.
        length: the window; 20 when omitted or None.

    Result: tuple (upper, lower, middle).
    First value: on bar length - 1 (19).
    Compared with TA-Lib: TA-Lib's MAX of the highs and MIN of the lows agree with upper and lower.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_donchian_channel_405434:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15061_src: builtins.float = ..., _15062_length: typing.Optional[builtins.int] = None) -> tuple[builtins.float, builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: recorded but not used: the channel comes from the bars' highs and lows.
            length: the window; 20 when omitted or None.

        Result: tuple (upper, lower, middle).
        """
    def collect(self, _15061_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15062_length: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: recorded but not used: the channel comes from the bars' highs and lows.
            length: the window; 20 when omitted or None.

        Each value: tuple (upper, lower, middle).
        First value: on bar length - 1 (19).
        """

@typing.final
class Incr_fn_macd_82b264:
    """MACD line: EMA(src, short_length) - EMA(src, long_length); the first length always drives the
    first average.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        short_length: the length of the first average; 12 when omitted or None.
        long_length: the length of the second average; 26 when omitted or None.

    Result: float: the MACD line only (no signal line or histogram).
    First value: on bar max(short_length, long_length) - 1 (25), once both averages have a value.
    Compared with TA-Lib: TA-Lib's MACD seeds its fast average later, at the slow one's first value,
    so the two agree only once that seed has faded; the difference of TA-Lib's two EMAs agrees from
    the first value.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_macd_82b264:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15067_src: builtins.float = ..., _15068_short_length: typing.Optional[builtins.int] = None, _15069_long_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            short_length: the length of the first average; 12 when omitted or None.
            long_length: the length of the second average; 26 when omitted or None.

        Result: float: the MACD line only (no signal line or histogram).
        """
    def collect(self, _15067_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15068_short_length: typing.Optional[builtins.int] = None, _15069_long_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            short_length: the length of the first average; 12 when omitted or None.
            long_length: the length of the second average; 26 when omitted or None.

        Each value: float: the MACD line only (no signal line or histogram).
        First value: on bar max(short_length, long_length) - 1 (25), once both averages have a
        value.
        """

@typing.final
class Incr_fn_price_oscillator_889d9d:
    """Percentage price oscillator: 100 x (EMA(src, short_length) - EMA(src, long_length)) /
    EMA(src, long_length).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        short_length: the length of the first average; 12 when omitted or None.
        long_length: the length of the second average; 26 when omitted or None.

    Result: float.
    First value: on bar max(short_length, long_length) - 1 (25), once both averages have a value.
    Compared with TA-Lib: TA-Lib's PPO with exponential averages agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_price_oscillator_889d9d:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15072_src: builtins.float = ..., _15073_short_length: typing.Optional[builtins.int] = None, _15074_long_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            short_length: the length of the first average; 12 when omitted or None.
            long_length: the length of the second average; 26 when omitted or None.

        Result: float.
        """
    def collect(self, _15072_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15073_short_length: typing.Optional[builtins.int] = None, _15074_long_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            short_length: the length of the first average; 12 when omitted or None.
            long_length: the length of the second average; 26 when omitted or None.

        Each value: float.
        First value: on bar max(short_length, long_length) - 1 (25), once both averages have a
        value.
        """

@typing.final
class Incr_fn_relative_vigor_index_1a0574:
    """Relative vigor index: the sum over `length` bars of the symmetric weighted average of close -
    open, divided by that of high - low.

    Arguments:
        length: the window; 14 when omitted or None.

    Result: float: the index line only (no signal line); NaN over a window of bars without range, 0
    over bars that close at their open.
    First value: on bar length + 2 (16).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_relative_vigor_index_1a0574:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15079_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the window; 14 when omitted or None.

        Result: float: the index line only (no signal line); NaN over a window of bars without
        range, 0 over bars that close at their open.
        """
    def collect(self, _15079_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the window; 14 when omitted or None.

        Each value: float: the index line only (no signal line); NaN over a window of bars without
        range, 0 over bars that close at their open.
        First value: on bar length + 2 (16).
        """

@typing.final
class Incr_fn_relative_volatility_index_700699:
    """Relative volatility index: like the RSI with the standard deviation of the source over
    `length` values in place of the change: 100 x up / (up + down), where up and down average
    (weight 2 / (length + 1)) the deviation of the steps on which the source rose or did not.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the window and the length of the averages; 14 when omitted or None.

    Result: float, 0 to 100. A NaN source leaves the deviation NaN while it is in the window; on
    those bars the value is NaN or comes from averages started again from the means of their
    windows, within 0 to 100.
    First value: as the data decides: on bar length + max(r, length - 2 - r) for a length of 2 or
    more, where r counts the rising steps among bars 1 to length - 2. Each average waits for
    `length` inputs, and before bar length - 1 the deviation it takes on the steps of its side (the
    rising ones for up, the others for down, bar 0 for both) is missing: bars 20 to 26 with the
    default length (26 for a source that only rises or only falls), 7 or 8 for a length of 5; later
    while both averages are 0 (a source that has not moved).
    Compared with TA-Lib: Built from TA-Lib's STDDEV and EMA it agrees once the earlier seeding has
    faded.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_relative_volatility_index_700699:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15081_src: builtins.float = ..., _15082_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window and the length of the averages; 14 when omitted or None.

        Result: float, 0 to 100. A NaN source leaves the deviation NaN while it is in the window; on
        those bars the value is NaN or comes from averages started again from the means of their
        windows, within 0 to 100.
        """
    def collect(self, _15081_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15082_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the window and the length of the averages; 14 when omitted or None.

        Each value: float, 0 to 100. A NaN source leaves the deviation NaN while it is in the
        window; on those bars the value is NaN or comes from averages started again from the means
        of their windows, within 0 to 100.
        First value: as the data decides: on bar length + max(r, length - 2 - r) for a length of 2
        or more, where r counts the rising steps among bars 1 to length - 2. Each average waits for
        `length` inputs, and before bar length - 1 the deviation it takes on the steps of its side
        (the rising ones for up, the others for down, bar 0 for both) is missing: bars 20 to 26 with
        the default length (26 for a source that only rises or only falls), 7 or 8 for a length of
        5; later while both averages are 0 (a source that has not moved).
        """

@typing.final
class Incr_fn_stochastic_rsi_412dd0:
    """Stochastic RSI: the stochastic of RSI(src, rsi_length) over stoch_length steps, smoothed by
    an SMA of k (%K) and that again by an SMA of d (%D).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        stoch_length: the window of the stochastic; 14 when omitted or None.
        rsi_length: the length of the RSI; 14 when omitted or None.
        k: the smoothing of %K; 3 when omitted or None.
        d: the smoothing of %D; 3 when omitted or None.

    Result: tuple (k, d), each 0 to 100. A NaN source makes the RSI NaN for a bar, and that bar's
    stochastic counts as 0 in the %K average.
    First value: %K on bar max(rsi_length, stoch_length - 2) + k (17), %D on bar max(rsi_length,
    stoch_length - 2) + k + d - 1 (19), for an rsi_length and a stoch_length of 2 or more: the
    stochastic needs a window of stoch_length bars (the NaN values of the RSI's warm-up in it are
    skipped) that holds two RSI values, and it is NaN (0 / 0) while the RSI values in its window are
    all equal.
    Compared with TA-Lib: TA-Lib and talipp wait for a full window of RSI values; from then on
    talipp's k and d and TA-Lib's fast %D (as %K) agree.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_stochastic_rsi_412dd0:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15088_src: builtins.float = ..., _15089_stoch_length: typing.Optional[builtins.int] = None, _15090_rsi_length: typing.Optional[builtins.int] = None, _15091_k: typing.Optional[builtins.int] = None, _15092_d: typing.Optional[builtins.int] = None) -> tuple[builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            stoch_length: the window of the stochastic; 14 when omitted or None.
            rsi_length: the length of the RSI; 14 when omitted or None.
            k: the smoothing of %K; 3 when omitted or None.
            d: the smoothing of %D; 3 when omitted or None.

        Result: tuple (k, d), each 0 to 100. A NaN source makes the RSI NaN for a bar, and that
        bar's stochastic counts as 0 in the %K average.
        """
    def collect(self, _15088_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15089_stoch_length: typing.Optional[builtins.int] = None, _15090_rsi_length: typing.Optional[builtins.int] = None, _15091_k: typing.Optional[builtins.int] = None, _15092_d: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            stoch_length: the window of the stochastic; 14 when omitted or None.
            rsi_length: the length of the RSI; 14 when omitted or None.
            k: the smoothing of %K; 3 when omitted or None.
            d: the smoothing of %D; 3 when omitted or None.

        Each value: tuple (k, d), each 0 to 100. A NaN source makes the RSI NaN for a bar, and that
        bar's stochastic counts as 0 in the %K average.
        First value: %K on bar max(rsi_length, stoch_length - 2) + k (17), %D on bar max(rsi_length,
        stoch_length - 2) + k + d - 1 (19), for an rsi_length and a stoch_length of 2 or more: the
        stochastic needs a window of stoch_length bars (the NaN values of the RSI's warm-up in it
        are skipped) that holds two RSI values, and it is NaN (0 / 0) while the RSI values in its
        window are all equal.
        """

@typing.final
class Incr_fn_ultimate_oscillator_670045:
    """Ultimate oscillator: 100 x (4 x A(fast) + 2 x A(medium) + A(slow)) / 7, A(n) being the sum of
    the buying pressures (close - min(low, previous close)) over n bars divided by the sum of
    their true ranges.

    Arguments:
        fast_length: the shortest window; 7 when omitted or None.
        medium_length: the middle window; 14 when omitted or None.
        slow_length: the longest window; 28 when omitted or None.

    Result: float, 0 to 100; NaN while the true ranges in one of the windows are all 0.
    First value: on bar max(fast_length, medium_length, slow_length) (28).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_ultimate_oscillator_670045:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15101_fast_length: typing.Optional[builtins.int] = None, _15102_medium_length: typing.Optional[builtins.int] = None, _15103_slow_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            fast_length: the shortest window; 7 when omitted or None.
            medium_length: the middle window; 14 when omitted or None.
            slow_length: the longest window; 28 when omitted or None.

        Result: float, 0 to 100; NaN while the true ranges in one of the windows are all 0.
        """
    def collect(self, _15101_fast_length: typing.Optional[builtins.int] = None, _15102_medium_length: typing.Optional[builtins.int] = None, _15103_slow_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            fast_length: the shortest window; 7 when omitted or None.
            medium_length: the middle window; 14 when omitted or None.
            slow_length: the longest window; 28 when omitted or None.

        Each value: float, 0 to 100; NaN while the true ranges in one of the windows are all 0.
        First value: on bar max(fast_length, medium_length, slow_length) (28).
        """

@typing.final
class Incr_fn_volume_oscillator_9cdd9c:
    """Volume oscillator: 100 x (EMA(volume, short_length) - EMA(volume, long_length)) / EMA(volume,
    long_length).

    Arguments:
        short_length: the length of the first average; 5 when omitted or None.
        long_length: the length of the second average; 10 when omitted or None.

    Result: float.
    First value: on bar max(short_length, long_length) - 1 (9), once both averages have a value.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_volume_oscillator_9cdd9c:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15113_short_length: typing.Optional[builtins.int] = None, _15114_long_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            short_length: the length of the first average; 5 when omitted or None.
            long_length: the length of the second average; 10 when omitted or None.

        Result: float.
        """
    def collect(self, _15113_short_length: typing.Optional[builtins.int] = None, _15114_long_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            short_length: the length of the first average; 5 when omitted or None.
            long_length: the length of the second average; 10 when omitted or None.

        Each value: float.
        First value: on bar max(short_length, long_length) - 1 (9), once both averages have a value.
        """

@typing.final
class Incr_fn_vortex_indicator_aaa47b:
    """Vortex indicator: the sums over `length` bars of |high - previous low| and of |low - previous
    high|, each divided by the sum of the true ranges.

    Arguments:
        length: the window; 14 when omitted or None.

    Result: tuple (plus, minus); infinite or NaN while the true ranges in the window are all 0.
    First value: on bar length (14).
    Compared with TA-Lib: talipp's VTX agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_vortex_indicator_aaa47b:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15119_length: typing.Optional[builtins.int] = None) -> tuple[builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the window; 14 when omitted or None.

        Result: tuple (plus, minus); infinite or NaN while the true ranges in the window are all 0.
        """
    def collect(self, _15119_length: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the window; 14 when omitted or None.

        Each value: tuple (plus, minus); infinite or NaN while the true ranges in the window are all
        0.
        First value: on bar length (14).
        """

@typing.final
class Incr_fn_williams_pct_r_983092:
    """Williams %R: 100 x (src - highest high) / (highest high - lowest low), the extremes over the
    last `length` bars.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value set against the bars' range, usually the close; NaN when omitted.
        length: the window; 14 when omitted or None.

    Result: float, -100 to 0 for a source within the bars' range; NaN on a bar whose source is NaN.
    First value: on bar length - 1 (13).
    Compared with TA-Lib: TA-Lib's WILLR of the close agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_williams_pct_r_983092:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15126_src: builtins.float = ..., _15127_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value set against the bars' range, usually the close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Result: float, -100 to 0 for a source within the bars' range; NaN on a bar whose source is
        NaN.
        """
    def collect(self, _15126_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15127_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value set against the bars' range, usually the close; NaN when omitted.
            length: the window; 14 when omitted or None.

        Each value: float, -100 to 0 for a source within the bars' range; NaN on a bar whose source
        is NaN.
        First value: on bar length - 1 (13).
        """

@typing.final
class Incr_fn_advance_decline_ratio_ae185f:
    """Advance/decline ratio: among the last `length` bars, the number that closed at or above their
    open over the number that closed below it; the count of advances when there was no decline.

    Arguments:
        length: the window; 9 when omitted or None.

    Result: float.
    First value: on bar length - 1 (8).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_advance_decline_ratio_ae185f:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15132_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the window; 9 when omitted or None.

        Result: float.
        """
    def collect(self, _15132_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the window; 9 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (8).
        """

@typing.final
class Incr_fn_detrended_price_oscillator_8b4688:
    """Detrended price oscillator: close - SMA(close, length) shifted back by trunc(length / 2 + 1)
    bars; or, centered, the close of that many bars back minus the current average.

    Arguments:
        length: the length of the average; 21 when omitted or None.
        centered: True for the centered form; False (also when omitted or None) for the shifted one.

    Result: float.
    First value: on bar length - 1 + trunc(length / 2 + 1) (31); centered on bar max(length - 1,
    trunc(length / 2 + 1)) (20).
    Compared with TA-Lib: TA-Lib's DPO is the centered form; the default form here shifts the
    average instead and gives other values.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_detrended_price_oscillator_8b4688:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15138_length: typing.Optional[builtins.int] = None, _15139_centered: typing.Optional[builtins.bool] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the length of the average; 21 when omitted or None.
            centered: True for the centered form; False (also when omitted or None) for the shifted
                one.

        Result: float.
        """
    def collect(self, _15138_length: typing.Optional[builtins.int] = None, _15139_centered: typing.Optional[builtins.bool] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the length of the average; 21 when omitted or None.
            centered: True for the centered form; False (also when omitted or None) for the shifted
                one.

        Each value: float.
        First value: on bar length - 1 + trunc(length / 2 + 1) (31); centered on bar max(length - 1,
        trunc(length / 2 + 1)) (20).
        """

@typing.final
class Incr_fn_bull_bear_power_f74be9:
    """Bull/bear power: bull power minus bear power: (high - EMA(close)) - (low - EMA(close)).

    Arguments:
        length: the length of the average; 13 when omitted or None.

    Result: float.
    First value: on bar length - 1 (12).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_bull_bear_power_f74be9:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15144_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the length of the average; 13 when omitted or None.

        Result: float.
        """
    def collect(self, _15144_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the length of the average; 13 when omitted or None.

        Each value: float.
        First value: on bar length - 1 (12).
        """

@typing.final
class Incr_fn_absolute_price_oscillator_8a6f71:
    """Absolute price oscillator: EMA(src, shorter length) - EMA(src, longer length); the order in
    which the lengths are given does not matter.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        fast_length: one length; 12 when omitted or None.
        slow_length: the other length; 26 when omitted or None.

    Result: float.
    First value: on bar max(fast_length, slow_length) - 1 (25).
    Compared with TA-Lib: TA-Lib's APO with exponential averages agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_absolute_price_oscillator_8a6f71:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15150_src: builtins.float = ..., _15151_fast_length: typing.Optional[builtins.int] = None, _15152_slow_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            fast_length: one length; 12 when omitted or None.
            slow_length: the other length; 26 when omitted or None.

        Result: float.
        """
    def collect(self, _15150_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15151_fast_length: typing.Optional[builtins.int] = None, _15152_slow_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            fast_length: one length; 12 when omitted or None.
            slow_length: the other length; 26 when omitted or None.

        Each value: float.
        First value: on bar max(fast_length, slow_length) - 1 (25).
        """

@typing.final
class Incr_fn_know_sure_thing_be210c:
    """Know sure thing: the weighted sum 1 x SMA(ROC1) + 2 x SMA(ROC2) + 3 x SMA(ROC3) + 4 x
    SMA(ROC4) of four smoothed rates of change, and its SMA as the signal line.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        roc_length1: the first rate of change; 10 when omitted or None.
        roc_length2: the second rate of change; 15 when omitted or None.
        roc_length3: the third rate of change; 20 when omitted or None.
        roc_length4: the fourth rate of change; 30 when omitted or None.
        sma_length1: the smoothing of the first; 10 when omitted or None.
        sma_length2: the smoothing of the second; 10 when omitted or None.
        sma_length3: the smoothing of the third; 10 when omitted or None.
        sma_length4: the smoothing of the fourth; 15 when omitted or None.
        sig_length: the length of the signal line; 9 when omitted or None.

    Result: tuple (kst, signal).
    First value: the line on bar max(roc_length1 + sma_length1, roc_length2 + sma_length2,
    roc_length3 + sma_length3, roc_length4 + sma_length4) - 1 (44), the first at which every
    smoothed rate has a value, and the signal sig_length - 1 bars later (52).
    Compared with TA-Lib: talipp's KST agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_know_sure_thing_be210c:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15156_src: builtins.float = ..., _15157_roc_length1: typing.Optional[builtins.int] = None, _15158_roc_length2: typing.Optional[builtins.int] = None, _15159_roc_length3: typing.Optional[builtins.int] = None, _15160_roc_length4: typing.Optional[builtins.int] = None, _15161_sma_length1: typing.Optional[builtins.int] = None, _15162_sma_length2: typing.Optional[builtins.int] = None, _15163_sma_length3: typing.Optional[builtins.int] = None, _15164_sma_length4: typing.Optional[builtins.int] = None, _15165_sig_length: typing.Optional[builtins.int] = None) -> tuple[builtins.float, builtins.float]:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            roc_length1: the first rate of change; 10 when omitted or None.
            roc_length2: the second rate of change; 15 when omitted or None.
            roc_length3: the third rate of change; 20 when omitted or None.
            roc_length4: the fourth rate of change; 30 when omitted or None.
            sma_length1: the smoothing of the first; 10 when omitted or None.
            sma_length2: the smoothing of the second; 10 when omitted or None.
            sma_length3: the smoothing of the third; 10 when omitted or None.
            sma_length4: the smoothing of the fourth; 15 when omitted or None.
            sig_length: the length of the signal line; 9 when omitted or None.

        Result: tuple (kst, signal).
        """
    def collect(self, _15156_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15157_roc_length1: typing.Optional[builtins.int] = None, _15158_roc_length2: typing.Optional[builtins.int] = None, _15159_roc_length3: typing.Optional[builtins.int] = None, _15160_roc_length4: typing.Optional[builtins.int] = None, _15161_sma_length1: typing.Optional[builtins.int] = None, _15162_sma_length2: typing.Optional[builtins.int] = None, _15163_sma_length3: typing.Optional[builtins.int] = None, _15164_sma_length4: typing.Optional[builtins.int] = None, _15165_sig_length: typing.Optional[builtins.int] = None) -> builtins.list[tuple[builtins.float, builtins.float]]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            roc_length1: the first rate of change; 10 when omitted or None.
            roc_length2: the second rate of change; 15 when omitted or None.
            roc_length3: the third rate of change; 20 when omitted or None.
            roc_length4: the fourth rate of change; 30 when omitted or None.
            sma_length1: the smoothing of the first; 10 when omitted or None.
            sma_length2: the smoothing of the second; 10 when omitted or None.
            sma_length3: the smoothing of the third; 10 when omitted or None.
            sma_length4: the smoothing of the fourth; 15 when omitted or None.
            sig_length: the length of the signal line; 9 when omitted or None.

        Each value: tuple (kst, signal).
        First value: the line on bar max(roc_length1 + sma_length1, roc_length2 + sma_length2,
        roc_length3 + sma_length3, roc_length4 + sma_length4) - 1 (44), the first at which every
        smoothed rate has a value, and the signal sig_length - 1 bars later (52).
        """

@typing.final
class Incr_fn_momentum_e41340:
    """Momentum: src - src[length]: the change over `length` steps.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: how many steps back to compare with; 10 when omitted or None.

    Result: float.
    First value: on bar length (10).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_momentum_e41340:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15173_src: builtins.float = ..., _15174_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: how many steps back to compare with; 10 when omitted or None.

        Result: float.
        """
    def collect(self, _15173_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15174_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: how many steps back to compare with; 10 when omitted or None.

        Each value: float.
        First value: on bar length (10).
        """

@typing.final
class Incr_fn_trix_a577af:
    """TRIX: 10000 x the change from the previous step of a triple EMA of ln(close); the closes are
    the bars' own and the source argument has no influence.

    Arguments (in collect, src is a list indexed by bar number):
        src: recorded but not used: the value comes from the bars' closes.
        length: the length of each of the three averages; 18 when omitted or None.

    Result: float.
    First value: on bar 3 x (length - 1) + 1 (52).
    Compared with TA-Lib: TA-Lib's TRIX is the percent change of a triple EMA of the close, not of
    its logarithm; the values differ.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_trix_a577af:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15176_src: builtins.float = ..., _15177_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: recorded but not used: the value comes from the bars' closes.
            length: the length of each of the three averages; 18 when omitted or None.

        Result: float.
        """
    def collect(self, _15176_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15177_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: recorded but not used: the value comes from the bars' closes.
            length: the length of each of the three averages; 18 when omitted or None.

        Each value: float.
        First value: on bar 3 x (length - 1) + 1 (52).
        """

@typing.final
class Incr_fn_true_strength_index_100b5f:
    """True strength index: 100 x the double-smoothed change of the source over the double-smoothed
    absolute change, each smoothed by an EMA of long_length and then one of short_length.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        long_length: the length of the first smoothing; 25 when omitted or None.
        short_length: the length of the second smoothing; 13 when omitted or None.

    Result: float, -100 to 100. A NaN source gives NaN on its bar; on the next the averages start
    again from the means of their windows, so the value stays within -100 to 100.
    First value: on bar long_length + short_length - 1 (37).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_true_strength_index_100b5f:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15179_src: builtins.float = ..., _15180_long_length: typing.Optional[builtins.int] = None, _15181_short_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            long_length: the length of the first smoothing; 25 when omitted or None.
            short_length: the length of the second smoothing; 13 when omitted or None.

        Result: float, -100 to 100. A NaN source gives NaN on its bar; on the next the averages
        start again from the means of their windows, so the value stays within -100 to 100.
        """
    def collect(self, _15179_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15180_long_length: typing.Optional[builtins.int] = None, _15181_short_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            long_length: the length of the first smoothing; 25 when omitted or None.
            short_length: the length of the second smoothing; 13 when omitted or None.

        Each value: float, -100 to 100. A NaN source gives NaN on its bar; on the next the averages
        start again from the means of their windows, so the value stays within -100 to 100.
        First value: on bar long_length + short_length - 1 (37).
        """

@typing.final
class Incr_fn_dema_666759:
    """Double exponential moving average: 2 x EMA(src) - EMA(EMA(src)), both averages of the same
    length.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the length of both averages; 9 when omitted or None.

    Result: float.
    First value: on bar 2 x length - 2 (16).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_dema_666759:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15187_src: builtins.float = ..., _15188_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of both averages; 9 when omitted or None.

        Result: float.
        """
    def collect(self, _15187_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15188_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of both averages; 9 when omitted or None.

        Each value: float.
        First value: on bar 2 x length - 2 (16).
        """

@typing.final
class Incr_fn_fwma_332bce:
    """Fibonacci-weighted moving average: the average of the last `length` values weighted by
    Fibonacci numbers, the newest weighing F(length) and the oldest F(1).

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the number of values averaged; 14 when omitted or None.

    Result: float.
    First value: on bar 0: missing history and NaN values count as 0, so the first length - 1 values
    lean towards 0.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_fwma_332bce:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15197_src: builtins.float = ..., _15198_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Result: float.
        """
    def collect(self, _15197_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15198_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the number of values averaged; 14 when omitted or None.

        Each value: float.
        First value: on bar 0: missing history and NaN values count as 0, so the first length - 1
        values lean towards 0.
        """

@typing.final
class Incr_fn_money_flow_index_0ad6c4:
    """Money flow index: 100 x positive flow / (positive + negative flow) over `length` steps, a
    flow being source x the bar's volume, positive when the source rose.

    Arguments (in collect, src is a list indexed by bar number):
        src: the price the flows weigh, usually the typical price (high + low + close) / 3; NaN when
            omitted.
        length: the window; 14 when omitted or None.

    Result: float, 0 to 100: 100 when the window holds no falling flow, 0 when it holds no rising
    one, NaN when it holds neither. A NaN source adds no flow on its bar and, like the first step,
    puts the next bar's flow on both sides.
    First value: on bar length - 1 (13): the first step, without a previous value, counts its flow
    on both sides.
    Compared with TA-Lib: TA-Lib's MFI of the typical price comes one bar later and agrees once the
    first step has left the window.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_money_flow_index_0ad6c4:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15204_src: builtins.float = ..., _15205_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the price the flows weigh, usually the typical price (high + low + close) / 3; NaN
                when omitted.
            length: the window; 14 when omitted or None.

        Result: float, 0 to 100: 100 when the window holds no falling flow, 0 when it holds no
        rising one, NaN when it holds neither. A NaN source adds no flow on its bar and, like the
        first step, puts the next bar's flow on both sides.
        """
    def collect(self, _15204_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15205_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the price the flows weigh, usually the typical price (high + low + close) / 3; NaN
                when omitted.
            length: the window; 14 when omitted or None.

        Each value: float, 0 to 100: 100 when the window holds no falling flow, 0 when it holds no
        rising one, NaN when it holds neither. A NaN source adds no flow on its bar and, like the
        first step, puts the next bar's flow on both sides.
        First value: on bar length - 1 (13): the first step, without a previous value, counts its
        flow on both sides.
        """

@typing.final
class Incr_fn_ease_of_movement_a2767b:
    """Ease of movement: the simple average over `length` bars of divisor x change of hl2 x (high -
    low) / volume.

    Arguments:
        length: the window; 14 when omitted or None.
        divisor: the scale, an int; 10000 when omitted or None.

    Result: float; a bar without volume gives an infinite or NaN movement (a NaN one counts as 0 in
    the average); exactly 0 while hl2 does not change over the window.
    First value: on bar length (14).
    Compared with TA-Lib: talipp's EMV agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_ease_of_movement_a2767b:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15207_length: typing.Optional[builtins.int] = None, _15208_divisor: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the window; 14 when omitted or None.
            divisor: the scale, an int; 10000 when omitted or None.

        Result: float; a bar without volume gives an infinite or NaN movement (a NaN one counts as 0
        in the average); exactly 0 while hl2 does not change over the window.
        """
    def collect(self, _15207_length: typing.Optional[builtins.int] = None, _15208_divisor: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the window; 14 when omitted or None.
            divisor: the scale, an int; 10000 when omitted or None.

        Each value: float; a bar without volume gives an infinite or NaN movement (a NaN one counts
        as 0 in the average); exactly 0 while hl2 does not change over the window.
        First value: on bar length (14).
        """

@typing.final
class Incr_fn_elder_force_index_0c527a:
    """Elder force index: the exponential average (weight 2 / (length + 1)) of (close - previous
    close) x volume.

    Arguments:
        length: the length of the average; 13 when omitted or None.

    Result: float.
    First value: on bar length (13).
    Compared with TA-Lib: talipp's force index agrees.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_elder_force_index_0c527a:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15210_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            length: the length of the average; 13 when omitted or None.

        Result: float.
        """
    def collect(self, _15210_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left).

        Arguments:
            length: the length of the average; 13 when omitted or None.

        Each value: float.
        First value: on bar length (13).
        """

@typing.final
class Incr_fn_tema_3d0e79:
    """Triple exponential moving average: 3 x EMA(src) - 3 x EMA(EMA(src)) + EMA(EMA(EMA(src))), all
    averages of the same length.

    Arguments (in collect, src is a list indexed by bar number):
        src: the value of the bar, such as its close; NaN when omitted.
        length: the length of the averages; 9 when omitted or None.

    Result: float.
    First value: on bar 3 x length - 3 (24).
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_tema_3d0e79:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self, _15212_src: builtins.float = ..., _15213_length: typing.Optional[builtins.int] = None) -> builtins.float:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the averages; 9 when omitted or None.

        Result: float.
        """
    def collect(self, _15212_src: typing.Union[typing.Sequence[builtins.float], _FloatArray] = ..., _15213_length: typing.Optional[builtins.int] = None) -> builtins.list[builtins.float]:
        """Steps the context through every bar left, one step a bar, and returns a list of their
        values, one per bar stepped ([] when no bar is left). src is read by bar number: a list,
        a tuple, a NumPy array or a pandas Series whose element i is bar i's value, whichever bar
        the context starts from, and NaN past its end. The other arguments are one value for all
        bars.

        Arguments:
            src: the value of the bar, such as its close; NaN when omitted.
            length: the length of the averages; 9 when omitted or None.

        Each value: float.
        First value: on bar 3 x length - 3 (24).
        """

@typing.final
class Incr_fn_main_3f2f38:
    """Compiled script entry: keeps the built-in price series in step with the context and raises no
    alerts: next() returns None, collect() steps the remaining bars and returns {"alerts": [],
    "locals": {}}.

    Result: None from next; from collect a dict with the keys "alerts" (a list of alert
    dictionaries) and "locals" (a dict).
    First value: not applicable.
    """
    def __new__(cls, ctx: Ctx) -> Incr_fn_main_3f2f38:
        """A new object bound to `ctx`: each step reads the bar the context stands on, and collect
        moves the context. Building it reads no bar.
        """
    def next(self) -> None:
        """One step on the bar the context stands on, and its value. It does not move the context:
        step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one
        bar step the indicator twice.

        Result: None from next; from collect a dict with the keys "alerts" (a list of alert
        dictionaries) and "locals" (a dict).
        """
    def collect(self) -> typing.Any:
        """Steps the context through every bar left, one step a bar, and returns the result below.

        Result: None from next; from collect a dict with the keys "alerts" (a list of alert
        dictionaries) and "locals" (a dict).
        """
