// The read interface of a bar series, and the shared bar series.
//
// The execution context, the indicator runtime and the backtester read bars
// only through `OhlcvReader`. Two forms implement it: the plain record `Ohlcv`
// (market/ohlcv.hpp) and `ArcOhlcv`, a handle on a reference-counted `Ohlcv`
// behind a reader-writer lock, so that a push, sort or clear through one handle
// is seen through every other. Include market/ohlcv.hpp to use either: it
// completes the bar and record types this header only names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/datetime.hpp"
#include "base/kept_buffers.hpp"
#include "market/timeframe.hpp"

namespace kovalt {

class OhlcvBar;
class Ohlcv;
class ArcOhlcv;
struct OhlcvColumns;

// A column of a series, one element per bar; its room is kept for the next
// column when it ends (base/kept_buffers.hpp).
using PriceColumn = KeptVector<double>;
using TimeColumn = KeptVector<OptionalInstant>;

// The concrete form behind a reader, for callers that need more than reading
// (the Python class recovers its `ArcOhlcv` this way).
using OhlcvReaderForm = std::variant<const Ohlcv*, const ArcOhlcv*>;

// The operations, in their slot order. Reads copy what they return; `len`,
// `bar`, `bar_signed` and `timeframe` allocate nothing, since the context and
// the backtester call them on every bar.
class OhlcvReader {
public:
    virtual ~OhlcvReader() = default;

    // 1. The debug text, appended to `out`.
    virtual void debug_fmt(std::string& out) const = 0;
    // 2. The number of bars.
    virtual std::uint64_t len() const = 0;
    // 3. A copy of the bar at `index`; None when the index is not below len().
    virtual std::optional<OhlcvBar> bar(std::uint64_t index) const = 0;
    // 4. Like bar(), a negative index counting from the end (-1 is the last bar).
    virtual std::optional<OhlcvBar> bar_signed(std::int32_t index) const = 0;
    // 5. The bar period of the series.
    virtual Timeframe timeframe() const = 0;
    // 6. Copies of the bars from `start` up to, not including, `end`. End before
    //    start, or beyond len(), is a fatal error.
    virtual std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const = 0;
    // 7. Copies of all bars.
    virtual std::vector<OhlcvBar> bars() const = 0;
    // 8. This reader moved to the heap; the original is left empty, not to be
    //    used again.
    virtual std::unique_ptr<OhlcvReader> into_box() && = 0;
    // 9. A new reader: a deep copy of a plain `Ohlcv`, another handle on the same
    //    series for an `ArcOhlcv`. The one place where the two forms differ.
    virtual std::unique_ptr<OhlcvReader> clone_box() const = 0;
    // 10. The concrete form.
    virtual OhlcvReaderForm as_any() const noexcept = 0;
    // 11 to 17. One column, one element per bar in series order.
    virtual TimeColumn open_time() const = 0;
    virtual TimeColumn close_time() const = 0;
    virtual PriceColumn open() const = 0;
    virtual PriceColumn high() const = 0;
    virtual PriceColumn low() const = 0;
    virtual PriceColumn close() const = 0;
    virtual PriceColumn volume() const = 0;
    // 18. All seven columns from one consistent state; the binding layer turns
    //     them into the Python dict of `to_py_dict`.
    virtual OhlcvColumns columns() const = 0;
    // 19. None when the series passes every check, else the report of the first
    //     failing bar ("ohlcv is empty" for an empty series).
    virtual std::optional<std::string> sanity_check() const = 0;
    // 20, 21. The first index, scanning from 0, whose open time equals, or is at
    //     or after, `time`. Bars without an open time never match, and the
    //     series need not be sorted.
    virtual std::optional<std::uint64_t> find_open_time_eq(Instant time) const = 0;
    virtual std::optional<std::uint64_t> find_open_time_geq(Instant time) const = 0;

    // Beyond the operations above, for the per-bar paths of the context's
    // drivers, which take the lock once where two operations would take it
    // twice:
    // The number of bars, copying the bar at `index` into `out` when there is
    // one and `out` is not null.
    virtual std::uint64_t copy_bar(std::uint64_t index, OhlcvBar* out) const = 0;
    // Calls `visit` with the bars in place, under one read of the series.
    // `visit` touches this series no other way; it may check for Ctrl-C, and
    // the signal handlers that run are refused any change of the series (see
    // ArcOhlcv), so the bars stay as they are until it returns.
    virtual void visit_bars(const std::function<void(std::span<const OhlcvBar>)>& visit) const = 0;
    // A number that moves on with every change of the series, for a call that
    // reads it in several looks with Python code between them (a collect's
    // blocks): a change that keeps the length (a reverse, a sort, a bar
    // replaced, a new timeframe) shows here and nowhere else. A plain `Ohlcv`
    // answers 0: no other code holds it to change it between two looks.
    virtual std::uint64_t version() const = 0;

