// The buffers kept from one owner to the next: which sizes are kept, which
// request takes which buffer, the bounds, and the series, arrays and
// segmented lists built on them, which must read as if every buffer were new.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "check.hpp"
#include "backtest/backtest.hpp"
#include "base/kept_buffers.hpp"
#include "base/segmented_list.hpp"
#include "indicators/series.hpp"
#include "market/ctx.hpp"

namespace {

using namespace kovalt;

// A buffer of `bytes` from malloc, as an owner lets it go.
void* fresh(std::size_t bytes) {
    void* data = std::malloc(bytes);
    if (data == nullptr) std::abort();
    return data;
}

// Nothing kept, before and after a case: the cases must not see one another's
// buffers, nor the series tests theirs.
struct NothingKept {
    NothingKept() { free_kept_buffers(); }
    ~NothingKept() { free_kept_buffers(); }
};

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

} // namespace

TEST(kept_buffers_a_request_takes_one_of_its_size_or_with_larger_allowed_the_smallest_above_up_to_twice) {
    if (!buffers_are_kept) return; // a build with AddressSanitizer keeps nothing
    const NothingKept nothing_kept;
    void* small = fresh(100 * kib);
    void* large = fresh(300 * kib);
    release_buffer(large, 300 * kib);
    release_buffer(small, 100 * kib);
    CHECK(take_kept_buffer(200 * kib, false).data == nullptr);
    const KeptBuffer above = take_kept_buffer(90 * kib, true);
    CHECK(above.data == small);
    CHECK_EQ(above.bytes, 100 * kib);
    CHECK(take_kept_buffer(150 * kib - 1, true).data == nullptr); // 300 KiB is more than twice that
    const KeptBuffer twice = take_kept_buffer(150 * kib, true);
    CHECK(twice.data == large);
    CHECK_EQ(twice.bytes, 300 * kib);
    CHECK(take_kept_buffer(100 * kib, true).data == nullptr); // both taken
    std::free(above.data);
    std::free(twice.data);
}

TEST(kept_buffers_the_last_let_go_is_taken_first) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    void* first = fresh(128 * kib);
    void* second = fresh(128 * kib);
    release_buffer(first, 128 * kib);
    release_buffer(second, 128 * kib);
    CHECK(allocate_buffer(128 * kib) == second);
    CHECK(allocate_buffer(128 * kib) == first);
    std::free(first);
    std::free(second);
}

TEST(kept_buffers_keep_only_sizes_from_64_kib_to_32_mib) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    const std::size_t sizes[] = {kept_buffer_min_bytes - 1, kept_buffer_min_bytes, kept_buffer_max_bytes,
                                 kept_buffer_max_bytes + 1};
    for (std::size_t bytes : sizes) release_buffer(fresh(bytes), bytes);
    CHECK(take_kept_buffer(kept_buffer_min_bytes - 1, false).data == nullptr);
    CHECK(take_kept_buffer(kept_buffer_max_bytes + 1, false).data == nullptr);
    for (std::size_t bytes : {kept_buffer_min_bytes, kept_buffer_max_bytes}) {
        void* data = take_kept_buffer(bytes, false).data;
        CHECK(data != nullptr);
        std::free(data);
    }
}

TEST(kept_buffers_let_the_oldest_go_past_32_buffers_or_64_mib) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    // 33 buffers of sizes of their own: the first one is freed.
    for (std::size_t i = 0; i <= kept_buffers_max_count; ++i) {
        release_buffer(fresh(kept_buffer_min_bytes + i), kept_buffer_min_bytes + i);
    }
    CHECK(take_kept_buffer(kept_buffer_min_bytes, false).data == nullptr);
    for (std::size_t i = 1; i <= kept_buffers_max_count; ++i) {
        void* data = take_kept_buffer(kept_buffer_min_bytes + i, false).data;
        CHECK(data != nullptr);
        std::free(data);
    }
    // Three of 30 MiB pass 64 MiB: the first one is freed.
    for (std::size_t i = 0; i < 3; ++i) release_buffer(fresh(30 * mib + i), 30 * mib + i);
    CHECK(take_kept_buffer(30 * mib, false).data == nullptr);
    for (std::size_t i = 1; i < 3; ++i) {
        void* data = take_kept_buffer(30 * mib + i, false).data;
        CHECK(data != nullptr);
        std::free(data);
    }
}

