// Errors raised by the plain C++ code. The binding layer turns each into the
// Python exception of its kind at the boundary, once; plain code never sees
// Python.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace kovalt {

// The unwind that ends a thread (pthread_exit: the interpreter ends its daemon
// threads so at exit) reaches catch clauses as an exception of this type. It
// must pass every `catch (...)` untouched: the handler's first step is
// rethrow_forced_unwind(). Swallowing it aborts the process ("exception not
// rethrown"); a noexcept frame on its way aborts it too ("terminate").
#if defined(__GLIBCXX__)
using ForcedUnwind = abi::__forced_unwind;
#else
struct ForcedUnwind {}; // no such unwind to let through
#endif

// Rethrows the exception being handled when it is a forced unwind; does
// nothing for any other. Call it first inside every catch (...). A forced
// unwind carries no exception object, so the sanitizer's null check on the
// clause's reference is off here, the one place that catches it.
__attribute__((no_sanitize("null"))) inline void rethrow_forced_unwind() {
    try {
        throw;
    } catch (const ForcedUnwind&) {
        throw;
    } catch (...) {
    }
}

enum class ErrorKind {
    value,          // ValueError: a rejected value ("Invalid timeframe")
    type,           // TypeError
    overflow,       // OverflowError: a number that does not fit its type
    runtime,        // RuntimeError a caller can cause ("Already borrowed")
    index,          // IndexError
    stop_iteration, // StopIteration ("No more items")
    fatal,          // a condition the library treats as impossible; RuntimeError
};

class Error : public std::exception {
public:
    Error(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Lines that tell the caller what to do, shown after the message (notes of
    // the Python exception); the message itself stays as it is.
    const std::vector<std::string>& notes() const noexcept { return notes_; }
    void add_note(std::string note) { notes_.push_back(std::move(note)); }

private:
    ErrorKind kind_;
    std::string message_;
    std::vector<std::string> notes_;
};

// A note for the error with exactly this message.
struct NoteForMessage {
    std::string_view message;
    std::string_view note;
};

// Runs `body`; an error leaving it whose message is one of `notes` carries that
// note too. Where an error comes from decides what helps, so the note is added
// by the caller that knows, not where the error is raised.
template <class Body>
decltype(auto) with_notes(std::initializer_list<NoteForMessage> notes, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (Error& error) {
        for (const NoteForMessage& entry : notes) {
            if (error.message() == entry.message) error.add_note(std::string(entry.note));
        }
        throw;
    }
}

[[noreturn]] inline void fail(ErrorKind kind, std::string message) {
    throw Error(kind, std::move(message));
}

// Ends the current call with a RuntimeError carrying the message; the process
// goes on.
[[noreturn]] inline void fatal(std::string message) { fail(ErrorKind::fatal, std::move(message)); }

[[noreturn]] inline void value_error(std::string message) {
    fail(ErrorKind::value, std::move(message));
}

} // namespace kovalt
