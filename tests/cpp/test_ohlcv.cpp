// Price bars and bar series: the merge rule, debug texts, the read interface in
// both forms, sorting, the sanity check, slicing and the three resamplers.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "check.hpp"
#include "base/error.hpp"
#include "market/ohlcv.hpp"

namespace {

using kovalt::ArcOhlcv;
using kovalt::Instant;
using kovalt::Ohlcv;
using kovalt::OhlcvBar;
using kovalt::OptionalInstant;
using kovalt::Timeframe;
using kovalt::utc;

// Quiet NaN marks a missing price or volume; helpers below spot it with `value != value`, since
// NaN compares unequal to itself.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// Used only to feed infinite open and close prices to the sanity check, where negative infinity is
// reported both as `<= 0` and as infinite.
constexpr double inf_value = std::numeric_limits<double>::infinity();
// Passed as the stop, the largest int64 is clamped to the series length: {0, slice_end, 1} over
// five bars yields all five.
constexpr std::int64_t slice_end = std::numeric_limits<std::int64_t>::max(); // None as stop

// "fatal: <message>", "value: <message>", or "no error".
template <class Call>
std::string error_text(Call&& call) {
    // Only kovalt::Error is caught, so any other exception escapes and fails the whole test run
    // rather than producing text.
    try {
        // The call's result is thrown away; callers cast to void to say so.
        call();
    } catch (const kovalt::Error& error) {
        // Any kind other than fatal is printed as "value: ", so the text tells fatal errors apart
        // from all others but not the others from each other.
        return std::string(error.kind() == kovalt::ErrorKind::fatal ? "fatal: " : "value: ") + error.message();
    }
    // Reached only when the call returns normally.
    return "no error";
}

// A valid bar whose open price names it, so orders read as "1 2 3".
OhlcvBar bar_named(double name, OptionalInstant open_time, OptionalInstant close_time = std::nullopt) {
    // Fields are open = close = name, high = name + 1, low = name / 2, volume 10: name 4 gives 4,
    // 5, 2, 4, 10. For a positive name the prices are positive with high above low, and the fixed
    // volume 10 is why three merged bars carry volume 30.
    return OhlcvBar(open_time, close_time, name, name + 1, name / 2, name, 10);
}

// The names (open prices) of the bars in order.
std::string names(std::span<const OhlcvBar> bars) {
    // An empty span gives an empty string, which the slice and sort cases compare against "".
    std::string out;
    for (const OhlcvBar& bar : bars) {
        if (!out.empty()) out += ' ';
        // The cast drops the fraction so whole-number names print as "3" and not "3.000000"; every
        // name used is whole.
        out += std::to_string(static_cast<long long>(bar.open));
    }
    return out;
}

// Open and close times of the bars, "open>close" in instant text.
std::string spans(std::span<const OhlcvBar> bars) {
    // Built like names, but from the two times, so bucket boundaries can be compared as text.
    std::string out;
    for (const OhlcvBar& bar : bars) {
        if (!out.empty()) out += ' ';
        // Each time prints as "Some(<instant>)" or "None", matching the expected strings below.
        out += kovalt::optional_instant_debug(bar.open_time()) + ">" + kovalt::optional_instant_debug(bar.close_time());
    }
    return out;
}

// All instants fall on 2024-01-01 UTC; code that needs to cross midnight adds a Duration instead
// of passing an hour past 23.
Instant at(unsigned hour, unsigned minute = 0) { return utc(2024, 1, 1, hour, minute); }

// Hourly bars from `first_hour`, each closing when the next opens.
std::vector<OhlcvBar> hourly_bars(unsigned first_hour, unsigned count) {
    // Adding whole hours to one start lets a run cross midnight: hourly_bars(18, 8) opens bars
    // from 18:00 through 01:00 next day.
    std::vector<OhlcvBar> bars;
    for (unsigned i = 0; i < count; ++i) {
        const Instant open = kovalt::add(at(first_hour), kovalt::Duration::from_hours(i));
        // Names start at 1, and each bar closes exactly when the next opens, a layout the sanity
        // check accepts because it only flags an open before the previous close.
        bars.push_back(bar_named(i + 1, open, kovalt::add(open, kovalt::Duration::from_hours(1))));
    }
    return bars;
}

// "open_time close_time open high low close volume", times as hours.
std::string merge_summary(const OhlcvBar& merged) {
    // Only the hour of day is printed, so merge cases must stay within one day on whole hours; a
    // missing time prints "-".
    const auto hour = [](OptionalInstant time) {
        return time ? std::to_string(kovalt::civil_from_instant(*time).hour) + "h" : std::string("-");
    };
    const auto number = [](double value) {
        // `value != value` holds only for NaN, which prints "nan"; any other value is truncated to
        // a whole number.
        return value != value ? std::string("nan") : std::to_string(static_cast<long long>(value));
    };
    // Field order here is the one the expected strings in merge_rule and merge_next_rule are
    // written in.
    return hour(merged.open_time()) + " " + hour(merged.close_time()) + " " + number(merged.open) + " " +
           number(merged.high) + " " + number(merged.low) + " " + number(merged.close) + " " + number(merged.volume);
}

} // namespace

// ---- The bar ----------------------------------------------------------------

TEST(bar_debug_text) {
    // A default bar has no times and every number NaN.
    CHECK_EQ(OhlcvBar().debug_text(), "OhlcvBar { open_time: None, close_time: None, open: NaN, high: NaN, low: NaN, "
                                      "close: NaN, volume: NaN }");
    // A set open time with no close time shows the Some/None forms side by side in one text.
    const OhlcvBar bar(utc(2024, 1, 1), std::nullopt, 1, 2, 0.5, 1.5, 100);
    CHECK_EQ(bar.debug_text(), "OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), close_time: None, open: 1.0, "
                               "high: 2.0, low: 0.5, close: 1.5, volume: 100.0 }");
    // Pins the bar's layout at 64 bytes, five doubles plus both times, so a change to how the
    // times are stored shows up here.
    CHECK_EQ(sizeof(OhlcvBar), 64u);
}