    std::string debug_text() const {
        std::string out;
        debug_fmt(out);
        return out;
    }

protected:
    OhlcvReader() = default;
    OhlcvReader(const OhlcvReader&) = default;
    OhlcvReader(OhlcvReader&&) = default;
    OhlcvReader& operator=(const OhlcvReader&) = default;
    OhlcvReader& operator=(OhlcvReader&&) = default;
};

// A handle on a shared series. Copying the handle shares the series (the
// reference count grows; no bar is copied); the series goes with its last
// handle, on whichever thread that is.
//
// Every operation takes the series' lock once, reads under the shared lock,
// changes under the exclusive one, and releases it before returning. The only
// calls out while it holds the lock are the Ctrl-C checks of long reads (a
// resample, a copy, the loops that read the bars in place: a backtest run or
// skip, the trades of a Pine export) and of an append in place or a reverse:
// the signal handlers they run may read the series under a shared lock, and a
// change they try, or any access under the exclusive lock, is refused rather
// than left waiting for a lock that cannot be released meanwhile. A call that
// reads the series in several looks with the lock free between them (a
// collect) compares its version instead.
//
// Poisoning: every change either completes or leaves the series as it was
// (appending grows the vector with the strong guarantee or takes back what it
// appended, reversing swaps back what it swapped, sorting works on a copy, and
// popping and clearing cannot fail), so no failure can leave a half-changed
// series behind; a failed or stopped change (MemoryError, Ctrl-C) leaves the
// series as it was and usable. Should an error ever escape another change
// regardless, the series is marked poisoned for good, and every later
// operation through any handle is a fatal error reporting the poisoned lock,
// rather than reading bars in an unknown state.
class ArcOhlcv final : public OhlcvReader {
public:
    // A new empty series with the timeframe Unknown.
    ArcOhlcv();
    // A new series owning `record`.
    explicit ArcOhlcv(Ohlcv record);

    bool shares_series_with(const ArcOhlcv& other) const noexcept { return series_ == other.series_; }
    long handle_count() const noexcept { return series_.use_count(); }
    bool is_poisoned() const noexcept;

    // ---- OhlcvReader
    void debug_fmt(std::string& out) const override;
    std::uint64_t len() const override;
    std::optional<OhlcvBar> bar(std::uint64_t index) const override;
    std::optional<OhlcvBar> bar_signed(std::int32_t index) const override;
    Timeframe timeframe() const override;
    std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const override;
    std::vector<OhlcvBar> bars() const override;
    std::unique_ptr<OhlcvReader> into_box() && override;
    std::unique_ptr<OhlcvReader> clone_box() const override;
    OhlcvReaderForm as_any() const noexcept override { return this; }
    TimeColumn open_time() const override;
    TimeColumn close_time() const override;
    PriceColumn open() const override;
    PriceColumn high() const override;
    PriceColumn low() const override;
    PriceColumn close() const override;
    PriceColumn volume() const override;
    OhlcvColumns columns() const override;
    std::optional<std::string> sanity_check() const override;
    std::optional<std::uint64_t> find_open_time_eq(Instant time) const override;
    std::optional<std::uint64_t> find_open_time_geq(Instant time) const override;
    std::uint64_t copy_bar(std::uint64_t index, OhlcvBar* out) const override;
    void visit_bars(const std::function<void(std::span<const OhlcvBar>)>& visit) const override;
    // The count of the series' exclusive accesses through any handle: every
    // change, also one that took the lock and then found the series changed
    // meanwhile, or was stopped by Ctrl-C and left the bars as they were.
    std::uint64_t version() const override;

    // ---- New independent series, read under the shared lock (Ohlcv has the
    //      same operations; wrap a result in ArcOhlcv to share it).
    Ohlcv head(std::uint64_t count) const;
    Ohlcv tail(std::uint64_t count) const;
    Ohlcv slice_with_step(std::int64_t start, std::int64_t stop, std::int64_t step) const;
    Ohlcv resample(Timeframe timeframe, bool align_utc) const;

    // ---- Changes, each under the exclusive lock for its whole run.
    void set_timeframe(Timeframe timeframe);
    void push(const OhlcvBar& bar);
    void push_many(std::span<const OhlcvBar> bars);
    // Appends copies of the other series' bars, as they were when the call
    // began: extending a series by a handle on itself doubles it.
    void extend(const OhlcvReader& other);
    void sort(bool ascending);
    void reverse();
    void clear(); // the timeframe stays
    std::optional<OhlcvBar> pop();
    std::optional<OhlcvBar> shift();

private:
    struct SharedSeries;
    explicit ArcOhlcv(std::shared_ptr<SharedSeries> series) noexcept : series_(std::move(series)) {}

    template <class Read>
    decltype(auto) read(Read&& read_record) const;
    template <class Change>
    decltype(auto) change(Change&& change_record);
    // A change that either completes or leaves the record as it was:
    // appending bars (the vector's growth gives the strong guarantee, so a
    // MemoryError leaves the bars as they were, and an append in place takes
    // back what it appended), reversing and handing over new bars.
    // A failure leaves the series readable through every handle instead of
    // poisoning it.
    template <class Change>
    void change_or_leave(Change&& change_record);
    // Appends `count` bars, which `with_source(record, use)` hands to
    // `use(span)` under whatever read of them it needs; `record` is this
    // series' own, under its lock.
    template <class WithSource>
    void append(std::uint64_t count, WithSource&& with_source);

    std::shared_ptr<SharedSeries> series_;
};

} // namespace kovalt
