#include "market/ohlcv.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "base/error.hpp"
#include "base/huge_pages.hpp"
#include "base/interrupt.hpp"
#include "base/text.hpp"

namespace kovalt {

// Series are copied whole and scanned bar by bar; keep the bar one plain,
// compact record so those copies stay single memcpy-like moves.
static_assert(sizeof(OhlcvBar) == 64);
static_assert(std::is_trivially_copyable_v<OhlcvBar>);

// ---- The bar ----------------------------------------------------------------

OhlcvBar::OhlcvBar(OptionalInstant open_time, OptionalInstant close_time, double open, double high, double low,
                   double close, double volume) noexcept
    : open(open), high(high), low(low), close(close), volume(volume) {
    set_open_time(open_time);
    set_close_time(close_time);
}

namespace {

// Who gives the close when neither bar has a close time: merge keeps the
// receiver's, the resamplers take the later bar's.
enum class CloseWithoutTimes : bool { receiver, other };

OhlcvBar merged_bars(const OhlcvBar& self, const OhlcvBar& other, CloseWithoutTimes close_without_times) noexcept {
    OhlcvBar merged = self;
    // Strict comparisons: on a tie, the receiver keeps its side.
    if (other.open_time() < self.open_time()) {
        merged.set_open_time(other.open_time());
        merged.open = other.open;
    }
    const OptionalInstant close_time = self.close_time();
    if (other.close_time() > close_time || (close_without_times == CloseWithoutTimes::other && !close_time)) {
        merged.set_close_time(other.close_time());
        merged.close = other.close;
    }
    // Written so that a NaN on the other side never replaces a value, while a
    // NaN on this side always gives way.
    merged.high = (std::isnan(self.high) || other.high > self.high) ? other.high : self.high;
    merged.low = (std::isnan(self.low) || other.low < self.low) ? other.low : self.low;
    merged.volume = self.volume + other.volume;
    return merged;
}

} // namespace

OhlcvBar OhlcvBar::merge(const OhlcvBar& other) const noexcept {
    return merged_bars(*this, other, CloseWithoutTimes::receiver);
}

OhlcvBar OhlcvBar::merge_next(const OhlcvBar& other) const noexcept {
    return merged_bars(*this, other, CloseWithoutTimes::other);
}

void OhlcvBar::append_debug(std::string& out) const {
    out += "OhlcvBar { open_time: ";
    append_optional_instant_debug(out, open_time());
    out += ", close_time: ";
    append_optional_instant_debug(out, close_time());
    out += ", open: ";
    append_float_debug(out, open);
    out += ", high: ";
    append_float_debug(out, high);
    out += ", low: ";
    append_float_debug(out, low);
    out += ", close: ";
    append_float_debug(out, close);
    out += ", volume: ";
    append_float_debug(out, volume);
    out += " }";
}

std::string OhlcvBar::debug_text() const {
    std::string out;
    append_debug(out);
    return out;
}

// ---- Columns ----------------------------------------------------------------

namespace {

template <class Value, class Field>
KeptVector<Value> column_of(std::span<const OhlcvBar> bars, Field field) {
    KeptVector<Value> column;
    column.reserve(bars.size());
    for_each_run(bars.size(), [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) column.push_back(field(bars[i]));
    });
    return column;
}

TimeColumn open_time_column(std::span<const OhlcvBar> bars) {
    return column_of<OptionalInstant>(bars, [](const OhlcvBar& bar) { return bar.open_time(); });
}
TimeColumn close_time_column(std::span<const OhlcvBar> bars) {
    return column_of<OptionalInstant>(bars, [](const OhlcvBar& bar) { return bar.close_time(); });
}
PriceColumn price_column(std::span<const OhlcvBar> bars, double OhlcvBar::*field) {
    return column_of<double>(bars, [field](const OhlcvBar& bar) { return bar.*field; });
}

// Tracks the common length of the present columns, in column order.
class ColumnLengths {
public:
    void check(std::size_t size, const char* name) {
        if (!length_) {
            length_ = size;
        } else if (size != *length_) {
            fatal(std::string("assertion failed: column `") + name + "` is missing or has the common length " +
                  std::to_string(*length_) + ", but it has " + std::to_string(size) + " elements");
        }
    }
    std::size_t length() const { return length_.value_or(0); }

private:
    std::optional<std::size_t> length_;
};


} // namespace