TEST(bar_times_survive_packing) {
    // One bar is reused; each pass overwrites both times, so a value left over from the previous
    // pass would fail the check.
    OhlcvBar bar;
    for (const OptionalInstant time : {OptionalInstant{Instant::earliest()}, OptionalInstant{Instant::latest()},
                                       OptionalInstant{Instant{-1, 999'999'999}}, OptionalInstant{}}) {
        bar.set_open_time(time);
        bar.set_close_time(time);
        // Both getters must return exactly what was set, including the extreme instants and the
        // empty one.
        CHECK((bar.open_time() == time && bar.close_time() == time));
    }
}

// Worked first case: other opens earlier (1h) so its open time and open price 9 win; other closes
// later (4h) so its close 8 wins; high max(5, 6) = 6, low min(2, 1) = 1, volume 1 + 2 = 3.
TEST(merge_rule) {
    struct Case {
        OhlcvBar self, other;
        std::string_view expected; // open_time, close_time, open, high, low, close, volume
    };
    // An empty optional, which the merge treats as earlier than any instant.
    const OptionalInstant none;
    const Case cases[] = {
        // Earlier open and later close win; ties keep the receiver.
        {OhlcvBar(at(2), at(3), 1, 5, 2, 3, 1), OhlcvBar(at(1), at(4), 9, 6, 1, 8, 2), "1h 4h 9 6 1 8 3"},
        {OhlcvBar(at(1), at(3), 1, 5, 2, 3, 1), OhlcvBar(at(1), at(3), 9, 4, 3, 8, 2), "1h 3h 1 5 2 3 3"},
        // None counts as earlier than every instant, on both sides.
        {OhlcvBar(none, none, 1, 5, 2, 3, 1), OhlcvBar(at(1), at(2), 9, 5, 2, 8, 2), "- 2h 1 5 2 8 3"},
        {OhlcvBar(at(1), none, 1, 5, 2, 3, 1), OhlcvBar(none, none, 9, 5, 2, 8, 2), "- - 9 5 2 3 3"},
        // NaN highs and lows give way; a NaN volume spreads.
        {OhlcvBar(at(1), at(2), 1, nan_value, nan_value, 3, 3), OhlcvBar(at(1), at(2), 1, 5, 4, 3, nan_value),
         "1h 2h 1 5 4 3 nan"},
        {OhlcvBar(at(1), at(2), 1, 5, 4, 3, 3), OhlcvBar(at(1), at(2), 1, nan_value, nan_value, 3, 3),
         "1h 2h 1 5 4 3 6"},
    };
    // Each case merges self with other and compares the summary text.
    for (const Case& c : cases) CHECK_EQ(merge_summary(c.self.merge(c.other)), c.expected);
}

// merge_next differs from merge only when neither bar has a close time; then it takes the next
// bar's close price, as the first two cases show (3 versus 8).
TEST(merge_next_rule) {
    struct Case {
        OhlcvBar self, other;
        std::string_view merge, merge_next; // as in merge_rule
    };
    const OptionalInstant none;
    // In the last case other opens earlier at 0h, so its open price 9 wins, while the tied 3h
    // close keeps the receiver's close 3.
    const Case cases[] = {
        // Neither has a close time: merge keeps self's close, merge_next takes the next bar's.
        {OhlcvBar(at(1), none, 1, 5, 2, 3, 1), OhlcvBar(at(2), none, 9, 6, 1, 8, 2), "1h - 1 6 1 3 3",
         "1h - 1 6 1 8 3"},
        {OhlcvBar(none, none, 1, 5, 2, 3, 1), OhlcvBar(none, none, 9, 5, 2, 8, 2), "- - 1 5 2 3 3", "- - 1 5 2 8 3"},
        // Otherwise the same rule.
        {OhlcvBar(at(1), none, 1, 5, 2, 3, 1), OhlcvBar(at(2), at(3), 9, 5, 2, 8, 2), "1h 3h 1 5 2 8 3",
         "1h 3h 1 5 2 8 3"},
        {OhlcvBar(at(1), at(3), 1, 5, 2, 3, 1), OhlcvBar(at(2), none, 9, 5, 2, 8, 2), "1h 3h 1 5 2 3 3",
         "1h 3h 1 5 2 3 3"},
        {OhlcvBar(at(1), at(3), 1, 5, 2, 3, 1), OhlcvBar(at(0), at(3), 9, 5, 2, 8, 2), "0h 3h 9 5 2 3 3",
         "0h 3h 9 5 2 3 3"},
    };
    // Both operations run on the same pair so each case shows where they agree and where they
    // part.
    for (const Case& c : cases) {
        CHECK_EQ(merge_summary(c.self.merge(c.other)), c.merge);
        CHECK_EQ(merge_summary(c.self.merge_next(c.other)), c.merge_next);
    }
}

// ---- The read interface, in both forms ---------------------------------------

TEST(empty_series_through_both_forms) {
    // A default plain series and a default shared series must behave the same when empty.
    const Ohlcv plain;
    const ArcOhlcv shared;
    // Going through the base pointer checks the virtual read interface, not the concrete
    // overloads.
    for (const kovalt::OhlcvReader* reader : {static_cast<const kovalt::OhlcvReader*>(&plain),
                                              static_cast<const kovalt::OhlcvReader*>(&shared)}) {
        CHECK_EQ(reader->len(), 0u);
        // Negative and zero indexes into an empty series give no bar rather than wrapping or
        // failing.
        CHECK(!reader->bar(0) && !reader->bar_signed(-1) && !reader->bar_signed(0));
        CHECK(reader->bars().empty() && reader->open_time().empty() && reader->volume().empty());
        CHECK(reader->columns().close_time.empty());
        CHECK(reader->slice(0, 0).empty());
        CHECK(!reader->find_open_time_eq(at(1)) && !reader->find_open_time_geq(at(1)));
        // An empty series is itself a sanity finding, not a pass.
        CHECK((reader->sanity_check() == std::optional<std::string>("ohlcv is empty")));
        CHECK((reader->timeframe() == Timeframe::Unknown()));
    }
    CHECK_EQ(plain.debug_text(), "Ohlcv { bars: [], timeframe: Unknown }");
    // The shared form wraps the plain text and adds its poisoned flag.
    CHECK_EQ(shared.debug_text(), "ArcOhlcv { data: Ohlcv { bars: [], timeframe: Unknown }, poisoned: false }");
}

