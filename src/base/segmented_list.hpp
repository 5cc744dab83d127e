// An append-only list whose room comes in segments that double in size: the
// first holds about 4 KiB of elements, each later one twice the one before.
// Growth never moves an element, so references stay valid (as in a deque) and
// a list of many records costs no move of all of them each time it outgrows
// its room, as a vector's growth does: a backtest's closed trades, 240 bytes
// each, moved twice over in a run of 20,000 took a seventh of its time. Unlike
// a deque's small nodes, the segments of 64 KiB and more are buffers kept for
// the next list when this one ends (base/kept_buffers.hpp). Element i is found
// in constant time.
#pragma once

#include <bit>
#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/kept_buffers.hpp"

namespace kovalt {

template <class T>
class SegmentedList {
    static_assert(alignof(T) <= alignof(std::max_align_t), "malloc's alignment");
    static constexpr std::size_t first_capacity = std::bit_floor(sizeof(T) < 4096 ? 4096 / sizeof(T) : 1);
    static constexpr int first_shift = std::countr_zero(first_capacity);

    template <bool Const>
    class Iterator {
        using List = std::conditional_t<Const, const SegmentedList, SegmentedList>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iterator() noexcept = default;
        Iterator(List* list, std::size_t index) noexcept : list_(list), index_(index) {}
        reference operator*() const noexcept { return (*list_)[index_]; }
        pointer operator->() const noexcept { return &(*list_)[index_]; }
        Iterator& operator++() noexcept {
            ++index_;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.index_ == b.index_; }

    private:
        List* list_ = nullptr;
        std::size_t index_ = 0;
    };

public:
    using value_type = T;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    SegmentedList() noexcept = default;
    SegmentedList(const SegmentedList& other) : SegmentedList() {
        try {
            for (const T& item : other) emplace_back(item);
        } catch (...) {
            clear();
            throw;
        }
    }
    SegmentedList(SegmentedList&& other) noexcept
        : segments_(std::move(other.segments_)), size_(std::exchange(other.size_, 0)) {
        other.segments_.clear();
    }
    SegmentedList& operator=(SegmentedList other) noexcept {
        segments_.swap(other.segments_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~SegmentedList() { clear(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    T& operator[](std::size_t index) noexcept {
        const auto [segment, offset] = locate(index);
        return segments_[segment][offset];
    }
    const T& operator[](std::size_t index) const noexcept {
        const auto [segment, offset] = locate(index);
        return segments_[segment][offset];
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        const auto [segment, offset] = locate(size_);
        if (segment == segments_.size()) add_segment();
        T* slot = segments_[segment] + offset;
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        ++size_;
        return *slot;
    }

    void clear() noexcept {
        for (std::size_t index = size_; index-- > 0;) (*this)[index].~T();
        size_ = 0;
        for (std::size_t segment = 0; segment < segments_.size(); ++segment) {
            release_buffer(segments_[segment], capacity_of(segment) * sizeof(T));
        }
        segments_.clear();
    }

    iterator begin() noexcept { return iterator(this, 0); }
    iterator end() noexcept { return iterator(this, size_); }
    const_iterator begin() const noexcept { return const_iterator(this, 0); }
    const_iterator end() const noexcept { return const_iterator(this, size_); }

private:
    static constexpr std::size_t capacity_of(std::size_t segment) noexcept { return first_capacity << segment; }

    // Segment k holds the elements from first_capacity * (2^k - 1) on.
    static std::pair<std::size_t, std::size_t> locate(std::size_t index) noexcept {
        const std::size_t segment = static_cast<std::size_t>(std::bit_width((index >> first_shift) + 1)) - 1;
        return {segment, index - first_capacity * ((std::size_t{1} << segment) - 1)};
    }

    void add_segment() {
        segments_.reserve(segments_.size() + 1); // so that the push below cannot fail with the room taken
        void* room = allocate_buffer(capacity_of(segments_.size()) * sizeof(T));
        if (room == nullptr) throw std::bad_alloc();
        segments_.push_back(static_cast<T*>(room));
    }

    std::vector<T*> segments_;
    std::size_t size_ = 0;
};

} // namespace kovalt
