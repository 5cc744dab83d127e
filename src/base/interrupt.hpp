// Interrupting long loops. A collect over millions of bars, a backtest run, a
// resample or a sort would otherwise keep Ctrl-C waiting until it returns. Such
// loops count their steps and, every `interrupt_poll_interval` steps, ask the
// check that the binding layer installs (plain code knows no Python): it runs
// the interpreter's signal handlers and throws when one of them raised
// (KeyboardInterrupt). Without an installed check (the C++ tests) polling does
// nothing.
#pragma once

#include "base/huge_pages.hpp"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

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

// Runs `run(first, end)` over the steps [0, count) in runs of
// interrupt_poll_interval steps, checking for Ctrl-C between two runs: for
// loops whose steps are too light to count one by one (copies, scans). A run
// that returns false ends the loop there (a scan that found what it sought).
template <class Run>
void for_each_run(std::uint64_t count, Run&& run) {
    for (std::uint64_t first = 0; first < count; first += interrupt_poll_interval) {
        if (first > 0) check_interrupt();
        const std::uint64_t end = count - first > interrupt_poll_interval ? first + interrupt_poll_interval : count;
        if constexpr (std::is_void_v<decltype(run(first, end))>) {
            run(first, end);
        } else if (!run(first, end)) {
            return;
        }
    }
}

// Moves a full vector's elements to room twice as large in runs, with Ctrl-C
// checks between them; a check that throws leaves `items` as it was. Out of
// line, so that the loops that append keep their own code small.
template <class T, class Allocator>
[[gnu::noinline, gnu::cold]] void grow_checked(std::vector<T, Allocator>& items) {
    std::vector<T, Allocator> larger(items.get_allocator());
    larger.reserve(2 * items.size());
    advise_huge_pages(larger.data(), larger.capacity() * sizeof(T));
    for_each_run(items.size(), [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) larger.push_back(items[i]);
    });
    items.swap(larger);
}

// Appends to a vector that may grow long. Where the vector's own growth would
// move every element to new room at once, this moves them in runs, with
// Ctrl-C checks between them (grow_checked). True when it checked: the signal
// handlers may have run, and a caller that walks something they can change
// (a Python list) reads its length again.
template <class T, class Allocator, class... Args>
bool emplace_back_checked(std::vector<T, Allocator>& items, Args&&... args) {
    if (items.size() == items.capacity() && items.size() > interrupt_poll_interval) [[unlikely]] {
        grow_checked(items);
        items.emplace_back(std::forward<Args>(args)...);
        return true;
    }
    items.emplace_back(std::forward<Args>(args)...);
    return false;
}

// The step counter of a loop that cannot run in runs (the comparisons of a
// sort).
class InterruptPoll {
public:
    // Counts one step, or one step that does `work` times the usual work (a
    // backtest bar values every open trade), so that a few heavy steps are
    // checked as often as many light ones. True when it checked: the signal
    // handlers may have run, and a caller that keeps to what they can change
    // (a context's position) looks at it again.
    bool step(std::uint64_t work = 1) {
        if (work < countdown_) [[likely]] {
            countdown_ -= static_cast<std::uint32_t>(work);
            return false;
        }
        check_now();
        return true;
    }

private:
    // Out of line, so that the loop around a step (a sort's comparisons) keeps
    // its registers.
    [[gnu::noinline, gnu::cold]] void check_now() {
        countdown_ = interrupt_poll_interval;
        check_interrupt();
    }

    std::uint32_t countdown_ = interrupt_poll_interval;
};

} // namespace kovalt