TEST(indexing_from_either_end) {
    // Three bars named 1, 2, 3 at hours 1, 2, 3.
    const Ohlcv series({bar_named(1, at(1)), bar_named(2, at(2)), bar_named(3, at(3))}, Timeframe::Hours(1));
    struct Case {
        std::int32_t index;
        double name; // 0: none
    };
    // Negative indexes count from the end: -1 is the last bar (3), -3 the first (1), -4 is past
    // the start; int32 min must also give no bar.
    static constexpr Case cases[] = {{0, 1}, {2, 3}, {3, 0}, {-1, 3}, {-3, 1}, {-4, 0},
                                     {std::numeric_limits<std::int32_t>::min(), 0}};
    for (const Case& c : cases) {
        const auto bar = series.bar_signed(c.index);
        // Name 0 stands for no bar, which works because no bar here is named 0.
        CHECK_EQ(bar ? bar->open : 0.0, c.name);
    }
    // The unsigned form has no negative indexes; 3 is one past the end.
    CHECK(!series.bar(3) && series.bar(2)->open == 3);
    // A series built with a timeframe prints it after the bars.
    CHECK(series.debug_text().ends_with(" }], timeframe: Hours(1) }"));
}

// Slices are half-open: (1, 3) covers the bars named 2 and 3.
TEST(reader_slice_bounds) {
    const Ohlcv series({bar_named(1, at(1)), bar_named(2, at(2)), bar_named(3, at(3))});
    CHECK_EQ(names(series.slice(1, 3)), "2 3");
    CHECK(series.slice(3, 3).empty());
    // A start past the end is fatal with its own message.
    CHECK_EQ(error_text([&] { (void)series.slice(2, 1); }), "fatal: slice index starts at 2 but ends at 1");
    // An end beyond the length is fatal even when the start is valid.
    CHECK_EQ(error_text([&] { (void)series.slice(0, 4); }),
             "fatal: range end index 4 out of range for slice of length 3");
}

// Both searches walk the bars in stored order and return the first match, so they work on unsorted
// data.
TEST(open_time_searches_scan_in_series_order) {
    // Unsorted, with a bar lacking an open time first.
    const Ohlcv series({bar_named(1, std::nullopt), bar_named(2, at(3)), bar_named(3, at(1)), bar_named(4, at(2))});
    // Index 0 has no open time and is never at or after a target, so the first match for 2h is 3h
    // at index 1.
    CHECK((series.find_open_time_geq(at(2)) == std::optional<std::uint64_t>(1)));
    // Even the earliest target skips the bar without an open time.
    CHECK((series.find_open_time_geq(at(0)) == std::optional<std::uint64_t>(1)));
    CHECK((series.find_open_time_geq(at(3)) == std::optional<std::uint64_t>(1))); // at is at or after
    // Exact match: 2h is the bar at index 3.
    CHECK((series.find_open_time_eq(at(2)) == std::optional<std::uint64_t>(3)));
    // No bar opens at 5h and none at or after 4h.
    CHECK(!series.find_open_time_eq(at(5)) && !series.find_open_time_geq(at(4)));
}

TEST(clone_box_copies_a_record_but_shares_a_series) {
    // The plain clone is a separate copy, so pushing onto the original after cloning leaves the
    // clone at one bar.
    Ohlcv plain({bar_named(1, at(1))});
    const auto plain_clone = plain.clone_box();
    plain.push(bar_named(2, at(2)));
    CHECK_EQ(plain_clone->len(), 1u);
    // as_any exposes the concrete type as a variant of pointers.
    CHECK(std::holds_alternative<const Ohlcv*>(plain_clone->as_any()));

    // The shared clone is another handle on the same bars, so the later push is seen through it
    // (length 2) and the handle count is 2.
    ArcOhlcv shared(Ohlcv({bar_named(1, at(1))}));
    const auto shared_clone = shared.clone_box();
    shared.push(bar_named(2, at(2)));
    CHECK_EQ(shared_clone->len(), 2u);
    CHECK_EQ(shared.handle_count(), 2);
    const auto* recovered = std::get<const ArcOhlcv*>(shared_clone->as_any());
    // The recovered pointer must still refer to the series the original handle uses.
    CHECK(recovered->shares_series_with(shared));

    // into_box consumes the plain series, which by then holds both pushed bars.
    const auto boxed = std::move(plain).into_box();
    CHECK_EQ(boxed->len(), 2u);
}

TEST(shared_series_changes_are_seen_through_every_handle) {
    ArcOhlcv first;
    // Copying a handle shares the series; every change below made through one is read through the
    // other.
    ArcOhlcv second = first;
    const OhlcvBar bars[] = {bar_named(1, at(1)), bar_named(2, at(2)), bar_named(3, at(3))};
    first.push_many(bars);
    second.set_timeframe(Timeframe::Days(1));
    CHECK_EQ(kovalt::timeframe_text(first.timeframe()), "1D");
    // pop takes the last bar (3) and shift the first (1), leaving only 2.
    CHECK_EQ(second.pop()->open, 3.0);
    CHECK_EQ(first.shift()->open, 1.0);
    CHECK_EQ(names(second.bars()), "2");

    // The copy is taken before the write, so a series extended by itself doubles.
    first.push(bar_named(3, at(3)));
    // Extending with itself appends "2 3" once, giving "2 3 2 3" instead of growing without end.
    first.extend(second);
    CHECK_EQ(names(second.bars()), "2 3 2 3");
    // Reversal in place is likewise seen through the other handle.
    first.reverse();
    CHECK_EQ(names(second.bars()), "3 2 3 2");

    // Independent results do not follow later changes.
    const Ohlcv head = first.head(10);
    first.clear();
    CHECK_EQ(names(head.view()), "3 2 3 2");
    CHECK_EQ(second.len(), 0u);
    CHECK((second.timeframe() == Timeframe::Days(1)));
    // On an empty series pop and shift give no bar instead of failing.
    CHECK(!first.pop() && !first.shift());
    CHECK(!second.is_poisoned());
}

