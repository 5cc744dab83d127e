// A shared handle on one value for one thread: a plain reference count and a
// run-time borrow flag (0 free, n > 0 readers, -1 one writer). The execution
// context and the backtest are shared this way between the Python objects,
// the indicator objects and the drivers that hold them; every holder is bound
// to its thread, so neither word needs to be atomic.
#pragma once

#include "base/error.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace kovalt {

// `Name` names the value in the refusals ("the context is already borrowed").
template <class T, const char* Name>
class SharedHandle {
public:
    SharedHandle() = default;
    explicit SharedHandle(T value) : shared_(new Shared{std::move(value)}) {}
    SharedHandle(const SharedHandle& other) noexcept : shared_(other.shared_) {
        if (shared_) ++shared_->count;
    }
    SharedHandle(SharedHandle&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
    SharedHandle& operator=(SharedHandle other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    // The last release destroys the value.
    ~SharedHandle() {
        if (shared_ && --shared_->count == 0) delete shared_;
    }

    explicit operator bool() const noexcept { return shared_ != nullptr; }
    bool shares_value_with(const SharedHandle& other) const noexcept { return shared_ == other.shared_; }
    std::uint64_t handle_count() const noexcept { return shared_ ? shared_->count : 0; }

    // Read access for the length of `read(const T&)`; refused while a writer
    // is active (the shared-access fatal error).
    template <class Read>
    decltype(auto) read(Read&& read_value) const {
        ReadGuard guard(*shared_);
        return read_value(static_cast<const T&>(shared_->value));
    }
    // Write access; refused while any access is active (the exclusive-access
    // fatal error).
    template <class Write>
    decltype(auto) write(Write&& write_value) const {
        WriteGuard guard(*shared_);
        return write_value(shared_->value);
    }

private:
    struct Shared {
        T value;
        std::uint64_t count = 1;
        std::int64_t borrow = 0;
    };
    [[noreturn]] static void refuse(const char* why) { fatal(std::string(Name) + why); }
    // Inline: every bar of every loop passes through here.
    struct ReadGuard {
        explicit ReadGuard(Shared& guarded) : shared(guarded) {
            if (shared.borrow == -1) refuse(" is already borrowed for writing");
            ++shared.borrow;
        }
        ~ReadGuard() { --shared.borrow; }
        Shared& shared;
    };
    struct WriteGuard {
        explicit WriteGuard(Shared& guarded) : shared(guarded) {
            if (shared.borrow != 0) refuse(" is already borrowed");
            shared.borrow = -1;
        }
        ~WriteGuard() { shared.borrow = 0; }
        Shared& shared;
    };

    Shared* shared_ = nullptr;
};

} // namespace kovalt
