// Large buffers kept from one owner to the next, per thread.
//
// glibc hands the free memory at the top of its heap back to the system once
// that memory reaches twice the largest mapped block freed so far. A bar
// series' per-bar buffers (the copy of a collect's list source, an
// indicator's series, a backtest's equity and orders, the signals of
// signal_list) are each about as large as that block: the first of them
// freed sets the mark, and two or more freed together (an indicator dropped
// with its result) pass it. The heap then goes back to the system after every
// call, and the next call over the same bars faults every page in again: ten
// collects over a list of 200,000 prices, each on a new indicator whose
// result was dropped, took 1,500 page faults each and half as much time
// again. So such a buffer is kept here when its owner lets it go, and a later
// request of its size takes it: a loop over the same bars asks for the same
// sizes again and again.
//
// Kept within glibc's own highest mark: sizes from 64 KiB to 32 MiB (glibc
// maps and unmaps larger blocks whatever is done), at most 32 buffers and
// 64 MiB in all. What is kept stays in proportion to what is asked for: a
// request never takes a buffer more than twice its size (a small series
// beside a dropped long one would hold the long one's room for as long as
// it lives), and when room must be made the buffers never taken since they
// were first kept go first, oldest first, while they hold at least half the
// buffers or bytes; else the oldest of all. So buffers that no request fits
// (those a growing list outgrew, say) do not crowd out those that a loop
// takes again and again, and a new loop's buffers still displace an old
// loop's. How the allocator behaves for the rest of the process is not
// touched. A build with AddressSanitizer keeps nothing, so that a use after
// release is still caught.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace kovalt {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool buffers_are_kept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool buffers_are_kept = false;
#else
inline constexpr bool buffers_are_kept = true;
#endif
#else
inline constexpr bool buffers_are_kept = true;
#endif

inline constexpr std::size_t kept_buffer_min_bytes = std::size_t{64} << 10;
inline constexpr std::size_t kept_buffer_max_bytes = std::size_t{32} << 20;
inline constexpr std::size_t kept_buffers_max_count = 32;
inline constexpr std::size_t kept_buffers_max_total = std::size_t{64} << 20;

struct KeptBuffer {
    void* data = nullptr; // null: none kept
    std::size_t bytes = 0;
};

// A kept buffer of `bytes` taken out, or, when `larger` allows one (for an
// owner that uses whatever room it gets), of the smallest size above up to
// twice `bytes`; none when nothing kept fits.
KeptBuffer take_kept_buffer(std::size_t bytes, bool larger) noexcept;

// `bytes` of memory from malloc, or a kept buffer of exactly that size; null
// when malloc fails.
void* allocate_buffer(std::size_t bytes) noexcept;

// Lets go of memory from allocate_buffer, take_kept_buffer or malloc whose
// size is `bytes`: kept when the size is one to keep, freed otherwise.
void release_buffer(void* data, std::size_t bytes) noexcept;

// Frees every buffer this thread keeps.
void free_kept_buffers() noexcept;

// The capacity a growable list takes when it needs room for `wanted`
// elements and has `capacity`: half as much again at least, so that a list
// extended a little at a time (a backtest fed one bar a call) grows in
// amortised constant time instead of moving all its elements each call; a
// list that has no room yet takes exactly what it needs.
constexpr std::size_t grown_capacity(std::size_t capacity, std::size_t wanted) noexcept {
    if (wanted <= capacity) return capacity;
    const std::size_t half_again = capacity + capacity / 2;
    return half_again < capacity || half_again < wanted ? wanted : half_again; // (a wrap takes `wanted`)
}

// The allocator of a growable array that may be as long as the bars.
template <class T>
struct KeptAllocator {
    static_assert(alignof(T) <= alignof(std::max_align_t), "malloc's alignment");
    using value_type = T;

    KeptAllocator() noexcept = default;
    template <class U>
    KeptAllocator(const KeptAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        void* data = allocate_buffer(count * sizeof(T));
        if (data == nullptr) throw std::bad_alloc();
        return static_cast<T*>(data);
    }
    void deallocate(T* data, std::size_t count) noexcept { release_buffer(data, count * sizeof(T)); }

    template <class U>
    friend bool operator==(const KeptAllocator&, const KeptAllocator<U>&) noexcept {
        return true;
    }
};

template <class T>
using KeptVector = std::vector<T, KeptAllocator<T>>;

} // namespace kovalt
