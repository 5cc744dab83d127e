#include "base/kept_buffers.hpp"

#include <algorithm>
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
        // (A request is at most kept_buffer_max_bytes: twice it cannot wrap.)
        const std::size_t most = larger ? std::min(2 * bytes, kept_buffer_max_bytes) : bytes;
        std::size_t found = count_;
        // Newest first: of two buffers of one size, the one let go last is
        // the likelier to be still in the caches.
        for (std::size_t i = count_; i-- > 0;) {
            const std::size_t size = kept_[i].bytes;
            if (size == bytes) {
                found = i;
                break;
            }
            if (size > bytes && size <= most && (found == count_ || size < kept_[found].bytes)) found = i;
        }
        if (found == count_) return {};
        const KeptBuffer taken{kept_[found].data, kept_[found].bytes};
        remove(found);
        handed_out_[handed_out_next_] = taken.data;
        handed_out_next_ = (handed_out_next_ + 1) % handed_out_.size();
        return taken;
    }

    void free_all() noexcept {
        for (std::size_t i = 0; i < count_; ++i) std::free(kept_[i].data);
        count_ = 0;
        total_ = 0;
        never_taken_count_ = 0;
        never_taken_bytes_ = 0;
        handed_out_.fill(nullptr);
    }

    void keep(void* data, std::size_t bytes) noexcept {
        const bool taken_before = forget_handed_out(data);
        while (count_ > 0 && (count_ == kept_.size() || total_ + bytes > kept_buffers_max_total)) {
            const std::size_t index = next_to_let_go();
            std::free(kept_[index].data);
            remove(index);
        }
        kept_[count_++] = Kept{data, bytes, taken_before};
        total_ += bytes;
        if (!taken_before) {
            ++never_taken_count_;
            never_taken_bytes_ += bytes;
        }
    }

private:
    struct Kept {
        void* data = nullptr;
        std::size_t bytes = 0;
        bool taken_before = false; // taken out of here at least once, and let go again
    };

    // The oldest buffer never taken while such buffers hold at least half
    // of what is kept, by count or by bytes; else the oldest of all. A
    // flood of buffers that no request fits then lets them go among
    // themselves, and a new working set, whose buffers are all new at
    // first, still takes the place of an old one.
    std::size_t next_to_let_go() const noexcept {
        if (never_taken_count_ == 0 ||
            (2 * never_taken_count_ < count_ && 2 * never_taken_bytes_ < total_)) {
            return 0;
        }
        std::size_t index = 0;
        while (kept_[index].taken_before) ++index;
        return index;
    }

    // Whether `data` was handed out from here (and forgets it).
    bool forget_handed_out(void* data) noexcept {
        for (void*& handed : handed_out_) {
            if (handed == data) {
                handed = nullptr;
                return true;
            }
        }
        return false;
    }

    void remove(std::size_t index) noexcept {
        total_ -= kept_[index].bytes;
        if (!kept_[index].taken_before) {
            --never_taken_count_;
            never_taken_bytes_ -= kept_[index].bytes;
        }
        for (std::size_t i = index + 1; i < count_; ++i) kept_[i - 1] = kept_[i];
        --count_;
    }

    std::array<Kept, kept_buffers_max_count> kept_{};
    std::size_t count_ = 0;
    std::size_t total_ = 0;
    std::size_t never_taken_count_ = 0;
    std::size_t never_taken_bytes_ = 0;
    // The buffers last handed out, so that one let go again counts as taken
    // before: as many as can be kept (an owner that frees its buffer
    // elsewhere, through realloc, leaves a stale entry, which at worst
    // counts a new buffer at that address as taken before).
    std::array<void*, kept_buffers_max_count> handed_out_{};
    std::size_t handed_out_next_ = 0;
};

KeptBuffers::~KeptBuffers() { free_all(); }

// A thread's buffers, made when it first keeps one and freed when it ends.
// Only a pointer lives in thread-local storage: the module's thread-locals
// sit in the static TLS block (src/py/thread.hpp reads one at a fixed
// offset), whose room the loader shares among every library opened after
// the program started, and a larger block can make a later import fail.
class ThreadKeptBuffers {
public:
    ThreadKeptBuffers() noexcept = default;
    ThreadKeptBuffers(const ThreadKeptBuffers&) = delete;
    ThreadKeptBuffers& operator=(const ThreadKeptBuffers&) = delete;
    ~ThreadKeptBuffers() {
        ended_ = true;
        delete buffers_;
        buffers_ = nullptr;
    }

    // None once the thread is ending (what is let go then is freed), and,
    // unless `make` asks for them, before the first buffer is kept.
    KeptBuffers* get(bool make) noexcept {
        if (buffers_ == nullptr && make && !ended_) buffers_ = new (std::nothrow) KeptBuffers();
        return buffers_;
    }

private:
    KeptBuffers* buffers_ = nullptr;
    bool ended_ = false;
};

thread_local ThreadKeptBuffers thread_kept_buffers;

} // namespace

KeptBuffer take_kept_buffer(std::size_t bytes, bool larger) noexcept {
    if (!size_to_keep(bytes)) return {};
    KeptBuffers* buffers = thread_kept_buffers.get(false);
    return buffers != nullptr ? buffers->take(bytes, larger) : KeptBuffer{};
}

void* allocate_buffer(std::size_t bytes) noexcept {
    if (void* kept = take_kept_buffer(bytes, false).data) return kept;
    return std::malloc(bytes);
}

void free_kept_buffers() noexcept {
    if (KeptBuffers* buffers = thread_kept_buffers.get(false)) buffers->free_all();
}

void release_buffer(void* data, std::size_t bytes) noexcept {
    if (data == nullptr) return;
    KeptBuffers* buffers = size_to_keep(bytes) ? thread_kept_buffers.get(true) : nullptr;
    if (buffers != nullptr) {
        buffers->keep(data, bytes);
    } else {
        std::free(data);
    }
}

} // namespace kovalt