TEST(head_tail_and_stepped_slices) {
    std::vector<OhlcvBar> five;
    // Five bars named 0 to 4 opening at hours 0 to 4.
    for (int i = 0; i < 5; ++i) five.push_back(bar_named(i, at(static_cast<unsigned>(i))));
    const ArcOhlcv series(Ohlcv(five, Timeframe::Minutes(5)));

    // head and tail clamp a count beyond the length to the whole series.
    CHECK_EQ(names(series.head(2).view()), "0 1");
    CHECK_EQ(names(series.head(10).view()), "0 1 2 3 4");
    CHECK_EQ(names(series.tail(2).view()), "3 4");
    // An empty tail still carries the series timeframe.
    const Ohlcv none = series.tail(0);
    CHECK(none.len() == 0 && none.timeframe() == Timeframe::Minutes(5));

    struct Case {
        std::int64_t start, stop, step;
        std::string_view names;
    };
    // Negative starts count from the end (-2 gives 3 4); -100 clamps to 0; a step as large as
    // int64 max keeps only the first bar; an empty or out-of-range window gives nothing.
    static constexpr Case cases[] = {
        {1, 3, 1, "1 2"},          {-2, slice_end, 1, "3 4"}, {0, slice_end, 1, "0 1 2 3 4"},
        {0, 4, 2, "0 2"},          {0, slice_end, 3, "0 3"},  {1, slice_end, 2, "1 3"},
        {3, 1, 1, ""},             {7, 9, 1, ""},             {-100, 2, 1, "0 1"},
        {0, slice_end, slice_end, "0"},
        {std::numeric_limits<std::int64_t>::min(), -1, 1, "0 1 2 3"},
    };
    for (const Case& c : cases) {
        // Every slice keeps the source timeframe whatever bars it selects.
        const Ohlcv sliced = series.slice_with_step(c.start, c.stop, c.step);
        CHECK_EQ(names(sliced.view()), c.names);
        CHECK((sliced.timeframe() == Timeframe::Minutes(5)));
    }
    // A zero step and any negative step are both fatal.
    CHECK_EQ(error_text([&] { (void)series.slice_with_step(0, 5, 0); }), "fatal: slice step cannot be zero");
    CHECK_EQ(error_text([&] { (void)series.slice_with_step(slice_end, std::numeric_limits<std::int64_t>::min(), -1); }),
             "fatal: Negative step is not supported");
}

TEST(columns_round_trip_and_checked_lengths) {
    // The second bar lacks an open time and has NaN volume, so the round trip must carry missing
    // values too.
    const Ohlcv series({OhlcvBar(at(1), at(2), 1, 2, 0.5, 1.5, 10), OhlcvBar(std::nullopt, at(3), 2, 3, 1, 2, nan_value)});
    const kovalt::OhlcvColumns columns = series.columns();
    // columns() splits the bars into one vector per field, missing open times kept as empty
    // optionals.
    CHECK((columns.open_time == kovalt::TimeColumn{at(1), std::nullopt}));
    CHECK((columns.high == kovalt::PriceColumn{2, 3}));

    kovalt::OptionalOhlcvColumns present;
    // Turns each column into a plain std::vector, the form the optional-columns record takes.
    const auto plain = [](const auto& column) { return std::vector(column.begin(), column.end()); };
    present.open_time = plain(columns.open_time);
    present.close_time = plain(columns.close_time);
    present.open = plain(columns.open);
    present.high = plain(columns.high);
    present.low = plain(columns.low);
    present.close = plain(columns.close);
    present.volume = plain(columns.volume);
    // Compared as debug text because the NaN volume would never compare equal as a number.
    CHECK_EQ(Ohlcv(kovalt::bars_from_columns(present)).debug_text(), series.debug_text());

    kovalt::OptionalOhlcvColumns close_only;
    // With only a close column, the other fields come out as NaN prices and no times, as the next
    // check shows.
    close_only.close = std::vector<double>{1, 2, 3, 4};
    const auto bars = kovalt::bars_from_columns(close_only);
    CHECK_EQ(bars.size(), 4u);
    CHECK(bars[3].close == 4 && bars[3].open != bars[3].open && !bars[3].open_time());

    // No columns at all gives no bars.
    CHECK(kovalt::bars_from_columns({}).empty());

    // The first present column (open_time, length 3) fixes the common length; open with 2 elements
    // then fails the assertion.
    kovalt::OptionalOhlcvColumns uneven;
    uneven.open_time = std::vector<OptionalInstant>(3);
    uneven.open = std::vector<double>{1, 2};
    CHECK_EQ(error_text([&] { (void)kovalt::bars_from_columns(uneven); }),
             "fatal: assertion failed: column `open` is missing or has the common length 3, but it has 2 elements");
}

// ---- Sorting ----------------------------------------------------------------

TEST(sort_orders_by_open_time_with_none_first) {
    struct Case {
        // Bar i is named i + 1, so names show where each input position ended up.
        std::vector<OptionalInstant> open_times; // bar i is named i + 1
        bool ascending;
        std::string_view names;
    };
    // Missing open times sort first when ascending and last when descending: [3h, None, 1h]
    // ascending is "2 3 1", descending "1 3 2".
    const std::vector<Case> cases = {
        {{at(3), std::nullopt, at(1)}, true, "2 3 1"},
        {{at(3), std::nullopt, at(1)}, false, "1 3 2"},
        // Already in order, equal keys included: left exactly as it is.
        {{std::nullopt, std::nullopt, at(1), at(1), at(2)}, true, "1 2 3 4 5"},
        {{at(2), at(1), at(1), std::nullopt, std::nullopt}, false, "1 2 3 4 5"},
        // Strictly the other way round: reversed.
        {{at(4), at(3), at(2), at(1), std::nullopt}, true, "5 4 3 2 1"},
        {{}, true, ""},
    };
    for (const Case& c : cases) {
        std::vector<OhlcvBar> bars;
        // Names follow input position so the output order can be read back.
        for (std::size_t i = 0; i < c.open_times.size(); ++i) bars.push_back(bar_named(double(i + 1), c.open_times[i]));
        kovalt::sort_bars(bars, c.ascending);
        CHECK_EQ(names(bars), c.names);
    }
}