OhlcvColumns columns_of(std::span<const OhlcvBar> bars) {
    return OhlcvColumns{open_time_column(bars),
                        close_time_column(bars),
                        price_column(bars, &OhlcvBar::open),
                        price_column(bars, &OhlcvBar::high),
                        price_column(bars, &OhlcvBar::low),
                        price_column(bars, &OhlcvBar::close),
                        price_column(bars, &OhlcvBar::volume)};
}

std::vector<OhlcvBar> bars_from_columns(const OptionalOhlcvColumns& columns) {
    const auto time_view = [](const std::optional<std::vector<OptionalInstant>>& column) {
        TimeColumnView view;
        if (column) {
            view.form = TimeColumnView::Form::instants;
            view.instants = *column;
        }
        return view;
    };
    const auto price_view = [](const std::optional<std::vector<double>>& column) {
        return column ? PriceColumnView{true, *column} : PriceColumnView{};
    };
    return bars_from_column_views(OhlcvColumnViews{time_view(columns.open_time), time_view(columns.close_time),
                                                   price_view(columns.open), price_view(columns.high),
                                                   price_view(columns.low), price_view(columns.close),
                                                   price_view(columns.volume)});
}

namespace {

OptionalInstant time_at(const TimeColumnView& column, std::size_t index) {
    switch (column.form) {
    case TimeColumnView::Form::missing: return std::nullopt;
    case TimeColumnView::Form::instants: return column.instants[index];
    case TimeColumnView::Form::counts: break;
    }
    const std::int64_t count = column.counts[index];
    if (count == INT64_MIN) return std::nullopt;
    const std::int64_t per_second = column.counts_per_second;
    std::int64_t seconds = count / per_second;
    std::int64_t rest = count % per_second;
    if (rest < 0) { // floored seconds keep the sub-second part non-negative
        rest += per_second;
        seconds -= 1;
    }
    std::int64_t nanoseconds = rest * (nanoseconds_per_second / per_second);
    // Times read one by one arrive as Python datetimes, which hold whole
    // microseconds: counts finer than that are cut the same way, so a frame
    // gives the same bars whichever way its columns are read.
    nanoseconds -= nanoseconds % 1000;
    return Instant{seconds, static_cast<std::uint32_t>(nanoseconds)};
}

double price_at(const PriceColumnView& column, std::size_t index) {
    return column.present ? column.values[index] : missing_price;
}

// Room for `count` bars. A long series is read from end to end again and
// again (every collect, backtest and resample), so its buffer asks for huge
// pages before its first bar is written.
void reserve_bars(std::vector<OhlcvBar>& bars, std::size_t count) {
    bars.reserve(count);
    advise_huge_pages(bars.data(), count * sizeof(OhlcvBar));
}

} // namespace

std::vector<OhlcvBar> bars_from_column_views(const OhlcvColumnViews& given,
                                             const std::function<OhlcvColumnViews()>& between_runs) {
    ColumnLengths lengths;
    const auto check_time = [&](const TimeColumnView& column, const char* name) {
        if (column.form != TimeColumnView::Form::missing) lengths.check(column.size(), name);
    };
    const auto check_price = [&](const PriceColumnView& column, const char* name) {
        if (column.present) lengths.check(column.values.size(), name);
    };
    check_time(given.open_time, "open_time");
    check_time(given.close_time, "close_time");
    check_price(given.open, "open");
    check_price(given.high, "high");
    check_price(given.low, "low");
    check_price(given.close, "close");
    check_price(given.volume, "volume");

    // The lengths of the columns as given, which every later view must have.
    const auto lengths_of = [](const OhlcvColumnViews& views) {
        return std::array<std::size_t, 7>{views.open_time.size(), views.close_time.size(), views.open.values.size(),
                                          views.high.values.size(), views.low.values.size(),
                                          views.close.values.size(), views.volume.values.size()};
    };
    OhlcvColumnViews columns = given;
    std::vector<OhlcvBar> bars;
    reserve_bars(bars, lengths.length());
    std::size_t i = 0;
    while (i < lengths.length()) {
        const std::size_t stop =
            lengths.length() - i > interrupt_poll_interval ? i + interrupt_poll_interval : lengths.length();
        for (; i < stop; ++i) {
            bars.emplace_back(time_at(columns.open_time, i), time_at(columns.close_time, i),
                              price_at(columns.open, i), price_at(columns.high, i), price_at(columns.low, i),
                              price_at(columns.close, i), price_at(columns.volume, i));
        }
        if (i == lengths.length() || !between_runs) continue;
        columns = between_runs();
        if (lengths_of(columns) != lengths_of(given)) fatal("a column changed its length while its bars were made");
    }
    return bars;
}

// ---- Copies -----------------------------------------------------------------

