// Every class of `_lib`, in registration order: a class is one entry here plus
// its definition (state and step) in its family file.
#pragma once

#include "indicators/bands.hpp"
#include "indicators/bar_price_indicators.hpp"
#include "indicators/composite_oscillators.hpp"
#include "indicators/conditions.hpp"
#include "indicators/moving_averages.hpp"
#include "indicators/oscillators.hpp"
#include "indicators/script.hpp"
#include "indicators/window_indicators.hpp"

namespace kovalt {

template <class... Definitions>
struct IndicatorList {
    // Calls each.template operator()<Definition>() for the classes in order
    // while it returns true; false at the first false.
    template <class Each>
    static bool visit(Each&& each) {
        return (each.template operator()<Definitions>() && ...);
    }
};

using IndicatorClasses = IndicatorList<
    Accdist,
    Cum,
    Change,
    Barssince,
    Roc,
    Crossover,
    Crossunder,
    Cross,
    Highestbars,
    Lowestbars,
    Highest,
    Lowest,
    Swma,
    Sma,
    Ema,
    Rma,
    Wma,
    Lwma,
    Hma,
    Vwma,
    Dev,
    Tr,
    Atr,
    Rsi,
    Cci,
    Stdev,
    Aroon,
    Supertrend,
    AwesomeOscillator,
    BalanceOfPower,
    BollingerBandsPctB,
    BollingerBandsWidth,
    BollingerBands,
    ChaikinMoneyFlow,
    ChandeKrollStop,
    ChoppinessIndex,
    ConnorsRsi,
    CoppockCurve,
    DonchianChannel,
    Macd,
    PriceOscillator,
    RelativeVigorIndex,
    RelativeVolatilityIndex,
    StochasticRsi,
    UltimateOscillator,
    VolumeOscillator,
    VortexIndicator,
    WilliamsPctR,
    AdvanceDeclineRatio,
    DetrendedPriceOscillator,
    BullBearPower,
    AbsolutePriceOscillator,
    KnowSureThing,
    Momentum,
    Trix,
    TrueStrengthIndex,
    Dema,
    Fwma,
    MoneyFlowIndex,
    EaseOfMovement,
    ElderForceIndex,
    Tema,
    ScriptMain>;

} // namespace kovalt
