#include "backtest/backtest_py.hpp"

#include <algorithm>

#include "backtest/metrics.hpp"
#include "backtest/pine_export.hpp"
#include "backtest/report.hpp"
#include "backtest/signal_py.hpp"
#include "backtest/trade_py.hpp"
#include "base/interrupt.hpp"

namespace kovalt {

// The argument of signal_list: a sequence of Signal or None, converted whole
// before any bar is stepped.
struct SignalListArgument {
    SignalSchedule schedule;
};

// The argument of signal_dict: a dict from bar index to Signal.
struct SignalMapArgument {
    KeptVector<std::pair<std::uint64_t, Signal>> entries; // by bar index, one per index
};

} // namespace kovalt

namespace kovalt::py {

template <>
struct FromPython<SignalListArgument> {
    static bool convert(PyObject* object, SignalListArgument& out) {
        if (!check_list_argument(object)) return false;
        SignalSchedule& schedule = out.schedule;
        schedule = {};
        // Most elements are None; only the signals are kept, with their places.
        auto take = [&](std::uint64_t position, PyObject* item) {
            Signal signal;
            if (!FromPython<Signal>::convert(item, signal)) return false;
            emplace_back_checked(schedule.signals, position, std::move(signal));
            return true;
        };
        // Taking a Signal runs no Python code, so a list or tuple is walked in
        // place. Only the Ctrl-C checks run Python code (signal handlers), which
        // may change a list: its length is read again after every step that
        // checks (a growth of `places` included), and it is read on as it
        // stands (its length counts as it was at the end of the first pass).
        std::uint32_t countdown = interrupt_poll_interval;
        const auto check_now_and_then = [&] {
            if (--countdown != 0) return false;
            countdown = interrupt_poll_interval;
            check_interrupt();
            return true;
        };
        try {
            if (PyList_Check(object) || PyTuple_Check(object)) {
                const bool is_list = PyList_Check(object);
                const auto length = [&] { return is_list ? PyList_Size(object) : PyTuple_Size(object); };
                const auto item_at = [&](Py_ssize_t i) {
                    return is_list ? PyList_GetItem(object, i) : PyTuple_GetItem(object, i);
                };
                // The places of the signals first, so that the signals go into
                // room made once; then the signals at those places, as the
                // list holds them then.
                // Both passes go in runs with a Ctrl-C check after each full
                // one, so that an element costs no count of its own.
                constexpr std::size_t full_run = interrupt_poll_interval;
                Py_ssize_t count = length();
                KeptVector<std::uint64_t> places;
                for (Py_ssize_t first = 0; first < count;) {
                    Py_ssize_t end = first + std::min<Py_ssize_t>(count - first, full_run);
                    for (Py_ssize_t i = first; i < end; ++i) {
                        if (item_at(i) != Py_None && emplace_back_checked(places, static_cast<std::uint64_t>(i))) {
                            count = length();
                            end = std::min(end, count);
                        }
                    }
                    const bool full = static_cast<std::size_t>(end - first) == full_run;
                    first = end;
                    if (full) {
                        check_interrupt();
                        count = length();
                    }
                }
                schedule.length = static_cast<std::uint64_t>(count);
                // Room for every place: taking a signal below never grows it,
                // so only the checks between runs run the handlers.
                schedule.signals.reserve(places.size());
                advise_huge_pages(schedule.signals.data(), places.size() * sizeof(schedule.signals[0]));
                for (std::size_t first = 0; first < places.size();) {
                    const std::size_t end = first + std::min(places.size() - first, full_run);
                    for (std::size_t k = first; k < end; ++k) {
                        const std::uint64_t place = places[k];
                        if (static_cast<Py_ssize_t>(place) >= count) return true;
                        PyObject* item = item_at(static_cast<Py_ssize_t>(place));
                        if (item != Py_None && !take(place, item)) return false;
                    }
                    if (end - first == full_run) {
                        check_interrupt();
                        count = length();
                    }
                    first = end;
                }
                return true;
            }
            Ref iterator = Ref::steal(PyObject_GetIter(object));
            if (!iterator) return false;
            while (PyObject* raw_item = PyIter_Next(iterator.get())) {
                Ref item = Ref::steal(raw_item);
                const std::uint64_t position = schedule.length++;
                if (item.get() != Py_None && !take(position, item.get())) return false;
                check_now_and_then();
            }
            return !PyErr_Occurred();
        } catch (const PythonErrorSet&) {
            return false;
        }
    }
    static SignalListArgument absent(const Default&) { return {}; }
    static PythonType python_type() { return FromPython<std::vector<std::optional<Signal>>>::python_type(); }
};

// Moves items[order[i].second] to place i for every i, in place, following
// the permutation's cycles, with Ctrl-C checks; `order` is used up.
template <class T>
void move_into_order(KeptVector<T>& items, KeptVector<std::pair<std::uint64_t, std::size_t>>& order) {
    constexpr std::size_t placed = SIZE_MAX;
    InterruptPoll interrupt_poll;
    for (std::size_t start = 0; start < items.size(); ++start) {
        interrupt_poll.step();
        if (order[start].second == placed) continue;
        T carried = std::move(items[start]);
        std::size_t at = start;
        for (;;) {
            interrupt_poll.step();
            const std::size_t from = std::exchange(order[at].second, placed);
            if (from == start) {
                items[at] = std::move(carried);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

template <>
struct FromPython<SignalMapArgument> {
    static bool convert(PyObject* object, SignalMapArgument& out) {
        if (!PyDict_Check(object)) {
            set_conversion_error(object, dict_target);
            return false;
        }
        // The dict is read in place, in its order. A key's __index__ and the
        // Ctrl-C checks run Python code, which may change the dict: the pair
        // being read is held meanwhile, and a dict whose size changed, or
        // that gives more pairs than it holds (a key taken out and another
        // put in), is refused with the error the interpreter's own iteration
        // gives.
        const Py_ssize_t size = PyDict_Size(object);
        out.entries.clear();
        out.entries.reserve(static_cast<std::size_t>(size));
        advise_huge_pages(out.entries.data(), out.entries.capacity() * sizeof(out.entries[0]));
        Py_ssize_t position = 0;
        PyObject* raw_key = nullptr;
        PyObject* raw_value = nullptr;
        std::uint32_t countdown = interrupt_poll_interval;
        while (PyDict_Next(object, &position, &raw_key, &raw_value)) {
            if (out.entries.size() == static_cast<std::size_t>(size)) {
                PyErr_SetString(PyExc_RuntimeError, "dictionary keys changed during iteration");
                return false;
            }
            const Ref key_object = Ref::borrow(raw_key);
            const Ref value_object = Ref::borrow(raw_value);
            std::uint64_t key = 0;
            Signal signal;
            if (!FromPython<std::uint64_t>::convert(key_object.get(), key)) return false;
            if (!FromPython<Signal>::convert(value_object.get(), signal)) return false;
            out.entries.emplace_back(key, std::move(signal));
            if (--countdown == 0) {
                countdown = interrupt_poll_interval;
                if (PyErr_CheckSignals() != 0) return false;
            }
            if (PyDict_Size(object) != size) {
                PyErr_SetString(PyExc_RuntimeError, "dictionary changed size during iteration");
                return false;
            }
        }
        // Sorted by index, each index once: the later of two keys that convert
        // to the same index wins, as in a map. The sort goes over (index,
        // place) pairs, which order two equal indices by place, and the
        // entries then move to their sorted places in place: millions of
        // signals take a gigabyte, which a second vector would double.
        KeptVector<std::pair<std::uint64_t, std::size_t>> order;
        order.reserve(out.entries.size());
        for_each_run(out.entries.size(), [&](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t i = first; i < end; ++i) order.emplace_back(out.entries[i].first, i);
        });
        // Keys in order already (a dict made bar by bar) need no sort.
        if (!std::is_sorted(order.begin(), order.end())) {
            InterruptPoll interrupt_poll;
            std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
                interrupt_poll.step();
                return a < b;
            });
            move_into_order(out.entries, order);
        }
        std::size_t kept = 0;
        for_each_run(out.entries.size(), [&](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t i = first; i < end; ++i) {
                if (kept > 0 && out.entries[kept - 1].first == out.entries[i].first) {
                    out.entries[kept - 1] = std::move(out.entries[i]);
                } else {
                    if (kept != i) out.entries[kept] = std::move(out.entries[i]);
                    ++kept;
                }
            }
        });
        out.entries.erase(out.entries.begin() + static_cast<std::ptrdiff_t>(kept), out.entries.end());
        return true;
    }
    static SignalMapArgument absent(const Default&) { return {}; }
    static PythonType python_type() {
        return mapping_type(FromPython<std::uint64_t>::python_type(), FromPython<Signal>::python_type());
    }
};

} // namespace kovalt::py