std::vector<OhlcvBar> copy_bars(std::span<const OhlcvBar> bars) {
    std::vector<OhlcvBar> copy;
    reserve_bars(copy, bars.size());
    append_bars(copy, bars);
    return copy;
}

void append_bars(std::vector<OhlcvBar>& bars, std::span<const OhlcvBar> source) {
    // One bar at a time: a range insert may not take its bars from the
    // vector itself, while a push of a bar that lies in it, with room
    // reserved, is well defined.
    for_each_run(source.size(), [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) bars.push_back(source[i]);
    });
}

// ---- Sort and sanity check --------------------------------------------------

namespace {

constexpr auto opens_earlier = [](const OhlcvBar& a, const OhlcvBar& b) { return a.open_time() < b.open_time(); };
constexpr auto opens_later = [](const OhlcvBar& a, const OhlcvBar& b) { return a.open_time() > b.open_time(); };

// Whether `in_pair(a, b)` holds for every two neighbours, scanned in runs.
template <class InPair>
bool every_neighbour(std::span<const OhlcvBar> bars, InPair in_pair) {
    bool holds = true;
    for_each_run(bars.size() > 1 ? bars.size() - 1 : 0, [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first; i < end && holds; ++i) holds = in_pair(bars[i], bars[i + 1]);
        return holds;
    });
    return holds;
}

template <class InOrder>
SortWork sort_work_in(std::span<const OhlcvBar> bars, InOrder in_order) {
    if (every_neighbour(bars, [in_order](const OhlcvBar& a, const OhlcvBar& b) { return !in_order(b, a); })) {
        return SortWork::none;
    }
    // Strictly the other way round: reversing is exact and linear.
    const bool strictly_opposite =
        every_neighbour(bars, [in_order](const OhlcvBar& a, const OhlcvBar& b) { return in_order(b, a); });
    return strictly_opposite ? SortWork::reverse : SortWork::full;
}

// Introsort: in place, no allocation, O(n log n) comparisons at worst. With
// a poll the comparison counts itself first; its answers, and so the order
// the sort leaves, are the same.
template <class InOrder>
void introsort(std::span<OhlcvBar> bars, InOrder in_order, InterruptPoll* interrupt_poll) {
    if (interrupt_poll == nullptr) {
        std::sort(bars.begin(), bars.end(), in_order);
        return;
    }
    std::sort(bars.begin(), bars.end(), [&](const OhlcvBar& a, const OhlcvBar& b) {
        interrupt_poll->step();
        return in_order(a, b);
    });
}

} // namespace

SortWork sort_work(std::span<const OhlcvBar> bars, bool ascending) {
    return ascending ? sort_work_in(bars, opens_earlier) : sort_work_in(bars, opens_later);
}

void sort_bars(std::span<OhlcvBar> bars, bool ascending) {
    switch (sort_work(bars, ascending)) {
    case SortWork::none: return;
    case SortWork::reverse: std::reverse(bars.begin(), bars.end()); return;
    case SortWork::full: break;
    }
    if (ascending) {
        introsort(bars, opens_earlier, nullptr);
    } else {
        introsort(bars, opens_later, nullptr);
    }
}

void sort_bars_fully(std::span<OhlcvBar> bars, bool ascending) {
    InterruptPoll interrupt_poll;
    if (ascending) {
        introsort(bars, opens_earlier, &interrupt_poll);
    } else {
        introsort(bars, opens_later, &interrupt_poll);
    }
}