TEST(sort_agrees_with_a_stable_reference_on_keys) {
    // A fixed seed keeps the run repeatable.
    std::mt19937_64 random(7);
    std::vector<OhlcvBar> bars;
    for (int i = 0; i < 5000; ++i) {
        const auto minute = static_cast<unsigned>(random() % 400);
        // Minutes below 20 give no open time (about one bar in twenty); the rest fall on
        // 1969-12-31, before the epoch, with hours 0 to 6.
        bars.push_back(bar_named(i, minute < 20 ? OptionalInstant{} : OptionalInstant{utc(1969, 12, 31, minute / 60, minute % 60)}));
    }
    for (const bool ascending : {true, false}) {
        std::vector<OhlcvBar> sorted = bars;
        std::vector<OhlcvBar> reference = bars;
        kovalt::sort_bars(sorted, ascending);
        // The sort need not be stable, so only the keys are compared with this stable reference.
        std::stable_sort(reference.begin(), reference.end(), [ascending](const OhlcvBar& a, const OhlcvBar& b) {
            return ascending ? a.open_time() < b.open_time() : a.open_time() > b.open_time();
        });
        bool same_keys = true;
        for (std::size_t i = 0; i < bars.size(); ++i) same_keys &= sorted[i].open_time() == reference[i].open_time();
        CHECK(same_keys);
        std::vector<double> sorted_names;
        for (const OhlcvBar& bar : sorted) sorted_names.push_back(bar.open);
        std::sort(sorted_names.begin(), sorted_names.end());
        // Names are all distinct, so no duplicate among 5000 sorted names means the output is a
        // permutation of the input.
        CHECK(std::adjacent_find(sorted_names.begin(), sorted_names.end()) == sorted_names.end()); // a permutation
    }
}

TEST(a_shared_series_sorts_equal_keys_as_the_in_place_sort_did) {
    // The shared series sorts a copy, with the lock free, and hands it over;
    // the order, equal open times included, must be the one the sort in place
    // under the lock gave: std::sort over the bars by open time.
    std::mt19937_64 random(11);
    for (int round = 0; round < 20; ++round) {
        std::vector<OhlcvBar> bars;
        // Rounds 0 to 3 use 0 to 3 bars for the small edge cases; later rounds draw up to 19999
        // bars.
        const auto count = round < 4 ? round : static_cast<int>(random() % 20000);
        // With distinct equal to 1 every minute is 0, so every bar lacks an open time.
        const auto distinct = 1 + random() % 50; // many bars share an open time
        for (int i = 0; i < count; ++i) {
            // Minute 0 maps to a missing open time.
            const auto minute = static_cast<unsigned>(random() % distinct);
            bars.push_back(bar_named(i, minute == 0 ? OptionalInstant{} : OptionalInstant{utc(2024, 1, 1, 0, minute)}));
        }
        for (const bool ascending : {true, false}) {
            std::vector<OhlcvBar> reference = bars;
            const auto in_order = [ascending](const OhlcvBar& a, const OhlcvBar& b) {
                return ascending ? a.open_time() < b.open_time() : a.open_time() > b.open_time();
            };
            // The sort as it was: in order already, strictly the other way
            // round (reversed), or introsort in place.
            if (!std::is_sorted(reference.begin(), reference.end(), in_order)) {
                // A pair where b is not strictly before a in the requested order breaks the
                // strictly-opposite run; finding none means the input runs strictly the wrong way.
                const bool strictly_opposite =
                    std::adjacent_find(reference.begin(), reference.end(), [&](const OhlcvBar& a, const OhlcvBar& b) {
                        return !in_order(b, a);
                    }) == reference.end();
                if (strictly_opposite) {
                    std::reverse(reference.begin(), reference.end());
                } else {
                    // std::sort is not stable, so the order among equal keys depends on it; the
                    // shared sort must land on that same order.
                    std::sort(reference.begin(), reference.end(), in_order);
                }
            }
            // Each direction gets a fresh shared series built from the unsorted bars.
            ArcOhlcv shared{Ohlcv(bars)};
            shared.sort(ascending);
            CHECK_EQ(names(shared.bars()), names(reference));
        }
    }
}

// ---- Sanity check -----------------------------------------------------------

TEST(sanity_check_time_checks) {
    struct Case {
        OptionalInstant open_time, close_time, previous_open, previous_close;
        std::string_view messages;
    };
    const OptionalInstant none;
    // Messages are listed in a fixed order; a missing close time counts as earlier than any
    // instant, so it fails both close checks, and a missing open fails both open checks.
    const Case cases[] = {
        {at(10), at(11), at(9), at(10), ""},
        {at(10), none, at(9), at(10), "close_time <= open_time, close_time <= prev_bar.close_time"},
        {at(10), at(11), at(9), at(10, 30), "open_time < prev_bar.close_time"},
        {none, at(11), at(9), at(10), "open_time < prev_bar.close_time, open_time <= prev_bar.open_time"},
        {at(10), at(11), at(10), at(10, 30), "open_time < prev_bar.close_time, open_time <= prev_bar.open_time"},
        {at(10), at(10), at(9), at(10), "close_time <= open_time, close_time <= prev_bar.close_time"},
    };
    for (const Case& c : cases) {
        // The previous bar sits at index 0, so every finding is reported against index 1.
        const OhlcvBar bars[] = {bar_named(1, c.previous_open, c.previous_close), bar_named(2, c.open_time, c.close_time)};
        // Each report names the bar as "bar[index | open | close]: " before its findings.
        const std::string prefix = "bar[1 | " + kovalt::optional_instant_debug(c.open_time) + " | " +
                                   kovalt::optional_instant_debug(c.close_time) + "]: ";
        // value_or("") turns a pass into an empty string so passes and failures compare the same
        // way.
        CHECK_EQ(kovalt::sanity_check_bars(bars).value_or(""),
                 c.messages.empty() ? std::string() : prefix + std::string(c.messages));
    }
}

