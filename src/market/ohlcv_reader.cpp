#include "market/ohlcv_reader.hpp"

#include <atomic>
#include <thread>
#include <utility>

#include "base/error.hpp"
#include "market/ohlcv.hpp"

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
// Like any reader-writer lock, it must not be taken by a thread that already
// holds it exclusively; no operation of the series calls out while it holds
// the lock, so none can.
class SeriesLock {
public:
    // False when the series is poisoned; the lock is then not held.
    // Readers count with a plain load and store, not a locked read-modify-write:
    // every operation runs with the interpreter lock held, so no two threads
    // ever update the count at the same moment (they may take turns), and the
    // context reads the series on every bar of every loop.
    [[nodiscard]] bool lock_shared() noexcept {
        for (;;) {
            const std::uint32_t seen = state_.load(std::memory_order_acquire);
            if ((seen & (writer_bit | poisoned_bit)) == 0) {
                state_.store(seen + 1, std::memory_order_relaxed);
                return true;
            }
            if ((seen & poisoned_bit) != 0) return false;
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

    // False when the series is poisoned; the lock is then not held.
    [[nodiscard]] bool lock() noexcept {
        for (;;) {
            std::uint32_t seen = state_.load(std::memory_order_relaxed);
            if ((seen & poisoned_bit) != 0) return false;
            if ((seen & writer_bit) == 0 &&
                state_.compare_exchange_weak(seen, seen | writer_bit, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                break;
            }
            std::this_thread::yield();
        }
        while ((state_.load(std::memory_order_acquire) & reader_mask) != 0) std::this_thread::yield();
        return true;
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

[[noreturn]] void poisoned_lock_error() {
    fatal("poisoned lock: an earlier change of this bar series failed part-way");
}

} // namespace

struct ArcOhlcv::SharedSeries {
    SeriesLock lock;
    Ohlcv record;
};

template <class Read>
decltype(auto) ArcOhlcv::read(Read&& read_record) const {
    SeriesLock& lock = series_->lock;
    if (!lock.lock_shared()) poisoned_lock_error();
    const SharedHold hold(lock);
    return read_record(std::as_const(series_->record));
}

template <class Change>
decltype(auto) ArcOhlcv::change(Change&& change_record) {
    SeriesLock& lock = series_->lock;
    if (!lock.lock()) poisoned_lock_error();
    const ExclusiveHold hold(lock);
    try {
        return change_record(series_->record);
    } catch (...) {
        rethrow_forced_unwind();
        lock.poison();
        throw;
    }
}

ArcOhlcv::ArcOhlcv() : series_(std::make_shared<SharedSeries>()) {}

void ArcOhlcv::visit_bars(const std::function<void(std::span<const OhlcvBar>)>& visit) const {
    read([&](const Ohlcv& record) { record.visit_bars(visit); });
}

std::uint64_t ArcOhlcv::copy_bar(std::uint64_t index, OhlcvBar* out) const {
    return read([&](const Ohlcv& record) { return record.copy_bar(index, out); });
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

std::vector<OptionalInstant> ArcOhlcv::open_time() const {
    return read([](const Ohlcv& record) { return record.open_time(); });
}
std::vector<OptionalInstant> ArcOhlcv::close_time() const {
    return read([](const Ohlcv& record) { return record.close_time(); });
}
std::vector<double> ArcOhlcv::open() const {
    return read([](const Ohlcv& record) { return record.open(); });
}
std::vector<double> ArcOhlcv::high() const {
    return read([](const Ohlcv& record) { return record.high(); });
}
std::vector<double> ArcOhlcv::low() const {
    return read([](const Ohlcv& record) { return record.low(); });
}
std::vector<double> ArcOhlcv::close() const {
    return read([](const Ohlcv& record) { return record.close(); });
}
std::vector<double> ArcOhlcv::volume() const {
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
    change([&bar](Ohlcv& record) { record.push(bar); });
}

void ArcOhlcv::push_many(std::span<const OhlcvBar> bars) {
    change([bars](Ohlcv& record) { record.push_many(bars); });
}

void ArcOhlcv::extend(const OhlcvReader& other) {
    // The copy is complete, and the other series' lock released, before this
    // series' exclusive lock is taken: the other may be this very series.
    const std::vector<OhlcvBar> copies = other.bars();
    change([&copies](Ohlcv& record) { record.push_many(copies); });
}

void ArcOhlcv::sort(bool ascending) {
    change([ascending](Ohlcv& record) { record.sort(ascending); });
}

void ArcOhlcv::reverse() {
    change([](Ohlcv& record) { record.reverse(); });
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