TEST(kept_buffers_keep_64_mib_exactly_and_again_once_all_are_freed) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    for (int round = 0; round < 2; ++round) {
        // Two of 32 MiB make the whole 64 MiB: both stay. Freeing them all
        // leaves the whole 64 MiB for the next ones.
        void* first = fresh(kept_buffer_max_bytes);
        void* second = fresh(kept_buffer_max_bytes);
        release_buffer(first, kept_buffer_max_bytes);
        release_buffer(second, kept_buffer_max_bytes);
        void* taken[] = {take_kept_buffer(kept_buffer_max_bytes, false).data,
                         take_kept_buffer(kept_buffer_max_bytes, false).data};
        CHECK(taken[0] == second);
        CHECK(taken[1] == first);
        for (void* data : taken) release_buffer(data, kept_buffer_max_bytes); // (null is ignored)
        free_kept_buffers();
        CHECK(take_kept_buffer(kept_buffer_max_bytes, false).data == nullptr);
    }
}

// Buffers that are taken again and again stay while buffers that no request
// fits come and go, and a new set of buffers still takes the place of an old
// one.
TEST(kept_buffers_let_buffers_never_taken_go_first_while_they_hold_half) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    // A loop's buffers, each taken once already: many small ones beside a
    // flood of large buffers no request fits (half the bytes), then beside a
    // flood of many small ones (half the buffers).
    const auto taken_again = [](std::size_t count, std::size_t bytes) {
        std::vector<void*> buffers;
        for (std::size_t i = 0; i < count; ++i) buffers.push_back(fresh(bytes + i));
        for (std::size_t i = 0; i < count; ++i) release_buffer(buffers[i], bytes + i);
        for (std::size_t i = 0; i < count; ++i) CHECK(take_kept_buffer(bytes + i, false).data == buffers[i]);
        for (std::size_t i = 0; i < count; ++i) release_buffer(buffers[i], bytes + i);
        return buffers;
    };
    // Takes them out (and frees them): whether each was still kept. (Only
    // what the pool hands out is freed here; the rest it freed itself.)
    const auto still_kept = [](const std::vector<void*>& buffers, std::size_t bytes) {
        bool all = true;
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            void* data = take_kept_buffer(bytes + i, false).data;
            all = all && data == buffers[i];
            std::free(data);
        }
        return all;
    };
    const std::vector<void*> loop = taken_again(20, 64 * kib);
    for (std::size_t i = 0; i < 5; ++i) release_buffer(fresh(30 * mib + i), 30 * mib + i);
    CHECK(still_kept(loop, 64 * kib));
    free_kept_buffers();
    const std::vector<void*> other_loop = taken_again(4, mib);
    for (std::size_t i = 0; i < 40; ++i) release_buffer(fresh(100 * kib + i), 100 * kib + i);
    CHECK(still_kept(other_loop, mib));
    free_kept_buffers();

    // An old loop's 32 buffers, each taken once, then a new loop's 8 let go
    // for the first time: the new ones stay, in place of the oldest 8.
    const std::vector<void*> old_loop = taken_again(kept_buffers_max_count, 100 * kib);
    std::vector<void*> new_loop;
    for (std::size_t i = 0; i < 8; ++i) new_loop.push_back(fresh(200 * kib + i));
    for (std::size_t i = 0; i < 8; ++i) release_buffer(new_loop[i], 200 * kib + i);
    CHECK(still_kept(new_loop, 200 * kib));
    for (std::size_t i = 0; i < 8; ++i) CHECK(take_kept_buffer(100 * kib + i, false).data == nullptr);
    CHECK(still_kept(std::vector<void*>(old_loop.begin() + 8, old_loop.end()), 100 * kib + 8));
}

