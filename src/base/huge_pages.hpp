// The hint that a large buffer is read or written from end to end: the
// system may back it with huge pages, as NumPy asks for its large arrays, so
// that a pass over it does not stop for a page-table walk and a page fault
// every 4 KiB. Only a hint: where the system ignores it, only speed differs.
#pragma once

#include <cstddef>
#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace kovalt {

// Below this size a buffer is left alone (NumPy's threshold too).
inline constexpr std::size_t huge_page_threshold = std::size_t{4} << 20;

// Asks for huge pages over the whole 2 MiB pages inside [data, data + bytes).
// Best given before the buffer is first written; pages already in use are
// only merged later, if at all.
inline void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (bytes < huge_page_threshold) return;
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge_page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace kovalt
