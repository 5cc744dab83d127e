// The read-only Python classes Trade and TradeEvent and the small value class
// TradeDirection. Objects are made by the backtester's getters from copies of
// its trades; nothing can be changed through them.
#pragma once

#include "backtest/trade.hpp"
#include "py/class.hpp"

template <>
struct kovalt::py::ClassInfo<kovalt::Trade> {
    static constexpr std::string_view name = "Trade";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<Trade>& builder);
};

template <>
struct kovalt::py::ClassInfo<kovalt::TradeEvent> {
    static constexpr std::string_view name = "TradeEvent";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<TradeEvent>& builder);
};

template <>
struct kovalt::py::ClassInfo<kovalt::TradeDirection> {
    static constexpr std::string_view name = "TradeDirection";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<TradeDirection>& builder);
};
