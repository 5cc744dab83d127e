// The execution context: a cursor over one shared bar series together with
// the traded instrument. One context is shared by the Python Ctx objects, the
// indicator objects and the backtests built on it through CtxHandle, so there
// is one cursor for all of them and a step through any of them moves it for
// all.
#pragma once

#include "core/datetime.hpp"
#include "core/ohlcv.hpp"
#include "core/ohlcv_reader.hpp"
#include "core/sym.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace kovalt {

// A cursor move.
struct CtxSkip {
    enum class Kind : std::uint8_t { end, bars, bar_index, open_time_eq, open_time_geq };
    Kind kind = Kind::end;
    std::uint64_t count = 0; // bars, bar_index
    Instant time{};          // open_time_eq, open_time_geq
};

struct Ctx {
    Sym sym;
    std::unique_ptr<OhlcvReader> ohlcv; // always a handle on a shared series
    std::uint64_t bar_index = 0;
    bool is_initialized = false;

    // The stepping rule every driver applies: the next index is 0 on the
    // first step and bar_index + 1 after it; a step past the last bar changes
    // nothing and gives None.
    std::optional<std::uint64_t> next();
    void reset() noexcept {
        bar_index = 0;
        is_initialized = false;
    }
    // The target of a move, clamped to the last bar.
    std::uint64_t skip_target(const CtxSkip& skip) const;
    void skip(const CtxSkip& skip) { bar_index = skip_target(skip); }
    // The bar under the cursor; no bar there is the missing-value fatal error.
    OhlcvBar bar() const;
    std::uint64_t len() const { return ohlcv->len(); }
    double annualization_factor() const;
};

// A shared handle on one context, for one thread: the count and the borrow
// flag are plain words, and every holder is an object bound to its thread.
class CtxHandle {
public:
    CtxHandle() = default;
    explicit CtxHandle(Ctx ctx);
    CtxHandle(const CtxHandle& other) noexcept : shared_(other.shared_) { retain(); }
    CtxHandle(CtxHandle&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
    CtxHandle& operator=(CtxHandle other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~CtxHandle() { release(); }

    explicit operator bool() const noexcept { return shared_ != nullptr; }
    bool same_context(const CtxHandle& other) const noexcept { return shared_ == other.shared_; }
    std::uint64_t handle_count() const noexcept { return shared_ ? shared_->count : 0; }

    // Read access for the length of `read(const Ctx&)`; refused while a
    // writer is active (shared-access fatal error).
    template <class Read>
    decltype(auto) read(Read&& read_context) const {
        ReadGuard guard(*shared_);
        return read_context(static_cast<const Ctx&>(shared_->ctx));
    }
    // Write access; refused while any access is active (exclusive-access fatal
    // error).
    template <class Write>
    decltype(auto) write(Write&& write_context) const {
        WriteGuard guard(*shared_);
        return write_context(shared_->ctx);
    }

private:
    struct Shared {
        Ctx ctx;
        std::uint64_t count = 1;
        std::int64_t borrow = 0; // 0 free, n > 0 readers, -1 one writer
    };
    [[noreturn]] static void refuse_read();
    [[noreturn]] static void refuse_write();
    // Inline: every bar of every loop passes through here.
    struct ReadGuard {
        explicit ReadGuard(Shared& guarded) : shared(guarded) {
            if (shared.borrow == -1) refuse_read();
            ++shared.borrow;
        }
        ~ReadGuard() { --shared.borrow; }
        Shared& shared;
    };
    struct WriteGuard {
        explicit WriteGuard(Shared& guarded) : shared(guarded) {
            if (shared.borrow != 0) refuse_write();
            shared.borrow = -1;
        }
        ~WriteGuard() { shared.borrow = 0; }
        Shared& shared;
    };

    void retain() noexcept {
        if (shared_) ++shared_->count;
    }
    // The last release destroys the context: its reader (giving up its share
    // of the bars), then its instrument.
    void release() noexcept {
        if (shared_ && --shared_->count == 0) delete shared_;
        shared_ = nullptr;
    }

    Shared* shared_ = nullptr;
};

// A new context on `bars` (a new empty series when absent) with `sym` (the
// default instrument when absent); the series handle is given back too.
std::pair<CtxHandle, ArcOhlcv> ctx_new(std::optional<ArcOhlcv> bars, std::optional<Sym> sym);

// A new, independent context on the same bars at the same position.
CtxHandle ctx_copy(const CtxHandle& source);

} // namespace kovalt
