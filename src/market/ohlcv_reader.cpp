#include "market/ohlcv_reader.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "base/error.hpp"
#include "base/huge_pages.hpp"
#include "base/interrupt.hpp"
#include "market/ohlcv.hpp"
#include "py/thread.hpp"

namespace kovalt {

namespace {

// The series' reader-writer lock with its poisoned flag, in one atomic word.
//
// Every call of the library runs under the interpreter lock, so this lock is
// in practice never contended, while `len` and `bar` take it on every bar of
// every backtest. Taking it for reading is therefore one atomic add, and
// releasing it one atomic subtract (std::shared_mutex costs several times
// that); a caller that does meet a writer yields until it is gone, without any
// notification on the uncontended path. A writer first claims the writer bit,
// which turns new readers away, then waits for the readers already in to leave.
//
// Like any reader-writer lock, it must not be taken in a conflicting way by a
// thread that already holds it; the only code that runs while an operation
// holds it is Python code a call runs (a signal handler run by the Ctrl-C
// check), whose conflicting requests are refused.
bool inside_library_call() noexcept { return py::detail::thread_state().lock_depth > 0; }

class SeriesLock {
public:
    // Whether a lock was taken, or why not (it is then not held). A thread
    // inside a call of the library holds the interpreter lock, which the
    // library never releases; whoever holds this lock is then a call that ran
    // Python code while holding it (a signal handler run by the Ctrl-C check
    // of a resample or a backtest run, a finalizer) and cannot go on without
    // the interpreter lock, on this thread or another. Waiting would never end,
    // so such a request is refused instead; only plain C++ threads wait.
    enum class Taken : std::uint8_t { yes, poisoned, held_by_unfinished_call };

    // Readers count with a plain load and store, not a locked read-modify-write:
    // every operation runs with the interpreter lock held, so no two threads
    // ever update the count at the same moment (they may take turns), and the
    // context reads the series on every bar of every loop.
    [[nodiscard]] Taken lock_shared() noexcept {
        for (;;) {
            const std::uint32_t seen = state_.load(std::memory_order_acquire);
            if ((seen & (writer_bit | poisoned_bit)) == 0) {
                state_.store(seen + 1, std::memory_order_relaxed);
                return Taken::yes;
            }
            if ((seen & poisoned_bit) != 0) return Taken::poisoned;
            if (inside_library_call()) return Taken::held_by_unfinished_call;
            std::this_thread::yield();
        }
    }

    [[nodiscard]] bool try_lock_shared() noexcept {
        const std::uint32_t seen = state_.fetch_add(1, std::memory_order_acquire);
        if ((seen & writer_bit) == 0) return true;
        state_.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }

    void unlock_shared() noexcept {
        state_.store(state_.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    }

    [[nodiscard]] Taken lock() noexcept {
        for (;;) {
            std::uint32_t seen = state_.load(std::memory_order_relaxed);
            if ((seen & poisoned_bit) != 0) return Taken::poisoned;
            if ((seen & writer_bit) == 0 &&
                state_.compare_exchange_weak(seen, seen | writer_bit, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                break;
            }
            if (inside_library_call()) return Taken::held_by_unfinished_call;
            std::this_thread::yield();
        }
        while ((state_.load(std::memory_order_acquire) & reader_mask) != 0) {
            if (inside_library_call()) {
                unlock();
                return Taken::held_by_unfinished_call;
            }
            std::this_thread::yield();
        }
        return Taken::yes;
    }

    void unlock() noexcept { state_.fetch_and(~writer_bit, std::memory_order_release); }

    // Only while holding the lock exclusively; never cleared.
    void poison() noexcept { state_.fetch_or(poisoned_bit, std::memory_order_relaxed); }

    bool is_poisoned() const noexcept { return (state_.load(std::memory_order_relaxed) & poisoned_bit) != 0; }

private:
    static constexpr std::uint32_t writer_bit = 1u << 31;
    static constexpr std::uint32_t poisoned_bit = 1u << 30;
    static constexpr std::uint32_t reader_mask = poisoned_bit - 1;

    std::atomic<std::uint32_t> state_{0};
};

// Releases a lock already taken, on every way out of the scope.
class SharedHold {
public:
    explicit SharedHold(SeriesLock& lock) noexcept : lock_(lock) {}
    ~SharedHold() { lock_.unlock_shared(); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

private:
    SeriesLock& lock_;
};

class ExclusiveHold {
public:
    explicit ExclusiveHold(SeriesLock& lock) noexcept : lock_(lock) {}
    ~ExclusiveHold() { lock_.unlock(); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SeriesLock& lock_;
};

// Ends the call unless the lock was taken.
void check_taken(SeriesLock::Taken taken) {
    if (taken == SeriesLock::Taken::poisoned) {
        fatal("poisoned lock: an earlier change of this bar series failed part-way");
    }
    if (taken == SeriesLock::Taken::held_by_unfinished_call) {
        fatal("bar series is already borrowed by a call that has not finished");
    }
}

} // namespace

struct ArcOhlcv::SharedSeries {
    SeriesLock lock;
    Ohlcv record;
    std::uint64_t changes = 0; // counts the exclusive accesses, to tell a series changed meanwhile
};

template <class Read>
decltype(auto) ArcOhlcv::read(Read&& read_record) const {
    SeriesLock& lock = series_->lock;
    check_taken(lock.lock_shared());
    const SharedHold hold(lock);
    return read_record(std::as_const(series_->record));
}

template <class Change>
decltype(auto) ArcOhlcv::change(Change&& change_record) {
    SeriesLock& lock = series_->lock;
    check_taken(lock.lock());
    const ExclusiveHold hold(lock);
    ++series_->changes;
    try {
        return change_record(series_->record);
    } catch (...) {
        rethrow_forced_unwind();
        lock.poison();
        throw;
    }
}

template <class Change>
void ArcOhlcv::change_or_leave(Change&& change_record) {
    SeriesLock& lock = series_->lock;
    check_taken(lock.lock());
    const ExclusiveHold hold(lock);
    ++series_->changes;
    change_record(series_->record);
}

ArcOhlcv::ArcOhlcv() : series_(std::make_shared<SharedSeries>()) {}

void ArcOhlcv::visit_bars(const std::function<void(std::span<const OhlcvBar>)>& visit) const {
    read([&](const Ohlcv& record) { record.visit_bars(visit); });
}

std::uint64_t ArcOhlcv::copy_bar(std::uint64_t index, OhlcvBar* out) const {
    return read([&](const Ohlcv& record) { return record.copy_bar(index, out); });
}

std::uint64_t ArcOhlcv::version() const {
    return read([this](const Ohlcv&) { return series_->changes; });
}

ArcOhlcv::ArcOhlcv(Ohlcv record) : series_(std::make_shared<SharedSeries>()) {
    series_->record = std::move(record);
}

bool ArcOhlcv::is_poisoned() const noexcept { return series_->lock.is_poisoned(); }

// ---- OhlcvReader ------------------------------------------------------------

void ArcOhlcv::debug_fmt(std::string& out) const {
    // Never waits and never fails: a debug text must be available while the
    // series is being changed, or after it was poisoned.
    out += "ArcOhlcv { data: ";
    SeriesLock& lock = series_->lock;
    if (lock.try_lock_shared()) {
        const SharedHold hold(lock);
        series_->record.debug_fmt(out);
    } else {
        out += "<locked>";
    }
    out += ", poisoned: ";
    out += is_poisoned() ? "true" : "false";
    out += " }";
}

std::uint64_t ArcOhlcv::len() const {
    return read([](const Ohlcv& record) { return record.len(); });
}

std::optional<OhlcvBar> ArcOhlcv::bar(std::uint64_t index) const {
    return read([index](const Ohlcv& record) { return record.bar(index); });
}

std::optional<OhlcvBar> ArcOhlcv::bar_signed(std::int32_t index) const {
    return read([index](const Ohlcv& record) { return record.bar_signed(index); });
}

Timeframe ArcOhlcv::timeframe() const {
    return read([](const Ohlcv& record) { return record.timeframe(); });
}

std::vector<OhlcvBar> ArcOhlcv::slice(std::uint64_t start, std::uint64_t end) const {
    return read([=](const Ohlcv& record) { return record.slice(start, end); });
}

std::vector<OhlcvBar> ArcOhlcv::bars() const {
    return read([](const Ohlcv& record) { return record.bars(); });
}

std::unique_ptr<OhlcvReader> ArcOhlcv::into_box() && { return std::make_unique<ArcOhlcv>(std::move(*this)); }
std::unique_ptr<OhlcvReader> ArcOhlcv::clone_box() const { return std::make_unique<ArcOhlcv>(*this); }

TimeColumn ArcOhlcv::open_time() const {
    return read([](const Ohlcv& record) { return record.open_time(); });
}
TimeColumn ArcOhlcv::close_time() const {
    return read([](const Ohlcv& record) { return record.close_time(); });
}
PriceColumn ArcOhlcv::open() const {
    return read([](const Ohlcv& record) { return record.open(); });
}
PriceColumn ArcOhlcv::high() const {
    return read([](const Ohlcv& record) { return record.high(); });
}
PriceColumn ArcOhlcv::low() const {
    return read([](const Ohlcv& record) { return record.low(); });
}
PriceColumn ArcOhlcv::close() const {
    return read([](const Ohlcv& record) { return record.close(); });
}
PriceColumn ArcOhlcv::volume() const {
    return read([](const Ohlcv& record) { return record.volume(); });
}
OhlcvColumns ArcOhlcv::columns() const {
    return read([](const Ohlcv& record) { return record.columns(); });
}

std::optional<std::string> ArcOhlcv::sanity_check() const {
    return read([](const Ohlcv& record) { return record.sanity_check(); });
}

std::optional<std::uint64_t> ArcOhlcv::find_open_time_eq(Instant time) const {
    return read([time](const Ohlcv& record) { return record.find_open_time_eq(time); });
}

std::optional<std::uint64_t> ArcOhlcv::find_open_time_geq(Instant time) const {
    return read([time](const Ohlcv& record) { return record.find_open_time_geq(time); });
}

// ---- New independent series -------------------------------------------------

Ohlcv ArcOhlcv::head(std::uint64_t count) const {
    return read([count](const Ohlcv& record) { return record.head(count); });
}

Ohlcv ArcOhlcv::tail(std::uint64_t count) const {
    return read([count](const Ohlcv& record) { return record.tail(count); });
}

Ohlcv ArcOhlcv::slice_with_step(std::int64_t start, std::int64_t stop, std::int64_t step) const {
    return read([=](const Ohlcv& record) { return record.slice_with_step(start, stop, step); });
}

Ohlcv ArcOhlcv::resample(Timeframe timeframe, bool align_utc) const {
    return read([=](const Ohlcv& record) { return record.resample(timeframe, align_utc); });
}

// ---- Changes ----------------------------------------------------------------

void ArcOhlcv::set_timeframe(Timeframe timeframe) {
    change([timeframe](Ohlcv& record) { record.set_timeframe(timeframe); });
}

void ArcOhlcv::push(const OhlcvBar& bar) {
    change_or_leave([&bar](Ohlcv& record) { record.push(bar); });
}

// Appending checks for Ctrl-C between runs of bars, and one that is stopped
// leaves the series as it was. Bars that fit the room the series has are
// appended in place under the exclusive lock: the signal handlers can then
// neither read nor change this series. Bars that do not fit go, with the
// series' own, into new room as large as the vector's own growth would make,
// under the shared lock (the handlers may read the series), and the new bars
// replace the old ones.
template <class WithSource>
void ArcOhlcv::append(std::uint64_t count, WithSource&& with_source) {
    std::vector<OhlcvBar> grown;
    std::uint64_t changes_seen = 0;
    const bool fits = read([&](const Ohlcv& record) {
        if (count <= record.room()) return true;
        const std::span<const OhlcvBar> kept = record.view();
        grown.reserve(kept.size() + std::max<std::size_t>(kept.size(), count)); // as the vector itself grows
        advise_huge_pages(grown.data(), grown.capacity() * sizeof(OhlcvBar));
        append_bars(grown, kept);
        with_source(record, [&](std::span<const OhlcvBar> source) { append_bars(grown, source); });
        changes_seen = series_->changes;
        return false;
    });
    change_or_leave([&](Ohlcv& record) {
        if (fits) {
            with_source(std::as_const(record), [&](std::span<const OhlcvBar> source) { record.append_in_room(source); });
            return;
        }
        if (series_->changes != changes_seen + 1) fatal("bar series changed while bars were appended to it");
        record.swap_bars(grown);
    });
}

void ArcOhlcv::push_many(std::span<const OhlcvBar> bars) {
    append(bars.size(), [bars](const Ohlcv&, auto&& use) { use(bars); });
}

void ArcOhlcv::extend(const OhlcvReader& other) {
    // The other series may be this very one, whose lock the append already
    // holds: its bars are then the record's own (the ones it had before).
    const OhlcvReaderForm form = other.as_any();
    const ArcOhlcv* const* shared = std::get_if<const ArcOhlcv*>(&form);
    const bool same_series = shared != nullptr && (*shared)->shares_series_with(*this);
    const std::uint64_t count = other.len();
    append(count, [&](const Ohlcv& record, auto&& use) {
        if (same_series) {
            use(record.view().first(count));
        } else {
            other.visit_bars([&](std::span<const OhlcvBar> bars) {
                if (bars.size() != count) fatal("bar series changed while bars were appended from it");
                use(bars);
            });
        }
    });
}

void ArcOhlcv::sort(bool ascending) {
    // A full sort works on a copy, with the lock free: it polls for Ctrl-C,
    // which runs signal handlers that may read or change the series, and one
    // that is stopped leaves the series as it was. The sorted copy replaces the
    // bars only when nothing changed the series meanwhile. The scan for the
    // work needed and the copy are checked too, under the shared lock.
    std::vector<OhlcvBar> bars;
    std::uint64_t changes_seen = 0;
    const SortWork work = read([&](const Ohlcv& record) {
        const SortWork needed = sort_work(record.view(), ascending);
        if (needed == SortWork::full) bars = copy_bars(record.view());
        changes_seen = series_->changes;
        return needed;
    });
    if (work == SortWork::none) return;
    if (work == SortWork::reverse) return reverse();
    sort_bars_fully(bars, ascending);
    change_or_leave([&](Ohlcv& record) {
        if (series_->changes != changes_seen + 1) fatal("bar series changed while it was being sorted");
        record.swap_bars(bars);
    });
}

void ArcOhlcv::reverse() {
    // In place under the exclusive lock, as an append in place: the signal
    // handlers of its Ctrl-C checks can neither read nor change the series.
    change_or_leave([](Ohlcv& record) { record.reverse(); });
}

void ArcOhlcv::clear() {
    change([](Ohlcv& record) { record.clear(); });
}

std::optional<OhlcvBar> ArcOhlcv::pop() {
    return change([](Ohlcv& record) { return record.pop(); });
}

std::optional<OhlcvBar> ArcOhlcv::shift() {
    return change([](Ohlcv& record) { return record.shift(); });
}

} // namespace kovalt
