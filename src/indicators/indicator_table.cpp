// Every class of `_lib`, in registration order: a class is one row here plus
// its definition (state and step) in its family file.
#include "indicators/indicator_table.hpp"

#include "indicators/bands.hpp"
#include "indicators/bar_price_indicators.hpp"
#include "indicators/composite_oscillators.hpp"
#include "indicators/conditions.hpp"
#include "indicators/moving_averages.hpp"
#include "indicators/oscillators.hpp"
#include "indicators/script.hpp"
#include "indicators/window_indicators.hpp"

namespace kovalt {

namespace {

using Registration = bool (*)(PyObject* module);

constexpr Registration registration_order[] = {
    &add_indicator<Accdist>,
    &add_indicator<Cum>,
    &add_indicator<Change>,
    &add_indicator<Barssince>,
    &add_indicator<Roc>,
    &add_indicator<Crossover>,
    &add_indicator<Crossunder>,
    &add_indicator<Cross>,
    &add_indicator<Highestbars>,
    &add_indicator<Lowestbars>,
    &add_indicator<Highest>,
    &add_indicator<Lowest>,
    &add_indicator<Swma>,
    &add_indicator<Sma>,
    &add_indicator<Ema>,
    &add_indicator<Rma>,
    &add_indicator<Wma>,
    &add_indicator<Lwma>,
    &add_indicator<Hma>,
    &add_indicator<Vwma>,
    &add_indicator<Dev>,
    &add_indicator<Tr>,
    &add_indicator<Atr>,
    &add_indicator<Rsi>,
    &add_indicator<Cci>,
    &add_indicator<Stdev>,
    &add_indicator<Aroon>,
    &add_indicator<Supertrend>,
    &add_indicator<AwesomeOscillator>,
    &add_indicator<BalanceOfPower>,
    &add_indicator<BollingerBandsPctB>,
    &add_indicator<BollingerBandsWidth>,
    &add_indicator<BollingerBands>,
    &add_indicator<ChaikinMoneyFlow>,
    &add_indicator<ChandeKrollStop>,
    &add_indicator<ChoppinessIndex>,
    &add_indicator<ConnorsRsi>,
    &add_indicator<CoppockCurve>,
    &add_indicator<DonchianChannel>,
    &add_indicator<Macd>,
    &add_indicator<PriceOscillator>,
    &add_indicator<RelativeVigorIndex>,
    &add_indicator<RelativeVolatilityIndex>,
    &add_indicator<StochasticRsi>,
    &add_indicator<UltimateOscillator>,
    &add_indicator<VolumeOscillator>,
    &add_indicator<VortexIndicator>,
    &add_indicator<WilliamsPctR>,
    &add_indicator<AdvanceDeclineRatio>,
    &add_indicator<DetrendedPriceOscillator>,
    &add_indicator<BullBearPower>,
    &add_indicator<AbsolutePriceOscillator>,
    &add_indicator<KnowSureThing>,
    &add_indicator<Momentum>,
    &add_indicator<Trix>,
    &add_indicator<TrueStrengthIndex>,
    &add_indicator<Dema>,
    &add_indicator<Fwma>,
    &add_indicator<MoneyFlowIndex>,
    &add_indicator<EaseOfMovement>,
    &add_indicator<ElderForceIndex>,
    &add_indicator<Tema>,
    &add_indicator<ScriptMain>,
};

} // namespace

bool register_indicator_classes(PyObject* module) {
    for (Registration add : registration_order) {
        if (!add(module)) return false;
    }
    return true;
}

} // namespace kovalt
