#include "base/kept_buffers.hpp"

#include <array>
#include <cstdlib>

namespace kovalt {
namespace {

constexpr bool size_to_keep(std::size_t bytes) noexcept {
    return buffers_are_kept && bytes >= kept_buffer_min_bytes && bytes <= kept_buffer_max_bytes;
}

// The buffers one thread keeps, oldest first.
class KeptBuffers {
public:
    KeptBuffers() noexcept = default;
    KeptBuffers(const KeptBuffers&) = delete;
    KeptBuffers& operator=(const KeptBuffers&) = delete;
    ~KeptBuffers();

    KeptBuffer take(std::size_t bytes, bool larger) noexcept {
        std::size_t found = count_;
        // Newest first: of two buffers of one size, the one let go last is
        // the likelier to be still in the caches.
        for (std::size_t i = count_; i-- > 0;) {
            const std::size_t size = buffers_[i].bytes;
            if (size == bytes) {
                found = i;
                break;
            }
            if (larger && size > bytes && (found == count_ || size < buffers_[found].bytes)) found = i;
        }
        if (found == count_) return {};
        const KeptBuffer taken = buffers_[found];
        remove(found);
        return taken;
    }

    void free_all() noexcept {
        for (std::size_t i = 0; i < count_; ++i) std::free(buffers_[i].data);
        count_ = 0;
        total_ = 0;
    }

    void keep(void* data, std::size_t bytes) noexcept {
        while (count_ == buffers_.size() || total_ + bytes > kept_buffers_max_total) {
            std::free(buffers_[0].data);
            remove(0);
        }
        buffers_[count_++] = KeptBuffer{data, bytes};
        total_ += bytes;
    }

private:
    void remove(std::size_t index) noexcept {
        total_ -= buffers_[index].bytes;
        for (std::size_t i = index + 1; i < count_; ++i) buffers_[i - 1] = buffers_[i];
        --count_;
    }

    std::array<KeptBuffer, kept_buffers_max_count> buffers_{};
    std::size_t count_ = 0;
    std::size_t total_ = 0;
};

// Set once the thread's buffers are gone (it is ending): what is let go
// after that is freed.
thread_local bool thread_ended = false;
thread_local KeptBuffers kept_buffers;

KeptBuffers::~KeptBuffers() {
    thread_ended = true;
    free_all();
}

} // namespace

KeptBuffer take_kept_buffer(std::size_t bytes, bool larger) noexcept {
    if (!size_to_keep(bytes) || thread_ended) return {};
    return kept_buffers.take(bytes, larger);
}

void* allocate_buffer(std::size_t bytes) noexcept {
    if (void* kept = take_kept_buffer(bytes, false).data) return kept;
    return std::malloc(bytes);
}

void free_kept_buffers() noexcept {
    if (!thread_ended) kept_buffers.free_all();
}

void release_buffer(void* data, std::size_t bytes) noexcept {
    if (data == nullptr) return;
    if (size_to_keep(bytes) && !thread_ended) {
        kept_buffers.keep(data, bytes);
    } else {
        std::free(data);
    }
}

} // namespace kovalt
