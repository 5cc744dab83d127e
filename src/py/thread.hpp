// Threads as the library sees them: its own numbering of threads (not the
// operating system's ids, which are reused) and the marker that every entry
// point holds while it runs with the interpreter lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace kovalt::py {

using ThreadId = std::uint64_t;

namespace detail {

struct ThreadState {
    ThreadId id = 0;              // 0 until the thread first asks
    std::uint32_t lock_depth = 0; // nesting of entry points on this thread
};

// Initial-exec: read at a fixed offset from the thread pointer instead of
// through a call, since every entry point reads it. The state is 16 bytes, well
// within the static TLS room the loader keeps for libraries opened later.
inline ThreadState& thread_state() noexcept {
    static thread_local ThreadState state __attribute__((tls_model("initial-exec")));
    return state;
}

inline ThreadId next_thread_id() noexcept {
    static std::atomic<ThreadId> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The thread that shuts the interpreter down: 0 until an exit hook run by the
// interpreter (registered with the first module) records it.
inline std::atomic<ThreadId> exiting_thread{0};

} // namespace detail

// The calling thread's number: 1 for the first thread that asks, then 2, ...
// Stable for the life of the thread, never reused within the process.
inline ThreadId current_thread_id() noexcept {
    detail::ThreadState& state = detail::thread_state();
    if (state.id == 0) state.id = detail::next_thread_id();
    return state.id;
}

// Whether this thread may still release references. Once the interpreter shuts
// down, every other thread that is still inside the library is either ended by
// a forced unwind of its stack (it dropped the interpreter lock and may not take
// it back) or runs on borrowed time; the destructors that release references
// then leave the objects alone: a leak at exit instead of a crash.
inline bool may_release_references() noexcept {
    const ThreadId exiting = detail::exiting_thread.load(std::memory_order_relaxed);
    return exiting == 0 || exiting == current_thread_id();
}

// Held by every entry point (method, slot, getter, setter, deallocation,
// module initialiser) for the length of the call. The library never releases
// the interpreter lock, so the marker only counts how deeply calls into the
// library nest on this thread.
class LockMarker {
public:
    LockMarker() noexcept : state_(detail::thread_state()) { ++state_.lock_depth; }
    ~LockMarker() { --state_.lock_depth; }
    LockMarker(const LockMarker&) = delete;
    LockMarker& operator=(const LockMarker&) = delete;

    ThreadId thread_id() const noexcept {
        if (state_.id == 0) state_.id = detail::next_thread_id();
        return state_.id;
    }

private:
    detail::ThreadState& state_;
};

} // namespace kovalt::py
