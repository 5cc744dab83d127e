// Price bars and bar series: the bar record with its merge rule, the plain
// series record `Ohlcv`, their columns, the sort, the sanity check and the
// three resamplers. The shared series `ArcOhlcv` and the read interface live
// in market/ohlcv_reader.hpp; this header completes them.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/datetime.hpp"
#include "market/ohlcv_reader.hpp"
#include "market/timeframe.hpp"

namespace kovalt {

inline constexpr double missing_price = std::numeric_limits<double>::quiet_NaN();

// One price bar. A plain value with no invariants: nothing requires the close
// after the open or positive prices; the sanity check reports such bars.
//
// The two optional instants are stored packed (seconds side by side, then both
// nanosecond fields, a nanosecond value no instant can have marking None), so a
// bar is 64 bytes instead of the 88 that two std::optional<Instant> would take.
// Whole series are copied and scanned often; the smaller bar is the point.
class OhlcvBar {
public:
    // No times, every price NaN.
    constexpr OhlcvBar() noexcept = default;
    OhlcvBar(OptionalInstant open_time, OptionalInstant close_time, double open, double high, double low,
             double close, double volume) noexcept;

    OptionalInstant open_time() const noexcept { return unpack(open_seconds_, open_nanoseconds_); }
    OptionalInstant close_time() const noexcept { return unpack(close_seconds_, close_nanoseconds_); }
    void set_open_time(OptionalInstant time) noexcept { pack(time, open_seconds_, open_nanoseconds_); }
    void set_close_time(OptionalInstant time) noexcept { pack(time, close_seconds_, close_nanoseconds_); }

    // The merge rule, self being the bar built so far and `other` the next one:
    // the earlier open time gives open time and open, the later close time gives
    // close time and close (None counts as earlier than every instant, ties keep
    // self); highs and lows combine with NaN ignored; volumes add, NaN winning.
    OhlcvBar merge(const OhlcvBar& other) const noexcept;
    // The rule the resamplers fold a bucket with, `other` being the bar that
    // follows self in the series: merge's, except that a self without a close
    // time takes the close time and close of `other`. A bucket of bars without
    // close times so closes with its last bar, as one of bars whose close times
    // rise does; merge keeps self's close there, as it always has.
    OhlcvBar merge_next(const OhlcvBar& other) const noexcept;

    // "OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), close_time: None,
    // open: 1.0, high: 2.0, low: 0.5, close: 1.5, volume: 100.0 }"
    void append_debug(std::string& out) const;
    std::string debug_text() const;

private:
    static constexpr std::uint32_t absent = UINT32_MAX;

    static OptionalInstant unpack(std::int64_t seconds, std::uint32_t nanoseconds) noexcept {
        if (nanoseconds == absent) return std::nullopt;
        return Instant{seconds, nanoseconds};
    }
    static void pack(OptionalInstant time, std::int64_t& seconds, std::uint32_t& nanoseconds) noexcept {
        seconds = time ? time->seconds : 0;
        nanoseconds = time ? time->nanoseconds : absent;
    }

    std::int64_t open_seconds_ = 0;
    std::int64_t close_seconds_ = 0;
    std::uint32_t open_nanoseconds_ = absent;
    std::uint32_t close_nanoseconds_ = absent;

public:
    double open = missing_price;
    double high = missing_price;
    double low = missing_price;
    double close = missing_price;
    double volume = missing_price;
};

// ---- Columns ----------------------------------------------------------------

// The seven columns of a series, one element per bar. As long as the bars,
// each keeps its room for the next column made when it ends
// (base/kept_buffers.hpp): a column is most often made, handed to Python and
// dropped in one call.
struct OhlcvColumns {
    TimeColumn open_time;
    TimeColumn close_time;
    PriceColumn open;
    PriceColumn high;
    PriceColumn low;
    PriceColumn close;
    PriceColumn volume;
};

OhlcvColumns columns_of(std::span<const OhlcvBar> bars);

// Columns as the pandas bridge reads them: each one present or missing.
struct OptionalOhlcvColumns {
    std::optional<std::vector<OptionalInstant>> open_time;
    std::optional<std::vector<OptionalInstant>> close_time;
    std::optional<std::vector<double>> open;
    std::optional<std::vector<double>> high;
    std::optional<std::vector<double>> low;
    std::optional<std::vector<double>> close;
    std::optional<std::vector<double>> volume;
};

// Bar i takes element i of every present column and the missing value (None
// or NaN) of every missing one. The first present column sets the length; the
// first other present column of a different length, in column order, is a
// fatal error naming it. No column at all gives no bars.
std::vector<OhlcvBar> bars_from_columns(const OptionalOhlcvColumns& columns);

// The same over views of the columns, so that values held elsewhere (a NumPy
// array) are read in place, without a copy of their own. A time column is
// missing, a run of optional instants, or a run of whole counts of
// 1 / `counts_per_second` seconds since the epoch (cut to whole microseconds,
// as a Python datetime holds them), INT64_MIN standing for no
// time (pandas' NaT).
struct PriceColumnView {
    bool present = false;
    std::span<const double> values;
};
struct TimeColumnView {
    enum class Form : std::uint8_t { missing, instants, counts };
    Form form = Form::missing;
    std::span<const OptionalInstant> instants;
    std::span<const std::int64_t> counts;
    std::int64_t counts_per_second = 1;