TEST(sanity_check_reports) {
    struct Case {
        std::vector<OhlcvBar> bars;
        std::string_view report; // "" passes
    };
    // Volume 0 passes since only a negative volume is flagged, and equal high and low pass since
    // only high below low is.
    const std::vector<Case> cases = {
        {{}, "ohlcv is empty"},
        {{OhlcvBar(at(0), at(1), 1, 2, 0.5, 1.5, 0)}, ""},
        {{OhlcvBar(at(0), std::nullopt, 1, 2, 0.5, 1.5, 0)},
         "bar[0 | Some(2024-01-01T00:00:00Z) | None]: close_time <= open_time"},
        {{OhlcvBar(at(0), at(1), 0, 2, 0.5, 1.5, -1)}, "bar[0 | Some(2024-01-01T00:00:00Z) | "
                                                       "Some(2024-01-01T01:00:00Z)]: open <= 0, volume < 0"},
        {{OhlcvBar(at(0), at(1), nan_value, -2, 0, nan_value, nan_value)},
         "bar[0 | Some(2024-01-01T00:00:00Z) | Some(2024-01-01T01:00:00Z)]: open is NaN, close is NaN, volume is NaN, "
         "high <= 0, low <= 0, high < low"},
        // Infinite values and a high below the low come after the other findings.
        {{OhlcvBar(at(0), std::nullopt, -inf_value, 1, 2, inf_value, 1)},
         "bar[0 | Some(2024-01-01T00:00:00Z) | None]: close_time <= open_time, open <= 0, open is infinite, "
         "close is infinite, high < low"},
        {{OhlcvBar(at(0), at(1), 1, 1, 1, 1, 0)}, ""},
        // Only the first failing bar is reported.
        {{OhlcvBar(at(0), at(1), 1, 1, 1, 1, 1), OhlcvBar(at(1), at(2), 1, 1, 1, 1, 1),
          OhlcvBar(at(3), std::nullopt, 1, 1, 1, 1, nan_value), OhlcvBar(at(1), at(0), -1, 1, 1, 1, 1)},
         "bar[2 | Some(2024-01-01T03:00:00Z) | None]: close_time <= open_time, close_time <= prev_bar.close_time, "
         "volume is NaN"},
        // The same open time twice, and the same close time too.
        {{OhlcvBar(at(0), at(1), 1, 1, 1, 1, 1), OhlcvBar(at(0), at(1), 1, 1, 1, 1, 1)},
         "bar[1 | Some(2024-01-01T00:00:00Z) | Some(2024-01-01T01:00:00Z)]: open_time < prev_bar.close_time, "
         "close_time <= prev_bar.close_time, open_time <= prev_bar.open_time"},
    };
    // Each report is compared whole, findings in the order the checker emits them.
    for (const Case& c : cases) CHECK_EQ(kovalt::sanity_check_bars(c.bars).value_or(""), c.report);
}

// ---- Resampling -------------------------------------------------------------

TEST(resample_by_count) {
    std::vector<OhlcvBar> seven;
    // Seven hourly bars named 1 to 7, each closing when the next opens.
    for (unsigned i = 0; i < 7; ++i) seven.push_back(bar_named(i + 1, at(i), at(i + 1)));
    struct Case {
        std::uint64_t count;
        std::string_view names; // each bucket's open, which is its first bar's
    };
    // Count 3 groups 3, 3, 1 bars, so buckets open with bars 1, 4, 7; count 0 behaves like 1; any
    // count of 7 or more gives one bucket.
    static constexpr Case cases[] = {{3, "1 4 7"}, {1, "1 2 3 4 5 6 7"}, {0, "1 2 3 4 5 6 7"}, {100, "1"},
                                     {UINT64_MAX, "1"}};
    for (const Case& c : cases) CHECK_EQ(names(kovalt::resample_by_count(seven, c.count)), c.names);
    const auto buckets = kovalt::resample_by_count(seven, 3);
    // Each bucket opens at its first bar's open time and closes at its last bar's close time; the
    // short last bucket closes at 07:00.
    CHECK_EQ(spans(buckets), "Some(2024-01-01T00:00:00Z)>Some(2024-01-01T03:00:00Z) "
                             "Some(2024-01-01T03:00:00Z)>Some(2024-01-01T06:00:00Z) "
                             "Some(2024-01-01T06:00:00Z)>Some(2024-01-01T07:00:00Z)");
    // Three bars of volume 10 sum to 30.
    CHECK_EQ(buckets[0].volume, 30.0);
    // No bars give no buckets.
    CHECK(kovalt::resample_by_count({}, 3).empty());
}

TEST(resample_by_duration) {
    const auto one_hour = kovalt::Duration::from_hours(1);
    struct Case {
        std::vector<OhlcvBar> bars;
        std::string_view names;
    };
    // A bucket holds bars opening before its first bar's open time plus the duration: 10:30 joins
    // the 10:00 bucket, 11:00 starts a new one, and 12:15 starts the next bucket with 12:45 inside
    // it.
    const std::vector<Case> cases = {
        {{bar_named(1, at(10), at(10, 30)), bar_named(2, at(10, 30), at(11)), bar_named(3, at(11), at(12))}, "1 3"},
        {{bar_named(1, at(10)), bar_named(2, at(12, 15)), bar_named(3, at(12, 45))}, "1 2"},
        // An unsorted bar that opens before the anchor joins and takes over the open.
        {{bar_named(1, at(10)), bar_named(2, at(9)), bar_named(3, at(11))}, "2 3"},
    };
    for (const Case& c : cases) CHECK_EQ(names(kovalt::resample_by_duration(c.bars, one_hour)), c.names);
    const auto first = kovalt::resample_by_duration(cases[0].bars, one_hour);
    // The first bucket takes its last bar's close time (11:00) and close price (2).
    CHECK((first[0].close_time() == at(11) && first[0].close == 2));

    const std::vector<OhlcvBar> ascending = {bar_named(1, at(1)), bar_named(2, at(1)), bar_named(3, at(2))};
    // A zero duration puts every bar in its own bucket, even two with the same open time.
    CHECK_EQ(names(kovalt::resample_by_duration(ascending, kovalt::Duration{})), "1 2 3");

    const std::vector<OhlcvBar> missing = {bar_named(1, at(1)), bar_named(2, std::nullopt)};
    // Every bar needs an open time here.
    CHECK_EQ(error_text([&] { (void)kovalt::resample_by_duration(missing, one_hour); }),
             "fatal: Bar must have an open time");
    // A bucket end one hour past the latest instant cannot be formed, so this is fatal.
    CHECK_THROWS(kovalt::resample_by_duration(std::vector<OhlcvBar>{bar_named(1, Instant::latest()),
                                                                     bar_named(2, Instant::latest())},
                                              one_hour),
                 kovalt::ErrorKind::fatal);
}

