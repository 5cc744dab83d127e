/*
 * Gives each TradeError kind its debug text, with InvalidTradeSize carrying its size.
 */
#include "backtest/trade.hpp"

#include "base/text.hpp"

namespace kovalt {

std::string TradeError::debug_text() const {
    switch (kind) {
    case Kind::NotEntered: return "NotEntered";
    case Kind::NotActive: return "NotActive";
    case Kind::Closed: return "Closed";
    case Kind::AlreadyEntered: return "AlreadyEntered";
    case Kind::AlreadyClosed: return "AlreadyClosed";
    case Kind::InvalidTradeSize: return "InvalidTradeSize(" + float_debug(size) + ")";
    }
    // Reached only by a kind outside the enumerators, which reads as NotActive.
    return "NotActive";
}

} // namespace kovalt