std::optional<std::string> sanity_check_bars(std::span<const OhlcvBar> bars) {
    if (bars.empty()) return std::string("ohlcv is empty");
    std::vector<const char*> problems;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (i % interrupt_poll_interval == 0 && i > 0) check_interrupt();
        const OhlcvBar& bar = bars[i];
        const OptionalInstant open_time = bar.open_time();
        const OptionalInstant close_time = bar.close_time();
        problems.clear();
        // None sorts before every instant, so a bar without a close time fails
        // the first check and one without an open time the fourth.
        if (close_time <= open_time) problems.push_back("close_time <= open_time");
        if (i > 0) {
            const OptionalInstant previous_open = bars[i - 1].open_time();
            const OptionalInstant previous_close = bars[i - 1].close_time();
            if (open_time < previous_close) problems.push_back("open_time < prev_bar.close_time");
            if (close_time <= previous_close) problems.push_back("close_time <= prev_bar.close_time");
            if (open_time <= previous_open) problems.push_back("open_time <= prev_bar.open_time");
        }
        if (std::isnan(bar.open)) problems.push_back("open is NaN");
        if (std::isnan(bar.high)) problems.push_back("high is NaN");
        if (std::isnan(bar.low)) problems.push_back("low is NaN");
        if (std::isnan(bar.close)) problems.push_back("close is NaN");
        if (std::isnan(bar.volume)) problems.push_back("volume is NaN");
        // A NaN compares false, so a NaN price is reported once, as NaN.
        if (bar.open <= 0) problems.push_back("open <= 0");
        if (bar.high <= 0) problems.push_back("high <= 0");
        if (bar.low <= 0) problems.push_back("low <= 0");
        if (bar.close <= 0) problems.push_back("close <= 0");
        if (bar.volume < 0) problems.push_back("volume < 0");
        // After the findings above, so that a bar they report keeps that report
        // as the start of its new one: a value of -inf is reported by both
        // kinds of check, a NaN by none of these.
        if (std::isinf(bar.open)) problems.push_back("open is infinite");
        if (std::isinf(bar.high)) problems.push_back("high is infinite");
        if (std::isinf(bar.low)) problems.push_back("low is infinite");
        if (std::isinf(bar.close)) problems.push_back("close is infinite");
        if (std::isinf(bar.volume)) problems.push_back("volume is infinite");
        if (bar.high < bar.low) problems.push_back("high < low");
        if (problems.empty()) continue;

        std::string report = "bar[" + std::to_string(i) + " | ";
        append_optional_instant_debug(report, open_time);
        report += " | ";
        append_optional_instant_debug(report, close_time);
        report += "]: ";
        for (std::size_t p = 0; p < problems.size(); ++p) {
            if (p > 0) report += ", ";
            report += problems[p];
        }
        return report;
    }
    return std::nullopt;
}

// ---- Resampling -------------------------------------------------------------

std::vector<OhlcvBar> resample_by_count(std::span<const OhlcvBar> bars, std::uint64_t count) {
    if (count == 0) return {bars.begin(), bars.end()};
    std::vector<OhlcvBar> result;
    result.reserve(bars.size() / count + (bars.size() % count != 0 ? 1 : 0));
    std::size_t start = 0;
    std::size_t next_check = interrupt_poll_interval; // Ctrl-C is checked once the bars reach it
    while (start < bars.size()) {
        // Written to avoid start + count, which a huge count would overflow.
        const std::size_t end = bars.size() - start <= count ? bars.size() : start + count;
        OhlcvBar bucket = bars[start];
        std::size_t i = start + 1;
        while (true) {
            // In runs that hold no call, so the light loop stays light.
            const std::size_t stop = std::min(end, std::max(next_check, i));
            for (; i < stop; ++i) bucket = bucket.merge_next(bars[i]);
            if (i >= next_check) {
                check_interrupt();
                next_check = i + interrupt_poll_interval;
            }
            if (i == end) break;
        }
        result.push_back(bucket);
        start = end;
    }
    return result;
}

std::vector<OhlcvBar> resample_by_duration(std::span<const OhlcvBar> bars, Duration length) {
    std::vector<OhlcvBar> result;
    if (bars.empty()) return result;
    const auto open_time_of = [](const OhlcvBar& bar) {
        const OptionalInstant open_time = bar.open_time();
        if (!open_time) fatal("Bar must have an open time");
        return *open_time;
    };
    OhlcvBar bucket = bars[0];
    Instant anchor = open_time_of(bars[0]);
    std::size_t i = 1;
    while (i < bars.size()) {
        // In runs that hold no call, so the light loop stays light.
        const std::size_t stop =
            bars.size() - i > interrupt_poll_interval ? i + interrupt_poll_interval : bars.size();
        for (; i < stop; ++i) {
            const Instant open_time = open_time_of(bars[i]);
            // A bar that opens before the anchor (unsorted input) joins the
            // bucket too; the merge rule then gives the bucket its earlier open.
            if (open_time < add(anchor, length)) {
                bucket = bucket.merge_next(bars[i]);
            } else {
                result.push_back(bucket);
                bucket = bars[i];
                anchor = open_time;
            }
        }
        if (i < bars.size()) check_interrupt();
    }
    result.push_back(bucket);
    return result;
}