#if defined(__GLIBC__)
TEST(kept_buffers_of_a_thread_are_freed_when_it_ends) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    const auto allocated = [] {
        const struct mallinfo2 info = mallinfo2(); // every arena, and the mapped blocks
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = allocated();
    for (int i = 0; i < 4; ++i) {
        std::thread([] {
            void* data = allocate_buffer(4 * mib);
            std::memset(data, 1, 4 * mib);
            release_buffer(data, 4 * mib);
            CHECK(take_kept_buffer(4 * mib, false).data == data); // kept while the thread lives
            release_buffer(data, 4 * mib);
        }).join();
    }
    CHECK(allocated() < before + mib);
}
#endif

TEST(kept_buffers_a_growing_series_takes_a_larger_buffer_up_to_twice_its_ask_whole_and_keeps_its_values) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    // From 8,192 elements (64 KiB) on, the series asks for 12,138, then
    // 18,207: 256 KiB (32,768) is within twice the second ask, 1 MiB never.
    void* fits = fresh(256 * kib);
    void* too_large = fresh(mib);
    release_buffer(too_large, mib);
    release_buffer(fits, 256 * kib);
    FloatSeries x;
    for (int i = 0; i < 20'000; ++i) x.push(i);
    CHECK_EQ(x.capacity(), 256 * kib / sizeof(double));
    void* still_kept = take_kept_buffer(mib, false).data;
    CHECK(still_kept == too_large);
    std::free(still_kept);
    CHECK_EQ(x[0], 19'999.0);
    CHECK_EQ(x[19'999], 0.0);
    for (std::int64_t back = 0; back < 20'000; ++back) {
        if (x[back] != static_cast<double>(19'999 - back)) {
            CHECK_EQ(x[back], static_cast<double>(19'999 - back));
            break;
        }
    }
}

// A list given room for a little more at a time (a collect or a backtest
// run of one bar a call) grows by half again, so it moves to new room a few
// dozen times, not once per element.
TEST(kept_buffers_room_asked_for_a_bar_at_a_time_grows_by_half_again) {
    const NothingKept nothing_kept;
    constexpr std::size_t bars = 20'000;
    std::size_t series_moves = 0;
    FloatSeries x;
    for (std::size_t i = 0; i < bars; ++i) {
        const std::size_t capacity = x.capacity();
        x.reserve(x.size() + 1); // as each collect over one bar does
        x.push(static_cast<double>(i));
        series_moves += x.capacity() != capacity;
    }
    CHECK(series_moves < 30);
    CHECK_EQ(x[0], static_cast<double>(bars - 1));

    std::vector<OhlcvBar> made;
    for (std::size_t i = 0; i < bars; ++i) {
        const Instant open = add(utc(2024, 1, 1), Duration::from_hours(static_cast<std::int64_t>(i)));
        made.emplace_back(open, add(open, Duration::from_hours(1)), 100.0, 101.0, 99.0, 100.5, 1.0);
    }
    Sym sym;
    sym.kind = SymKind::Stock();
    sym.min_tick = 0.01;
    sym.min_qty = 1.0;
    Backtest backtest(ctx_new(ArcOhlcv(Ohlcv(std::move(made), Timeframe::Hours(1))), sym).first, BacktestSettings{});
    std::size_t equity_moves = 0;
    for (std::size_t i = 0; i < bars; ++i) {
        const std::size_t capacity = backtest.equity_list.capacity();
        backtest.run_signals(SignalSchedule{1, {}});
        equity_moves += backtest.equity_list.capacity() != capacity;
    }
    CHECK_EQ(backtest.equity_list.size(), bars);
    CHECK_EQ(backtest.net_equity_list.size(), bars);
    CHECK(equity_moves < 30);
}

TEST(segmented_lists_never_move_an_element_and_find_each_by_its_index) {
    const NothingKept nothing_kept;
    SegmentedList<std::string> list; // 32 bytes an element: segments of 128, 256, 512, ...
    const std::string* first = &list.emplace_back("0");
    std::vector<const std::string*> places{first};
    for (int i = 1; i < 100'000; ++i) places.push_back(&list.emplace_back(std::to_string(i)));
    CHECK_EQ(list.size(), 100'000u);
    CHECK(&list[0] == first);
    std::size_t index = 0;
    bool all_in_place = true;
    for (const std::string& item : list) {
        // At the segments' edges above all: 127 | 128, 383 | 384, 895 | 896, ...
        all_in_place = all_in_place && &item == places[index] && &list[index] == places[index] &&
                       item == std::to_string(index);
        ++index;
    }
    CHECK(all_in_place);
    CHECK_EQ(index, 100'000u);
    // Side by side within a segment, and a new segment exactly where the one
    // before is full: 128 elements, then 256, 512, ...
    std::size_t segment_end = 128;
    std::size_t capacity = 128;
    bool laid_out = true;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (i + 1 == segment_end) {
            capacity *= 2;
            segment_end += capacity;
        } else {
            laid_out = laid_out && &list[i + 1] == &list[i] + 1;
        }
    }
    CHECK(laid_out);
    SegmentedList<std::string> copy = list;
    list.clear();
    CHECK(list.empty());
    CHECK_EQ(copy.size(), 100'000u);
    CHECK_EQ(copy[99'999], "99999");
    CHECK_EQ(copy[127], "127");
    CHECK_EQ(copy[128], "128");
}

// Series, copies of them, arrays on the kept allocator and segmented lists,
// made, grown, copied and dropped in a random order, so that buffers go from
// one owner to another while others are live: each must read as its model, a
// std::vector of its own, whatever buffers it was given.
TEST(kept_buffers_owners_that_pass_buffers_on_read_as_their_models) {
    const NothingKept nothing_kept;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        std::mt19937_64 random(seed);
        struct Owner {
            std::unique_ptr<FloatSeries> series;
            std::unique_ptr<KeptVector<double>> array;
            std::unique_ptr<SegmentedList<double>> list;
            std::vector<double> model;
            bool live() const { return series || array || list; }
            void drop() {
                series.reset();
                array.reset();
                list.reset();
            }
        };
        std::vector<Owner> owners(6);
        const auto value = [&] { return static_cast<double>(random() % 1'000'000) / 7.0; };
        for (int operation = 0; operation < 400; ++operation) {
            Owner& owner = owners[random() % owners.size()];
            const std::size_t kind = random() % 7;
            if (!owner.live()) {
                const std::size_t made = random() % 3;
                if (made == 0) owner.series = std::make_unique<FloatSeries>();
                if (made == 1) owner.array = std::make_unique<KeptVector<double>>();
                if (made == 2) owner.list = std::make_unique<SegmentedList<double>>();
                owner.model.clear();
            } else if (kind == 0) { // dropped: its buffer goes to the kept ones
                owner.drop();
            } else if (kind == 1) { // room for many more, as a collect asks
                const std::size_t count = owner.model.size() + 1 + random() % 40'000;
                if (owner.series) owner.series->reserve(count);
                if (owner.array) owner.array->reserve(count);
            } else if (kind == 2) { // a copy replaces another owner's contents
                Owner& other = owners[random() % owners.size()];
                if (&other == &owner) continue;
                other.drop();
                if (owner.series) other.series = std::make_unique<FloatSeries>(*owner.series);
                if (owner.array) other.array = std::make_unique<KeptVector<double>>(*owner.array);
                if (owner.list) other.list = std::make_unique<SegmentedList<double>>(*owner.list);
                other.model = owner.model;
            } else { // appends, a run long enough to grow past 64 KiB
                const std::size_t count = 1 + random() % 12'000;
                for (std::size_t i = 0; i < count; ++i) {
                    const double x = value();
                    if (owner.series) owner.series->push(x);
                    if (owner.array) owner.array->push_back(x);
                    if (owner.list) owner.list->emplace_back(x);
                    owner.model.push_back(x);
                }
            }
            for (const Owner& each : owners) {
                const std::size_t size = each.model.size();
                bool same = true;
                if (each.series) {
                    same = each.series->size() == size;
                    for (std::size_t i = 0; same && i < size; ++i) {
                        same = (*each.series)[static_cast<std::int64_t>(size - 1 - i)] == each.model[i];
                    }
                } else if (each.array) {
                    same = *each.array == KeptVector<double>(each.model.begin(), each.model.end());
                } else if (each.list) {
                    same = each.list->size() == size &&
                           std::vector<double>(each.list->begin(), each.list->end()) == each.model;
                }
                if (!same) {
                    test::report(__FILE__, __LINE__, "an owner reads other than its model, seed " + std::to_string(seed));
                    return;
                }
            }
        }
    }
}