    std::size_t size() const noexcept { return form == Form::counts ? counts.size() : instants.size(); }
};
struct OhlcvColumnViews {
    TimeColumnView open_time;
    TimeColumnView close_time;
    PriceColumnView open;
    PriceColumnView high;
    PriceColumnView low;
    PriceColumnView close;
    PriceColumnView volume;
};
// `between_runs`, when given, runs between runs of a few thousand rows and
// hands the views anew: the pandas bridge checks for Ctrl-C there, and the
// signal handlers that may run are Python code, which may have moved the
// arrays viewed. A column whose length changed meanwhile is a fatal error.
std::vector<OhlcvBar> bars_from_column_views(const OhlcvColumnViews& columns,
                                             const std::function<OhlcvColumnViews()>& between_runs = {});

// ---- Copies -----------------------------------------------------------------
//
// Long copies and scans go in runs of bars with a Ctrl-C check between them
// (see for_each_run): a caller that holds a series' lock lets the signal
// handlers read the series meanwhile and refuses them any change.

// A copy of the bars.
std::vector<OhlcvBar> copy_bars(std::span<const OhlcvBar> bars);
// Appends copies of `source` to `bars`, which has room for them (reserved):
// so `source` may lie in `bars` itself.
void append_bars(std::vector<OhlcvBar>& bars, std::span<const OhlcvBar> source);

// ---- Sort and sanity check --------------------------------------------------

// In place by open time alone (None first when ascending, last when
// descending), without allocating and in O(n log n) comparisons. Not stable,
// but a series already in the requested order is left exactly as it is, and
// one strictly in the opposite order is simply reversed.
void sort_bars(std::span<OhlcvBar> bars, bool ascending);

// The two steps of sort_bars apart, for a series that sorts a copy while its
// lock is free (ArcOhlcv::sort): which work the bars need, then the full sort,
// which polls for Ctrl-C as it compares (interrupted, the bars are left in an
// order of no use). The same comparisons as sort_bars, so the same order.
enum class SortWork : std::uint8_t { none, reverse, full };
SortWork sort_work(std::span<const OhlcvBar> bars, bool ascending);
void sort_bars_fully(std::span<OhlcvBar> bars, bool ascending);

// None when every bar passes, else the report of the first failing bar:
// "bar[3 | Some(2024-01-01T03:00:00Z) | None]: close_time <= open_time, ...".
// The findings of the times, NaN values, prices at or below 0 and a negative
// volume come first, then those of infinite values and a high below the low.
std::optional<std::string> sanity_check_bars(std::span<const OhlcvBar> bars);

// ---- Resampling -------------------------------------------------------------
//
// Each groups runs of consecutive bars into buckets and folds every bucket
// with OhlcvBar::merge_next into one bar, in one pass; the input is never
// changed.

// Every `count` bars form one bucket, the last one possibly shorter; 0 copies
// the bars unchanged.
std::vector<OhlcvBar> resample_by_count(std::span<const OhlcvBar> bars, std::uint64_t count);

// A bucket takes the bars that open before its first bar's open time + length.
// Every bar needs an open time ("Bar must have an open time").
std::vector<OhlcvBar> resample_by_duration(std::span<const OhlcvBar> bars, Duration length);

// Consecutive bars whose open times floor to the same cell of the UTC grid of
// `timeframe` form one bucket opening at the cell start (for Unknown, Ticks and
// Ranges the key is the open time itself). Days buckets close at the cell end,
// Hours buckets at the cell end or the next midnight, whichever comes first;
// the others keep their bars' latest close time.
std::vector<OhlcvBar> resample_aligned_utc(std::span<const OhlcvBar> bars, Timeframe timeframe);

// ---- The series record ------------------------------------------------------

// A timeframe and a growable array of bars, owned by whoever holds it. Nothing
// keeps the bars ordered, unique or valid.
class Ohlcv final : public OhlcvReader {
public:
    Ohlcv() = default;
    explicit Ohlcv(std::vector<OhlcvBar> bars, Timeframe timeframe = Timeframe::Unknown())
        : bars_(std::move(bars)), timeframe_(timeframe) {}

