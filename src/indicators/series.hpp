// The per-bar series of an indicator object: a growable array with one element
// per step of its owner, never trimmed, read by look-back offset.
//
// Offset 0 is the newest element; x[k] is the element k steps back. An offset
// at or beyond the number of elements, and a negative offset, read as na (NaN
// for floats, an empty optional otherwise), never as an error: the window
// loops of the indicators rely on reading past the start of a series.
//
// Three element kinds, each stored in a plain element so that a step costs one
// store and memory stays proportional to what is kept:
//
//   FloatSeries  double                       stored as 8 bytes; na is NaN (any NaN)
//   IntSeries    std::optional<std::int64_t>  stored as 8 bytes; na is the reserved
//                                             value INT64_MIN, which no producer makes
//                                             (bar indices, Unix milliseconds and
//                                             offsets are far from it); storing it is
//                                             the assertion fatal error
//   BoolSeries   std::optional<bool>          stored as 1 byte: 0 false, 1 true, 2 na
//
// Growth: the buffer grows by half its size (4 elements first), through
// realloc, so appending is amortised constant time and at most a third of the
// buffer is slack once it has grown; or, from 64 KiB on, into a buffer that an
// earlier series let go, of that size or larger up to twice it
// (base/kept_buffers.hpp), whose room it takes whole. Room reserved for many
// steps at once (a collect) is exactly what is asked for in a new series, and
// half as much again at least in one that has room already, so that a collect
// of a bar or two a call grows it in amortised constant time too. A series
// that cannot grow any more is a fatal error. A new series has no buffer at
// all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace kovalt {

// How each element kind is kept in its buffer.
template <class Value>
struct SeriesElement;

template <>
struct SeriesElement<double> {
    using Stored = double;
    static constexpr Stored na = std::numeric_limits<double>::quiet_NaN();
    static Stored encode(double value) noexcept { return value; }
    static double decode(Stored stored) noexcept { return stored; }
};

template <>
struct SeriesElement<std::optional<std::int64_t>> {
    using Stored = std::int64_t;
    static constexpr Stored na = std::numeric_limits<std::int64_t>::min();
    static Stored encode(std::optional<std::int64_t> value); // reserved value: fatal
    static std::optional<std::int64_t> decode(Stored stored) noexcept {
        if (stored == na) return std::nullopt;
        return stored;
    }
};

template <>
struct SeriesElement<std::optional<bool>> {
    using Stored = std::uint8_t;
    static constexpr Stored na = 2;
    static Stored encode(std::optional<bool> value) noexcept {
        if (!value) return na;
        return *value ? 1 : 0;
    }
    static std::optional<bool> decode(Stored stored) noexcept {
        if (stored == na) return std::nullopt;
        return stored == 1;
    }
};

// Grows a full series buffer to hold at least one more element; returns the
// new buffer and updates `capacity`, which may grow by more where a buffer
// another series let go is taken (see base/kept_buffers.hpp). Out of line:
// it is the rare path of `push`.
void* grow_series_buffer(void* buffer, std::size_t& capacity, std::size_t element_size);
// Makes room for `count` elements (no shrinking), the first `used` kept; same
// failure as above.
void* reserve_series_buffer(void* buffer, std::size_t& capacity, std::size_t used, std::size_t count,
                            std::size_t element_size);
// Lets go of a series buffer of `capacity` elements (it may be kept for the
// next series).
void release_series_buffer(void* buffer, std::size_t capacity, std::size_t element_size) noexcept;

template <class Value>
class Series {
    using Element = SeriesElement<Value>;
    using Stored = typename Element::Stored;

public:
    using value_type = Value;

    Series() noexcept = default;
    ~Series() { release_series_buffer(data_, capacity_, sizeof(Stored)); }

    Series(const Series& other) : size_(0), capacity_(0), data_(nullptr) {
        if (other.size_ == 0) return;
        data_ = static_cast<Stored*>(reserve_series_buffer(nullptr, capacity_, 0, other.size_, sizeof(Stored)));
        std::memcpy(data_, other.data_, other.size_ * sizeof(Stored));
        size_ = other.size_;
    }
    Series(Series&& other) noexcept
        : size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)),
          data_(std::exchange(other.data_, nullptr)) {}
    Series& operator=(Series other) noexcept {
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(data_, other.data_);
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return capacity_; }

    // Opens a new step: a copy of the last value is appended, so a series that
    // a step opens but does not set repeats its previous value. An empty series
    // stays empty (the following `set` appends).
    void next() {
        if (size_ == 0) return;
        const Stored last = data_[size_ - 1];
        append(last);
    }

    // Writes the current step's value: replaces the newest element, or appends
    // when the series is empty.
    void set(Value value) {
        const Stored stored = Element::encode(value);
        if (size_ == 0) {
            append(stored);
        } else {
            data_[size_ - 1] = stored;
        }
    }

    // `next` then `set` in one: always appends exactly one element.
    void push(Value value) { append(Element::encode(value)); }

    // The look-back x[offset]: na for a negative offset or one at or beyond the
    // number of elements.
    Value get(std::int64_t offset) const noexcept {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= size_) return Element::decode(Element::na);
        return Element::decode(data_[size_ - 1 - static_cast<std::size_t>(offset)]);
    }
    Value operator[](std::int64_t offset) const noexcept { return get(offset); }

    // For loops that know how many steps are coming (a collect over n bars).
    void reserve(std::size_t count) {
        if (count <= capacity_) return;
        data_ = static_cast<Stored*>(reserve_series_buffer(data_, capacity_, size_, count, sizeof(Stored)));
    }

private:
    void append(Stored stored) {
        if (size_ == capacity_) {
            data_ = static_cast<Stored*>(grow_series_buffer(data_, capacity_, sizeof(Stored)));
        }
        data_[size_++] = stored;
    }

    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    Stored* data_ = nullptr;
};

using FloatSeries = Series<double>;
using IntSeries = Series<std::optional<std::int64_t>>;
using BoolSeries = Series<std::optional<bool>>;

// The three series operations under the names the indicator steps use.
template <class Value>
void series_next(Series<Value>& series) {
    series.next();
}
template <class Value>
void series_set(Series<Value>& series, std::type_identity_t<Value> value) {
    series.set(value);
}
template <class Value>
Value series_get(const Series<Value>& series, std::int64_t offset) noexcept {
    return series.get(offset);
}

} // namespace kovalt