TEST(resample_aligned_to_the_utc_grid) {
    struct Case {
        Timeframe timeframe;
        std::vector<OhlcvBar> bars;
        std::string_view spans;
    };
    const auto day = [](std::int64_t year, unsigned month, unsigned d) { return utc(year, month, d, 12); };
    // Hours(4) cells start at midnight: 01:30 and 03:59 fall in 00:00-04:00 and 04:00 in the next;
    // hour buckets close at the cell end.
    const std::vector<Case> cases = {
        {Timeframe::Hours(4),
         {bar_named(1, at(1, 30), at(2)), bar_named(2, at(3, 59), at(4)), bar_named(3, at(4), at(5))},
         "Some(2024-01-01T00:00:00Z)>Some(2024-01-01T04:00:00Z) Some(2024-01-01T04:00:00Z)>Some(2024-01-01T08:00:00Z)"},
        // Unsorted: only consecutive bars share a bucket.
        {Timeframe::Hours(4), {bar_named(1, at(10)), bar_named(2, at(14)), bar_named(3, at(10, 30))},
         "Some(2024-01-01T08:00:00Z)>Some(2024-01-01T12:00:00Z) Some(2024-01-01T12:00:00Z)>Some(2024-01-01T16:00:00Z) "
         "Some(2024-01-01T08:00:00Z)>Some(2024-01-01T12:00:00Z)"},
        // Minutes keep their bars' latest close time, not key + 15 minutes.
        {Timeframe::Minutes(15), {bar_named(1, at(1, 16), at(1, 17)), bar_named(2, at(1, 20), at(1, 21))},
         "Some(2024-01-01T01:15:00Z)>Some(2024-01-01T01:21:00Z)"},
        {Timeframe::Weeks(1), {bar_named(1, day(2024, 1, 3))}, "Some(2024-01-01T00:00:00Z)>None"},
        {Timeframe::Weeks(2), {bar_named(1, day(2024, 1, 3))}, "Some(2023-12-25T00:00:00Z)>None"},
        {Timeframe::Months(3), {bar_named(1, day(2024, 5, 20))}, "Some(2024-04-01T00:00:00Z)>None"},
        {Timeframe::Years(5), {bar_named(1, day(2024, 5, 20)), bar_named(2, day(1968, 2, 29))},
         "Some(2020-01-01T00:00:00Z)>None Some(1965-01-01T00:00:00Z)>None"},
        // Days close at key + n days; 1969-12-31 and 1970-01-01 lie in different cells.
        {Timeframe::Days(2), {bar_named(1, day(1969, 12, 31)), bar_named(2, day(1970, 1, 1))},
         "Some(1969-12-30T00:00:00Z)>Some(1970-01-01T00:00:00Z) Some(1970-01-01T00:00:00Z)>Some(1970-01-03T00:00:00Z)"},
        {Timeframe::Days(1), {bar_named(1, day(9999, 12, 30))},
         "Some(9999-12-30T00:00:00Z)>Some(9999-12-31T00:00:00Z)"},
        // Unknown keys on the open time itself.
        {Timeframe::Unknown(), {bar_named(1, at(1), at(2)), bar_named(2, at(1), at(3)), bar_named(3, at(2), at(4))},
         "Some(2024-01-01T01:00:00Z)>Some(2024-01-01T03:00:00Z) Some(2024-01-01T02:00:00Z)>Some(2024-01-01T04:00:00Z)"},
    };
    // Weeks(1) puts 2024-01-03 in the cell from 2024-01-01; bars with no close time leave the
    // bucket without one.
    for (const Case& c : cases) CHECK_EQ(spans(kovalt::resample_aligned_utc(c.bars, c.timeframe)), c.spans);
    // A cell start or end outside the years a Python datetime holds would
    // give a bar whose times cannot be read back.
    CHECK_THROWS(kovalt::resample_aligned_utc(std::vector<OhlcvBar>{bar_named(1, day(1, 1, 1))}, Timeframe::Years(5)),
                 kovalt::ErrorKind::fatal);
    CHECK_THROWS(kovalt::resample_aligned_utc(std::vector<OhlcvBar>{bar_named(1, day(9999, 12, 31))},
                                              Timeframe::Days(1)),
                 kovalt::ErrorKind::fatal);

    const auto first = kovalt::resample_aligned_utc(cases[0].bars, Timeframe::Hours(4));
    // First bucket: open 1 from its first bar, close 2 and high 3 (2 + 1) from its second, volume
    // 10 + 10 = 20.
    CHECK((first[0].open == 1 && first[0].close == 2 && first[0].high == 3 && first[0].volume == 20));
}

TEST(aligned_hour_buckets_close_at_midnight_at_the_latest) {
    // Hours(5) cells each day: 00, 05, 10, 15 and the short 20:00 cell, which
    // must close at midnight when the next day's first bucket opens.
    const auto buckets = kovalt::resample_aligned_utc(hourly_bars(18, 8), Timeframe::Hours(5));
    CHECK_EQ(spans(buckets), "Some(2024-01-01T15:00:00Z)>Some(2024-01-01T20:00:00Z) "
                             "Some(2024-01-01T20:00:00Z)>Some(2024-01-02T00:00:00Z) "
                             "Some(2024-01-02T00:00:00Z)>Some(2024-01-02T05:00:00Z)");
    // Buckets that close no later than the next one opens pass the sanity check.
    CHECK(!kovalt::sanity_check_bars(buckets));

    // For 7 and 24 hours over two days the last bucket must close at the start of 2024-01-03.
    for (const std::uint64_t count : {std::uint64_t{7}, std::uint64_t{24}}) {
        const auto daily = kovalt::resample_aligned_utc(hourly_bars(0, 48), Timeframe::Hours(count));
        CHECK(!kovalt::sanity_check_bars(daily));
        CHECK((daily.back().close_time() == utc(2024, 1, 3)));
    }
}

