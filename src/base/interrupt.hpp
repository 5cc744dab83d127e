// Interrupting long loops. A collect over millions of bars, a backtest run, a
// resample or a sort would otherwise keep Ctrl-C waiting until it returns. Such
// loops count their steps and, every `interrupt_poll_interval` steps, ask the
// check that the binding layer installs (plain code knows no Python): it runs
// the interpreter's signal handlers and throws when one of them raised
// (KeyboardInterrupt). Without an installed check (the C++ tests) polling does
// nothing.
#pragma once

#include <cstdint>

namespace kovalt {

// A few thousand steps take well under a millisecond, and a countdown per step
// costs next to nothing.
inline constexpr std::uint32_t interrupt_poll_interval = 4096;

using InterruptCheck = void (*)();
inline InterruptCheck installed_interrupt_check = nullptr;

// The handlers the check runs are Python code called from inside a loop that
// may hold a bar series' lock; the series lock refuses them rather than wait
// (see SeriesLock).
inline void check_interrupt() {
    if (installed_interrupt_check != nullptr) installed_interrupt_check();
}

// The step counter of a loop that cannot run in runs (the comparisons of a
// sort).
class InterruptPoll {
public:
    // Counts one step, or one step that does `work` times the usual work (a
    // backtest bar values every open trade), so that a few heavy steps are
    // checked as often as many light ones.
    void step(std::uint64_t work = 1) {
        if (work < countdown_) {
            countdown_ -= static_cast<std::uint32_t>(work);
            return;
        }
        countdown_ = interrupt_poll_interval;
        check_interrupt();
    }

private:
    std::uint32_t countdown_ = interrupt_poll_interval;
};

} // namespace kovalt