namespace kovalt {
namespace {

// What a new user meets first, each with what to do about it.
constexpr std::string_view unsuitable_sym_note =
    "give Ctx a Sym that says how the instrument trades; for a stock: sym = Sym(); sym.kind = SymKind.Stock(); "
    "sym.min_tick = 0.01; sym.min_qty = 1.0 (fills round to min_tick, order sizes to whole min_qty). "
    "Sym.BTC_USD() and its siblings are crypto pairs: BTC_USD rounds prices to whole dollars";
constexpr std::string_view min_qty_note = "min_qty is the smallest order quantity and the quantity step: "
                                          "1.0 for whole shares, 1e-06 for BTC";
constexpr std::string_view unknown_timeframe_note =
    "the Sharpe and Sortino ratios are annualised by the bars' period, and these bars have no length of time "
    "(timeframe Unknown, Ticks or Ranges): set it with bars.timeframe = Timeframe.Days(1) (or Hours(1), "
    "Minutes(5), ...), pass timeframe=Timeframe.Days(1) to Ohlcv.from_pandas, or give the factor itself: "
    "Backtest(ctx, annualization_factor=252.0)";

PyBacktest make_backtest(PyCtx ctx, double initial_capital, bool process_orders_on_close, bool debug,
                         std::optional<double> risk_free_rate, std::optional<double> annualization_factor) {
    const BacktestSettings settings{initial_capital, process_orders_on_close, debug, risk_free_rate,
                                    annualization_factor};
    static const std::string timeframe_note = std::string(unknown_timeframe_note) + ". " +
                                              std::string(timeframe_forms_note);
    static const std::string zero_length_note =
        "the Sharpe and Sortino ratios are annualised by the bars' period, and " +
        zero_length_timeframe_note() +
        ", or give the factor itself: Backtest(ctx, annualization_factor=252.0)";
    // The message of a period of count 0 names the period, so the note is
    // keyed by the message these bars would give.
    const std::string zero_length_message =
        zero_length_timeframe_message(ctx.ctx.read([](const Ctx& context) { return context.ohlcv->timeframe(); }));
    BacktestHandle handle(with_notes({{unsuitable_sym_message, unsuitable_sym_note},
                                      {min_qty_not_positive_message, min_qty_note},
                                      {unknown_timeframe_message, timeframe_note},
                                      {zero_length_message, zero_length_note}},
                                     [&] { return Backtest(ctx.ctx, settings); }));
    return PyBacktest{std::move(handle), std::move(ctx)};
}

// ---- Reading, under shared access to the engine state

template <class Read>
auto read(const PyBacktest& self, Read&& read_backtest) {
    return self.backtest.read(std::forward<Read>(read_backtest));
}

template <auto Field>
auto field_of(const PyBacktest& self) {
    return read(self, [](const Backtest& backtest) { return backtest.*Field; });
}

template <auto Method>
auto result_of(const PyBacktest& self) {
    return read(self, [](const Backtest& backtest) { return (backtest.*Method)(); });
}

PyCtx ctx_of(const PyBacktest& self) { return self.ctx; }

double net_profit_pct_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) { return net_profit_pct(b.net_profit, b.initial_capital); });
}
double gross_profit_pct_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) { return gross_profit_pct(b.gross_profit, b.initial_capital); });
}
double gross_loss_pct_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) { return gross_loss_pct(b.gross_loss, b.initial_capital); });
}