TEST(aligned_hour_buckets_longer_than_a_day_run_from_1970) {
    // 2024-01-01 is an odd day from 1970: Hours(48) takes Days(2)'s cells,
    // and its buckets close 48 hours after they open, not at midnight.
    CHECK_EQ(spans(kovalt::resample_aligned_utc(hourly_bars(0, 48), Timeframe::Hours(48))),
             "Some(2023-12-31T00:00:00Z)>Some(2024-01-02T00:00:00Z) "
             "Some(2024-01-02T00:00:00Z)>Some(2024-01-04T00:00:00Z)");
    // 1000-hour cells from 1970 put the start at 2023-12-17 08:00; adding 41 days 16 hours gives
    // the close, 2024-01-28 00:00.
    CHECK_EQ(spans(kovalt::resample_aligned_utc(hourly_bars(0, 48), Timeframe::Hours(1'000))),
             "Some(2023-12-17T08:00:00Z)>Some(2024-01-28T00:00:00Z)");
    // Minutes keep their bars' latest close time on the longer grid too.
    CHECK_EQ(spans(kovalt::resample_aligned_utc(hourly_bars(1, 4), Timeframe::Minutes(120))),
             "Some(2024-01-01T00:00:00Z)>Some(2024-01-01T02:00:00Z) "
             "Some(2024-01-01T02:00:00Z)>Some(2024-01-01T04:00:00Z) "
             "Some(2024-01-01T04:00:00Z)>Some(2024-01-01T05:00:00Z)");
}

TEST(aligned_resampling_failures) {
    const std::vector<OhlcvBar> bars = {bar_named(1, at(1)), bar_named(2, std::nullopt)};
    // A zero count in years, hours or seconds is fatal with the divide-by-zero message.
    for (const Timeframe zero : {Timeframe::Years(0), Timeframe::Hours(0), Timeframe::Seconds(0)}) {
        CHECK_EQ(error_text([&] { (void)kovalt::resample_aligned_utc(bars, zero); }),
                 "fatal: attempt to calculate the remainder with a divisor of zero");
    }
    // The message names the first bar lacking an open time, here index 1.
    CHECK_EQ(error_text([&] { (void)kovalt::resample_aligned_utc(bars, Timeframe::Hours(1)); }),
             "fatal: bar 1 has no open time, which aligned resampling needs");
    const std::vector<OhlcvBar> last_day = {bar_named(1, Instant::latest())};
    // A two-day cell containing the latest instant reaches beyond the range of date-times.
    CHECK(error_text([&] { (void)kovalt::resample_aligned_utc(last_day, Timeframe::Days(2)); })
              .starts_with("fatal: date-time out of range: "));
    CHECK(error_text([&] { (void)kovalt::resample_aligned_utc(last_day, Timeframe::Days(UINT64_MAX)); })
              .ends_with("days as a duration"));
    // A count too large to be a duration is reported with the count and its unit.
    CHECK_EQ(error_text([&] { (void)kovalt::resample_aligned_utc(last_day, Timeframe::Hours(UINT64_MAX)); }),
             "fatal: date-time out of range: 18446744073709551615 hours as a duration");
    // With no bars nothing is divided, so even Days(0) gives an empty result.
    CHECK(kovalt::resample_aligned_utc({}, Timeframe::Days(0)).empty());
}

TEST(resample_chooses_the_mode_and_carries_the_new_timeframe) {
    const ArcOhlcv series(Ohlcv(hourly_bars(0, 5), Timeframe::Hours(1)));
    // A tick timeframe groups by count: five bars in pairs give three buckets, and the result
    // carries "2T".
    const Ohlcv by_ticks = series.resample(Timeframe::Ticks(2), true);
    CHECK_EQ(by_ticks.len(), 3u);
    CHECK_EQ(kovalt::timeframe_text(by_ticks.timeframe()), "2T");
    // Hourly bars 0:00 to 4:00 on the two-hour grid start buckets with bars 1, 3 and 5.
    CHECK_EQ(names(series.resample(Timeframe::Hours(2), false).view()), "1 3 5");
    CHECK_EQ(names(series.resample(Timeframe::Days(1), true).view()), "1");
    // An Unknown timeframe is fatal here.
    CHECK_EQ(error_text([&] { (void)series.resample(Timeframe::Unknown(), false); }), "fatal: Unknown timeframe");
    // Resampling returns a new series and leaves the source at five bars.
    CHECK_EQ(series.len(), 5u);
}

TEST(shared_series_handles_used_from_several_threads) {
    // Handles may be used from several threads, each operation with the
    // interpreter lock held (the mutex stands in for it here): readers must
    // never see a bar half-written or a length the bars do not back, and the
    // handle count must come back to one.
    ArcOhlcv series;
    // Two writers push this many bars each, so the series must end with twice as many.
    constexpr int pushes_per_writer = 20'000;
    std::atomic<bool> torn{false};
    std::mutex interpreter_lock;
    const auto write = [&](double name) {
        // The handle copy is taken under the lock, since copying changes the shared handle count.
        ArcOhlcv handle = [&] {
            const std::lock_guard hold(interpreter_lock);
            return series;
        }();
        for (int i = 0; i < pushes_per_writer; ++i) {
            const std::lock_guard hold(interpreter_lock);
            // Every field of a writer's bar equals its name and the close is 2h, so a reader can
            // spot a bar mixed from two writes.
            handle.push(OhlcvBar(at(1), at(2), name, name, name, name, name));
        }
        const std::lock_guard hold(interpreter_lock);
        // Dropping the copy under the lock releases its count; afterwards only the original handle
        // remains.
        handle = ArcOhlcv(); // give the shared handle back under the lock too
    };
    const auto read = [&] {
        std::unique_ptr<kovalt::OhlcvReader> reader;
        {
            const std::lock_guard hold(interpreter_lock);
            // A boxed clone shares the series, so reads see the writers' pushes.
            reader = series.clone_box();
        }
        for (int i = 0; i < pushes_per_writer; ++i) {
            const std::lock_guard hold(interpreter_lock);
            const std::uint64_t length = reader->len();
            // The last bar is read only once the length shows one exists.
            const auto last = length == 0 ? std::optional<OhlcvBar>{} : reader->bar_signed(-1);
            // Flags a length with no backing bar, a bar whose open and volume differ, or a wrong
            // close time.
            if (length != 0 && (!last || last->open != last->volume || last->close_time() != at(2))) torn = true;
        }
        const std::lock_guard hold(interpreter_lock);
        reader.reset();
    };
    // Two writers named 1 and 2, and two readers.
    std::thread threads[] = {std::thread(write, 1.0), std::thread(write, 2.0), std::thread(read), std::thread(read)};
    for (std::thread& thread : threads) thread.join();
    CHECK(!torn);
    CHECK_EQ(series.len(), std::uint64_t{2 * pushes_per_writer});
    // Every copied handle has been released, so the count is back to one.
    CHECK_EQ(series.handle_count(), 1);
}
