// The rounding of the order engine: the inline round of halves away from zero
// must agree with std::round bit for bit, and the contract and tick rounding
// follow their documented halves.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "check.hpp"
#include "backtest/orderbook.hpp"

namespace {

using namespace kovalt;

bool same_bits(double a, double b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y || (std::isnan(a) && std::isnan(b));
}

} // namespace

TEST(round_half_away_from_zero_matches_std_round) {
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, 0.5, -0.5, 0.49999999999999994, -0.49999999999999994, 1.5, -1.5, 2.5, -2.5,
                            0.3, -0.3, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9.1e18, -9.3e18,
                            1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 5e-324, -5e-324};
    for (double value : edges) CHECK(same_bits(round_half_away_from_zero(value), std::round(value)));
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    for (int i = 0; i < 200000; ++i) {
        const double value = wide(random) / 8.0;
        if (!same_bits(round_half_away_from_zero(value), std::round(value))) {
            CHECK(same_bits(round_half_away_from_zero(value), std::round(value)));
            break;
        }
    }
}

TEST(contract_and_tick_rounding) {
    // qty_scale 1000: half a step rounds up below two steps, -0.5 steps to -0.0.
    CHECK(same_bits(round_contracts(0.0015, 0.001, 1000.0), 0.002));
    CHECK(same_bits(round_contracts(-0.0015, 0.001, 1000.0), -0.001));
    CHECK(same_bits(round_contracts(-0.0005, 0.001, 1000.0), -0.0));
    CHECK(same_bits(round_contracts(2.5, 1.0, 1.0), 3.0));
    CHECK(same_bits(round_contracts(-2.5, 1.0, 1.0), -3.0));
    CHECK(same_bits(round_contracts(1.7, std::nan(""), 0.0), 1.7));
    CHECK(same_bits(round_to_min_tick(std::nan(""), 0.25), 0.0));
    CHECK(same_bits(round_to_min_tick(12.1, 0.25), 12.0));
    // Half a tick rounds away from zero, not to the even multiple (48.5 ticks to 49).
    CHECK(same_bits(round_to_min_tick(12.125, 0.25), 12.25));
    CHECK(same_bits(round_to_min_tick(-12.125, 0.25), -12.25));
    CHECK(same_bits(round_to_min_tick(12.1, std::nan("")), 12.1));
    CHECK(validate_contracts(0.1, 0.1) && !validate_contracts(0.09, 0.1) && !validate_contracts(std::nan(""), 0.1));
    // A lot above 2 units has a quantity scale of 0: whole lots instead.
    const QuantityStep lots{100.0, 0.0};
    CHECK(same_bits(lots.round(250.0), 300.0));
    CHECK(same_bits(lots.round(-40.0), -0.0));
    CHECK(same_bits(lots.round(149.0), 100.0));
    const QuantityStep tenths{0.1, 10.0};
    CHECK(same_bits(tenths.round(0.2 - 0.3), -0.1));
}