// Methods, as opposed to properties, each bound to a function of its own.
double sharpe_ratio_of(const PyBacktest& self) { return result_of<&Backtest::sharpe_ratio>(self); }
double sortino_ratio_of(const PyBacktest& self) { return result_of<&Backtest::sortino_ratio>(self); }
double expectancy_of(const PyBacktest& self) { return result_of<&Backtest::expectancy>(self); }

std::string to_pine(const PyBacktest& self) {
    return read(self, [](const Backtest& backtest) { return to_pine_text(backtest, current_utc_time()); });
}

// Prints to the process's standard output, not to Python's sys.stdout.
void display(const PyBacktest& self) {
    read(self, [](const Backtest& backtest) {
        const Sym instrument = backtest.ctx.read([](const Ctx& ctx) { return ctx.sym; });
        display_report(backtest, instrument, std::nullopt);
    });
}

std::vector<Trade> open_trades_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) { return b.open_trades.list(); });
}
KeptVector<Trade> closed_trades_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) { return KeptVector<Trade>(b.closed_trades.begin(), b.closed_trades.end()); });
}
KeptVector<Trade> trades_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) { return b.trade_list(); });
}
std::vector<std::string> open_trades_ids_of(const PyBacktest& self) {
    return read(self, [](const Backtest& b) {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < b.open_trades.size(); ++i) {
            if (const std::optional<std::string>& id = b.open_trades.entry(i).id) ids.push_back(*id);
        }
        return ids;
    });
}

std::uint64_t length(const PyBacktest& self) {
    return self.ctx.ctx.read([](const Ctx& ctx) { return ctx.len(); });
}

// ---- Driving, under exclusive access to the engine state

void on_bar_open(PyBacktest& self) { self.backtest.on_bar_open(); }
void on_bar_close(PyBacktest& self) { self.backtest.on_bar_close(); }

std::optional<std::uint64_t> next_item(PyBacktest& self) {
    return self.backtest.write([](Backtest& backtest) { return backtest.step_bar(); });
}