namespace {

Instant aligned_key(const OhlcvBar& bar, std::size_t index, Timeframe timeframe) {
    const OptionalInstant open_time = bar.open_time();
    if (!open_time) {
        fatal("bar " + std::to_string(index) + " has no open time, which aligned resampling needs");
    }
    const std::uint64_t count = timeframe.count;
    switch (timeframe.kind) {
    case Timeframe::Kind::Years: return floor_years(*open_time, count);
    case Timeframe::Kind::Months: return floor_months(*open_time, count);
    case Timeframe::Kind::Weeks: return floor_weeks(*open_time, count);
    case Timeframe::Kind::Days: return floor_days(*open_time, count);
    case Timeframe::Kind::Hours: return floor_hours(*open_time, count);
    case Timeframe::Kind::Minutes: return floor_minutes(*open_time, count);
    case Timeframe::Kind::Seconds: return floor_seconds(*open_time, count);
    case Timeframe::Kind::Ticks:
    case Timeframe::Kind::Ranges:
    case Timeframe::Kind::Unknown: return *open_time;
    }
    return *open_time;
}

// Days and Hours buckets close at the end of their grid cell; the others keep
// the latest close time of their bars, which the merge already gave them.
void set_bucket_close_time(OhlcvBar& bucket, Instant key, Timeframe timeframe) {
    if (timeframe.kind == Timeframe::Kind::Days) {
        bucket.set_close_time(add(key, Duration::from_count(timeframe.count, DurationUnit::days)));
    } else if (timeframe.kind == Timeframe::Kind::Hours) {
        // Up to a day the hour grid restarts at midnight, so a count that does
        // not divide 24 leaves a short last cell each day (Hours(5): 20:00 to
        // midnight). Closing that cell at key + count hours would run past the
        // next day's first bucket and fail the sanity check; it closes at
        // midnight instead. A longer count's cells run unbroken from 1970 and
        // close a whole count after their start, as days do.
        std::uint64_t hours = timeframe.count;
        if (hours <= hours_per_day) {
            hours = std::min<std::uint64_t>(hours, hours_per_day - civil_from_instant(key).hour);
        }
        bucket.set_close_time(add(key, Duration::from_count(hours, DurationUnit::hours)));
    }
}

using WideSeconds = __int128;

WideSeconds floor_div_wide(WideSeconds value, WideSeconds divisor) {
    const WideSeconds quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The end of a cell of `count` units of `unit_seconds` from `start`: on a grid
// that restarts with each enclosing unit of `units_per_enclosing` units (a
// count that fits in one) no later than that unit's end, on the unbroken grid
// of a longer count a whole count later, as the floors have it.
template <std::int64_t unit_seconds, std::uint64_t units_per_enclosing>
WideSeconds clock_cell_end(WideSeconds start, std::uint64_t count) {
    const WideSeconds end = start + WideSeconds{count} * unit_seconds;
    if (count > units_per_enclosing) return end;
    constexpr WideSeconds enclosing_seconds = WideSeconds{units_per_enclosing} * unit_seconds;
    return std::min(end, (floor_div_wide(start, enclosing_seconds) + 1) * enclosing_seconds);
}

// Where the grid cell that starts at `key` ends: the earliest instant whose
// cell starts later, or, when every instant from `key` on lies in this cell,
// an instant after all of them. An open time in [key, end) floors to `key` on
// every grid, so the bars of a bucket are told by two comparisons instead of
// a floor each. Worked in 128 bits from the key alone, so it cannot fail: the
// range errors stay with the floors, which still run for every bar that opens
// a bucket.
Instant cell_end(Instant key, Timeframe timeframe) {
    constexpr Instant beyond_every_instant{std::numeric_limits<std::int64_t>::max(), 0};
    const WideSeconds start = key.seconds;
    const WideSeconds count = timeframe.count;
    WideSeconds end = 0; // in whole seconds; grid keys have no sub-second part
    switch (timeframe.kind) {
    case Timeframe::Kind::Days: end = start + count * seconds_per_day; break;
    case Timeframe::Kind::Weeks: end = start + count * 7 * seconds_per_day; break;
    case Timeframe::Kind::Hours: end = clock_cell_end<3600, hours_per_day>(start, timeframe.count); break;
    case Timeframe::Kind::Minutes: end = clock_cell_end<60, minutes_per_hour>(start, timeframe.count); break;
    case Timeframe::Kind::Seconds: end = clock_cell_end<1, seconds_per_minute>(start, timeframe.count); break;
    case Timeframe::Kind::Months: {
        const CivilDate date = civil_from_days(static_cast<std::int64_t>(floor_div_wide(start, seconds_per_day)));
        const WideSeconds next_index = (WideSeconds{date.year} - 1970) * 12 + (date.month - 1) + count;
        const WideSeconds year = 1970 + floor_div_wide(next_index, 12);
        if (year > latest_year) return beyond_every_instant;
        const auto month = static_cast<unsigned>(next_index - floor_div_wide(next_index, 12) * 12) + 1;
        end = WideSeconds{days_from_civil(static_cast<std::int64_t>(year), month, 1)} * seconds_per_day;
        break;
    }
    case Timeframe::Kind::Years: {
        const CivilDate date = civil_from_days(static_cast<std::int64_t>(floor_div_wide(start, seconds_per_day)));
        const WideSeconds year = WideSeconds{date.year} + count;
        if (year > latest_year) return beyond_every_instant;
        end = WideSeconds{days_from_civil(static_cast<std::int64_t>(year), 1, 1)} * seconds_per_day;
        break;
    }
    case Timeframe::Kind::Ticks:
    case Timeframe::Kind::Ranges:
    case Timeframe::Kind::Unknown:
        // The key is the open time itself: the cell holds that instant alone.
        return key.nanoseconds + 1 < static_cast<std::uint32_t>(nanoseconds_per_second)
                   ? Instant{key.seconds, key.nanoseconds + 1}
                   : Instant{key.seconds + 1, 0};
    }
    if (end > WideSeconds{Instant::latest().seconds}) return beyond_every_instant;
    return Instant{static_cast<std::int64_t>(end), 0};
}

// A time that resampling makes (a grid cell's start as open time, a Days or
// Hours cell's end as close time) that Python's datetime cannot hold would
// give a bar whose times cannot be read back: the resample fails instead,
// naming the bar that opened the bucket. Times the bars already had pass.
void check_made_times(const OhlcvBar& bucket, Instant key, const OhlcvBar& first_bar, std::size_t first_index,
                      Timeframe timeframe) {
    const auto refuse = [&](const char* what, Instant time) {
        fatal("bar " + std::to_string(first_index) + " starts a bucket that would " + what + " " + instant_text(time) +
              ", outside the years " + std::to_string(earliest_datetime_year) + " to " +
              std::to_string(latest_datetime_year) + " that a Python datetime holds");
    };
    if (!within_datetime_years(key) && first_bar.open_time() != key) refuse("open at", key);
    const bool close_time_made = timeframe.kind == Timeframe::Kind::Days || timeframe.kind == Timeframe::Kind::Hours;
    const OptionalInstant close_time = bucket.close_time();
    if (close_time_made && close_time && !within_datetime_years(*close_time)) refuse("close at", *close_time);
}

} // namespace

constexpr std::size_t resample_prefetch_distance = 16; // bars

std::vector<OhlcvBar> resample_aligned_utc(std::span<const OhlcvBar> bars, Timeframe timeframe) {
    std::vector<OhlcvBar> result;
    if (bars.empty()) return result;
    std::size_t bucket_first = 0; // the bar that opened the bucket
    const auto finish = [&](OhlcvBar& bucket, Instant key) {
        set_bucket_close_time(bucket, key, timeframe);
        check_made_times(bucket, key, bars[bucket_first], bucket_first, timeframe);
        result.push_back(bucket);
    };
    Instant key = aligned_key(bars[0], 0, timeframe);
    OhlcvBar bucket = bars[0];
    // The key never lies after the bar's own open time, so the bucket keeps it
    // and its first bar's open through every later merge.
    bucket.set_open_time(key);
    std::size_t i = 1;
    // Ctrl-C is checked once the bars reach this index, then a few thousand
    // bars later: a comparison per run of bars, not a count on every bar of
    // the light loop below.
    std::size_t next_check = interrupt_poll_interval;
    while (true) {
        if (i >= next_check) {
            check_interrupt();
            next_check = i + interrupt_poll_interval;
        }
        // The bars that open inside the bucket's cell, merged with the bucket
        // held in locals. They open no earlier than the bucket (the cell
        // start), so the merge rule leaves its open time and open alone; the
        // rest of the rule is written out as OhlcvBar::merge_next has it.
        const Instant end = cell_end(key, timeframe);
        OptionalInstant close_time = bucket.close_time();
        double close = bucket.close;
        double high = bucket.high;
        double low = bucket.low;
        double volume = bucket.volume;
        for (;;) {
            const std::size_t stop = std::min(bars.size(), next_check);
            for (; i < stop; ++i) {
                // A pass this light outruns the hardware's own prefetching of
                // 64-byte bars across 4 KiB pages: asked for a kilobyte ahead.
                if (bars.size() - i > resample_prefetch_distance) {
                    __builtin_prefetch(&bars[i + resample_prefetch_distance]);
                }
                const OhlcvBar& bar = bars[i];
                const OptionalInstant open_time = bar.open_time();
                if (!open_time || *open_time < key || !(*open_time < end)) break;
                const OptionalInstant bar_close_time = bar.close_time();
                if (bar_close_time > close_time || !close_time) {
                    close_time = bar_close_time;
                    close = bar.close;
                }
                high = (std::isnan(high) || bar.high > high) ? bar.high : high;
                low = (std::isnan(low) || bar.low < low) ? bar.low : low;
                volume = volume + bar.volume;
            }
            if (i != stop || stop == bars.size()) break; // a bar outside the cell, or no bar left
            check_interrupt();
            next_check = i + interrupt_poll_interval;
        }
        bucket.set_close_time(close_time);
        bucket.close = close;
        bucket.high = high;
        bucket.low = low;
        bucket.volume = volume;
        if (i == bars.size()) break;
        // A bar outside the cell (or without an open time, which the floor
        // reports with its index).
        const Instant bar_key = aligned_key(bars[i], i, timeframe);
        if (bar_key == key) {
            bucket = bucket.merge_next(bars[i]);
        } else {
            finish(bucket, key);
            key = bar_key;
            bucket = bars[i];
            bucket.set_open_time(key);
            bucket_first = i;
        }
        ++i;
    }
    finish(bucket, key);
    return result;
}

// ---- The series record ------------------------------------------------------

void Ohlcv::debug_fmt(std::string& out) const {
    out += "Ohlcv { bars: [";
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        if (i > 0) out += ", ";
        bars_[i].append_debug(out);
    }
    out += "], timeframe: ";
    append_timeframe_debug(out, timeframe_);
    out += " }";
}