    // The bars in place, for C++ code that reads without copying.
    std::span<const OhlcvBar> view() const noexcept { return bars_; }

    // ---- OhlcvReader
    // "Ohlcv { bars: [OhlcvBar { ... }, ...], timeframe: Days(1) }"
    void debug_fmt(std::string& out) const override;
    std::uint64_t len() const override { return bars_.size(); }
    std::optional<OhlcvBar> bar(std::uint64_t index) const override {
        if (index >= bars_.size()) return std::nullopt;
        return bars_[index];
    }
    std::optional<OhlcvBar> bar_signed(std::int32_t index) const override;
    Timeframe timeframe() const override { return timeframe_; }
    std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const override;
    std::vector<OhlcvBar> bars() const override { return copy_bars(bars_); }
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
    OhlcvColumns columns() const override { return columns_of(bars_); }
    std::optional<std::string> sanity_check() const override { return sanity_check_bars(bars_); }
    std::optional<std::uint64_t> find_open_time_eq(Instant time) const override;
    std::optional<std::uint64_t> find_open_time_geq(Instant time) const override;
    std::uint64_t copy_bar(std::uint64_t index, OhlcvBar* out) const override {
        if (out != nullptr && index < bars_.size()) *out = bars_[index];
        return bars_.size();
    }
    void visit_bars(const std::function<void(std::span<const OhlcvBar>)>& visit) const override { visit(bars_); }
    std::uint64_t version() const override { return 0; }

    // ---- New independent series with this series' timeframe
    // The first, or the last, min(count, len()) bars.
    Ohlcv head(std::uint64_t count) const;
    Ohlcv tail(std::uint64_t count) const;
    // Python slicing, given the bounds as the interpreter unpacks a slice (None
    // already replaced by the ends): negative bounds count from the end, both
    // are clamped to the series, and every step-th bar from start up to stop is
    // taken (slice(0, 4, 2) gives bars 0 and 2). A step of 0 is the fatal error
    // "slice step cannot be zero", a negative one "Negative step is not supported".
    Ohlcv slice_with_step(std::int64_t start, std::int64_t stop, std::int64_t step) const;
    // Ticks and Ranges go by count; other periods aligned to the UTC grid when
    // `align_utc`, else by the period's length. Unknown, which has neither a
    // length nor a grid, is the fatal error "Unknown timeframe" either way,
    // before any bar is read. The result carries the requested timeframe. A
    // period shorter than the series' own is ValueError "Cannot resample 1D
    // bars to 7m, a shorter period" (both need a length for that: Unknown,
    // Ticks and Ranges compare with nothing).
    Ohlcv resample(Timeframe timeframe, bool align_utc) const;

    // ---- Changes
    void set_timeframe(Timeframe timeframe) noexcept { timeframe_ = timeframe; }
    void push(const OhlcvBar& bar) { bars_.push_back(bar); }
    void push_many(std::span<const OhlcvBar> bars) { bars_.insert(bars_.end(), bars.begin(), bars.end()); }
    // The number of bars that can be appended without moving the others.
    std::size_t room() const noexcept { return bars_.capacity() - bars_.size(); }
    // Appends `bars`, which must fit the room (they may be this record's own),
    // with Ctrl-C checks as it goes; an append stopped part-way (a check that
    // threw) leaves the record as it was.
    void append_in_room(std::span<const OhlcvBar> bars);
    void sort(bool ascending) noexcept { sort_bars(bars_, ascending); }
    // Hands the bars over for `bars`, which takes this record's bars.
    void swap_bars(std::vector<OhlcvBar>& bars) noexcept { bars_.swap(bars); }
    // Stopped by Ctrl-C, leaves the record as it was.
    void reverse();
    void clear() noexcept { bars_.clear(); }
    std::optional<OhlcvBar> pop() noexcept;
    std::optional<OhlcvBar> shift() noexcept;

private:
    std::vector<OhlcvBar> bars_;
    Timeframe timeframe_ = Timeframe::Unknown();
};

} // namespace kovalt