void signal(PyBacktest& self, const Signal& signal) {
    self.backtest.write([&](Backtest& backtest) {
        backtest.check_signal(signal);
        backtest.check_position(signal);
        backtest.apply_signal(signal);
    });
}

void signal_list(PyBacktest& self, const SignalListArgument& signals) {
    self.backtest.write([&](Backtest& backtest) { backtest.run_signals(signals.schedule); });
}

// The keys name bars counted from the first step the run makes, so they name
// bar indices only on a context that has not been stepped yet.
void signal_dict(PyBacktest& self, SignalMapArgument& signals) {
    // Every signal given is checked, also those past the last bar.
    for_each_run(signals.entries.size(), [&](std::uint64_t first, std::uint64_t end) {
        self.backtest.read([&](const Backtest& backtest) {
            for (std::uint64_t i = first; i < end; ++i) backtest.check_signal(signals.entries[i].second);
        });
    });
    self.backtest.write([&](Backtest& backtest) {
        SignalSchedule schedule;
        schedule.length = backtest.ctx.read([](const Ctx& ctx) { return ctx.len(); });
        // Sorted by key: the signals past the last bar are the last ones.
        const auto past_last_bar = std::lower_bound(
            signals.entries.begin(), signals.entries.end(), schedule.length,
            [](const auto& entry, std::uint64_t length) { return entry.first < length; });
        signals.entries.erase(past_last_bar, signals.entries.end());
        schedule.signals = std::move(signals.entries);
        backtest.run_signals(schedule);
    });
}

void skip(PyBacktest& self, const CtxSkip& target) {
    self.backtest.write([&](Backtest& backtest) { backtest.skip(target); });
}

} // namespace

void py::ClassInfo<PyBacktest>::describe(ClassBuilder<PyBacktest>& builder) {
    builder
        .constructor<&make_backtest>({py::required("ctx"), py::defaulted("initial_capital", 1000.0, "1000.0"),
                                      py::defaulted("process_orders_on_close", false), py::defaulted("debug", false),
                                      py::optional("risk_free_rate"), py::optional("annualization_factor")})
        .getter<&field_of<&Backtest::initial_capital>>("initial_capital")
        .getter<&field_of<&Backtest::process_orders_on_close>>("process_orders_on_close")
        .getter<&ctx_of>("ctx")
        .getter<&result_of<&Backtest::equity>>("equity")
        .getter<&field_of<&Backtest::equity_list>>("equity_list")
        .getter<&result_of<&Backtest::net_equity>>("net_equity", "`initial_capital + net_profit`")
        .getter<&field_of<&Backtest::net_equity_list>>("net_equity_list")
        .getter<&result_of<&Backtest::pnl_list>>("pnl_list")
        .getter<&field_of<&Backtest::open_profit>>("open_profit")
        .getter<&field_of<&Backtest::net_profit>>("net_profit")
        .getter<&net_profit_pct_of>("net_profit_pct")
        .getter<&field_of<&Backtest::gross_profit>>("gross_profit")
        .getter<&gross_profit_pct_of>("gross_profit_pct")
        .getter<&field_of<&Backtest::gross_loss>>("gross_loss")
        .getter<&gross_loss_pct_of>("gross_loss_pct")
        .getter<&result_of<&Backtest::win_rate>>("win_rate")
        .getter<&result_of<&Backtest::profit_factor>>("profit_factor")
        .getter<&result_of<&Backtest::avg_trade>>("avg_trade")
        .getter<&result_of<&Backtest::avg_winning_trade>>("avg_winning_trade")
        .getter<&result_of<&Backtest::avg_losing_trade>>("avg_losing_trade")
        .getter<&result_of<&Backtest::avg_win_loss_ratio>>("avg_win_loss_ratio")
        .getter<&result_of<&Backtest::returns_list>>("returns_list")
        .method<&sharpe_ratio_of>("sharpe_ratio")
        .method<&sortino_ratio_of>("sortino_ratio")
        .method<&expectancy_of>("expectancy")
        .getter<&field_of<&Backtest::position_size>>("position_size")
        .getter<&open_trades_of>("open_trades")
        .getter<&closed_trades_of>("closed_trades")
        .getter<&trades_of>("trades")
        .getter<&open_trades_ids_of>("open_trades_ids")
        .method<&on_bar_open>("on_bar_open")
        .method<&on_bar_close>("on_bar_close")
        .method<&signal>("signal", {py::required("signal")})
        .method<&signal_list>("signal_list", {py::required("signals")})
        .method<&signal_dict>("signal_dict", {py::required("signals")})
        .method<&skip>("skip", {py::required("skip")})
        .length<&length>()
        .next<&next_item>()
        .iter_self<false>()
        .method<&to_pine>("to_pine")
        .method<&display>("display");
}

} // namespace kovalt