std::optional<OhlcvBar> Ohlcv::bar_signed(std::int32_t index) const {
    // In 64 bits, so that a series longer than 2^31 bars cannot wrap a
    // negative index around to a positive one.
    const std::int64_t position = index < 0 ? index + static_cast<std::int64_t>(bars_.size()) : index;
    if (position < 0) return std::nullopt;
    return bar(static_cast<std::uint64_t>(position));
}

std::vector<OhlcvBar> Ohlcv::slice(std::uint64_t start, std::uint64_t end) const {
    if (end < start) {
        fatal("slice index starts at " + std::to_string(start) + " but ends at " + std::to_string(end));
    }
    if (end > bars_.size()) {
        fatal("range end index " + std::to_string(end) + " out of range for slice of length " +
              std::to_string(bars_.size()));
    }
    return copy_bars(std::span<const OhlcvBar>(bars_).subspan(start, end - start));
}

std::unique_ptr<OhlcvReader> Ohlcv::into_box() && { return std::make_unique<Ohlcv>(std::move(*this)); }
std::unique_ptr<OhlcvReader> Ohlcv::clone_box() const { return std::make_unique<Ohlcv>(*this); }

TimeColumn Ohlcv::open_time() const { return open_time_column(bars_); }
TimeColumn Ohlcv::close_time() const { return close_time_column(bars_); }
PriceColumn Ohlcv::open() const { return price_column(bars_, &OhlcvBar::open); }
PriceColumn Ohlcv::high() const { return price_column(bars_, &OhlcvBar::high); }
PriceColumn Ohlcv::low() const { return price_column(bars_, &OhlcvBar::low); }
PriceColumn Ohlcv::close() const { return price_column(bars_, &OhlcvBar::close); }
PriceColumn Ohlcv::volume() const { return price_column(bars_, &OhlcvBar::volume); }

