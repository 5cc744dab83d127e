#include "indicators/series.hpp"

#include <cstring>
#include <string>

#include "base/error.hpp"
#include "base/huge_pages.hpp"
#include "base/kept_buffers.hpp"

namespace kovalt {

std::int64_t SeriesElement<std::optional<std::int64_t>>::encode(std::optional<std::int64_t> value) {
    if (!value) return na;
    // The reserved value would read back as na; nothing the library stores
    // comes near it, so reaching this is an internal fault.
    if (*value == na) fatal("assertion failed: an integer series cannot hold -9223372036854775808, its na marker");
    return *value;
}

namespace {

[[noreturn]] void cannot_grow() { fatal("a series cannot grow any more: memory exhausted"); }

// Room for `new_capacity` elements, the first `used` of them kept.
void* resize_buffer(void* buffer, std::size_t& capacity, std::size_t used, std::size_t new_capacity,
                    std::size_t element_size) {
    if (new_capacity > std::numeric_limits<std::size_t>::max() / element_size) cannot_grow();
    // A buffer that an earlier series let go, of that size or larger (up to
    // twice it): the series takes all its room, so one that grows step by
    // step stops growing there (a series as long as the bars is as long as
    // the last one was).
    const KeptBuffer kept = take_kept_buffer(new_capacity * element_size, true);
    if (kept.data != nullptr) {
        if (used > 0) std::memcpy(kept.data, buffer, used * element_size);
        release_buffer(buffer, capacity * element_size);
        capacity = kept.bytes / element_size;
        return kept.data;
    }
    // realloc keeps the elements, may extend in place and, for large buffers,
    // moves pages instead of copying them.
    void* grown = std::realloc(buffer, new_capacity * element_size);
    if (grown == nullptr) cannot_grow(); // the old buffer stays owned by the series
    // A long series fills its buffer step by step, one page fault per 4 KiB
    // without the hint.
    advise_huge_pages(grown, new_capacity * element_size);
    capacity = new_capacity;
    return grown;
}

} // namespace

void* grow_series_buffer(void* buffer, std::size_t& capacity, std::size_t element_size) {
    // Growing by half keeps appends amortised constant time while leaving at
    // most a third of a grown buffer unused; doubling would leave up to half.
    const std::size_t new_capacity = capacity < 4 ? 4 : capacity + capacity / 2;
    if (new_capacity <= capacity) cannot_grow(); // capacity + capacity / 2 wrapped
    return resize_buffer(buffer, capacity, capacity, new_capacity, element_size); // a full buffer grows
}

void* reserve_series_buffer(void* buffer, std::size_t& capacity, std::size_t used, std::size_t count,
                            std::size_t element_size) {
    if (count <= capacity) return buffer;
    // By half again at least: a collect of one bar a call would otherwise
    // move the whole series on every call.
    return resize_buffer(buffer, capacity, used, grown_capacity(capacity, count), element_size);
}

void release_series_buffer(void* buffer, std::size_t capacity, std::size_t element_size) noexcept {
    release_buffer(buffer, capacity * element_size);
}

} // namespace kovalt
