// The buffers kept from one owner to the next: which sizes are kept, which
// request takes which buffer, the bounds, and the series, arrays and
// segmented lists built on them, which must read as if every buffer were new.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check.hpp"
#include "base/kept_buffers.hpp"
#include "base/segmented_list.hpp"
#include "indicators/series.hpp"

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

TEST(kept_buffers_a_request_takes_one_of_its_size_or_with_larger_allowed_the_smallest_above) {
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
    CHECK(allocate_buffer(300 * kib) == large);
    CHECK(take_kept_buffer(100 * kib, true).data == nullptr); // both taken
    std::free(small);
    std::free(large);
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

TEST(kept_buffers_a_growing_series_takes_a_larger_buffer_whole_and_keeps_its_values) {
    if (!buffers_are_kept) return;
    const NothingKept nothing_kept;
    void* kept = fresh(mib);
    release_buffer(kept, mib);
    FloatSeries x;
    for (int i = 0; i < 20'000; ++i) x.push(i); // crosses 64 KiB at 8,192 elements
    CHECK_EQ(x.capacity(), mib / sizeof(double));
    CHECK_EQ(x[0], 19'999.0);
    CHECK_EQ(x[19'999], 0.0);
    for (std::int64_t back = 0; back < 20'000; ++back) {
        if (x[back] != static_cast<double>(19'999 - back)) {
            CHECK_EQ(x[back], static_cast<double>(19'999 - back));
            break;
        }
    }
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