namespace {

// The first index whose bar `matches`, scanned in runs.
template <class Matches>
std::optional<std::uint64_t> find_bar(std::span<const OhlcvBar> bars, Matches matches) {
    std::optional<std::uint64_t> found;
    for_each_run(bars.size(), [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) {
            if (matches(bars[i])) {
                found = i;
                return false;
            }
        }
        return true;
    });
    return found;
}

} // namespace

std::optional<std::uint64_t> Ohlcv::find_open_time_eq(Instant time) const {
    return find_bar(bars_, [time](const OhlcvBar& bar) { return bar.open_time() == time; });
}

std::optional<std::uint64_t> Ohlcv::find_open_time_geq(Instant time) const {
    return find_bar(bars_, [time](const OhlcvBar& bar) {
        const OptionalInstant open_time = bar.open_time();
        return open_time && *open_time >= time;
    });
}

Ohlcv Ohlcv::head(std::uint64_t count) const {
    const std::size_t taken = std::min<std::uint64_t>(count, bars_.size());
    return Ohlcv(slice(0, taken), timeframe_);
}

Ohlcv Ohlcv::tail(std::uint64_t count) const {
    const std::size_t taken = std::min<std::uint64_t>(count, bars_.size());
    return Ohlcv(slice(bars_.size() - taken, bars_.size()), timeframe_);
}

Ohlcv Ohlcv::slice_with_step(std::int64_t start, std::int64_t stop, std::int64_t step) const {
    // The interpreter's own message for a zero step.
    if (step == 0) fatal("slice step cannot be zero");
    if (step < 0) fatal("Negative step is not supported");
    const auto length = static_cast<std::int64_t>(bars_.size());
    const auto clamp_bound = [length](std::int64_t bound) {
        if (bound < 0) return std::max<std::int64_t>(bound + length, 0);
        return std::min(bound, length);
    };
    const std::int64_t first = clamp_bound(start);
    const std::int64_t end = clamp_bound(stop);
    std::vector<OhlcvBar> selected;
    if (end > first) {
        const std::int64_t count = (end - first - 1) / step + 1;
        selected.reserve(static_cast<std::size_t>(count));
        for_each_run(static_cast<std::uint64_t>(count), [&](std::uint64_t from, std::uint64_t to) {
            for (std::uint64_t k = from; k < to; ++k) {
                selected.push_back(bars_[static_cast<std::size_t>(first) + k * static_cast<std::size_t>(step)]);
            }
        });
    }
    return Ohlcv(std::move(selected), timeframe_);
}

namespace {

// Resampling merges bars into longer ones: to a shorter period it would only
// relabel them (daily bars called 7m, then annualised as such).
void refuse_shorter_period(Timeframe series_period, Timeframe requested) {
    if (!is_shorter_period(requested, series_period)) return;
    Error error(ErrorKind::value, "Cannot resample " + timeframe_text(series_period) + " bars to " +
                                      timeframe_text(requested) + ", a shorter period");
    error.add_note("resampling merges bars into longer ones and never splits one: resample to " +
                   timeframe_text(series_period) +
                   " or longer (a month counts as 30 days here, a year as 365). If the series' timeframe is not its "
                   "bars' real period, set the real one first: bars.timeframe = Timeframe.Minutes(1), say");
    throw error;
}

} // namespace

Ohlcv Ohlcv::resample(Timeframe timeframe, bool align_utc) const {
    refuse_shorter_period(timeframe_, timeframe);
    if (timeframe.counts_bars()) return Ohlcv(resample_by_count(bars_, timeframe.count), timeframe);
    // With alignment too: keyed on each bar's own open time, an Unknown period
    // would give the bars back merged only where open times repeat, labelled
    // as if resampled, and a mistyped period would go unnoticed.
    if (timeframe.kind == Timeframe::Kind::Unknown) fatal(std::string(unknown_timeframe_message));
    if (align_utc) return Ohlcv(resample_aligned_utc(bars_, timeframe), timeframe);
    return Ohlcv(resample_by_duration(bars_, timeframe_duration_or_fatal(timeframe)), timeframe);
}

void Ohlcv::reverse() {
    // The pairs std::reverse swaps, from the ends inwards, in runs with Ctrl-C
    // checks between them. Stopped part-way, it swaps back the pairs it
    // swapped, which takes no longer than swapping them did.
    if (bars_.empty()) return;
    const std::size_t last = bars_.size() - 1;
    std::size_t swapped = 0;
    try {
        for_each_run(bars_.size() / 2, [&](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t i = first; i < end; ++i) std::swap(bars_[i], bars_[last - i]);
            swapped = end;
        });
    } catch (...) {
        for (std::size_t i = 0; i < swapped; ++i) std::swap(bars_[i], bars_[last - i]);
        throw;
    }
}

void Ohlcv::append_in_room(std::span<const OhlcvBar> bars) {
    if (bars.size() > room()) fatal("bars appended in place need room for them");
    const std::size_t kept = bars_.size();
    try {
        append_bars(bars_, bars);
    } catch (...) {
        bars_.erase(bars_.begin() + static_cast<std::ptrdiff_t>(kept), bars_.end());
        throw;
    }
}

std::optional<OhlcvBar> Ohlcv::pop() noexcept {
    if (bars_.empty()) return std::nullopt;
    const OhlcvBar last = bars_.back();
    bars_.pop_back();
    return last;
}

std::optional<OhlcvBar> Ohlcv::shift() noexcept {
    if (bars_.empty()) return std::nullopt;
    const OhlcvBar first = bars_.front();
    bars_.erase(bars_.begin());
    return first;
}

} // namespace kovalt
