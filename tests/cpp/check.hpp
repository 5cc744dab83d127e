// A very small test harness for the plain C++ library: TEST cases register
// themselves, CHECK records failures with their place, and main() prints one
// closing line "N passed, N failed".
#pragma once

#include "base/error.hpp"

#include <exception>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace kovalt::test {

// One registered test: its name as written in TEST and the function holding its body.
struct Case {
    const char* name;
    std::function<void()> body;
};

// A function-local static, so registrars in any translation unit can append to it during static
// initialisation, whatever order those units are initialised in.
inline std::vector<Case>& registry() {
    static std::vector<Case> cases;
    return cases;
}

// Failures of the case now running; report increments it and run_registered_cases resets it before
// each case.
inline int& failures_in_case() {
    static int count = 0;
    return count;
}

// TEST defines one static Registrar per case, whose constructor appends the case before main runs.
struct Registrar {
    Registrar(const char* name, std::function<void()> body) {
        registry().push_back({name, std::move(body)});
    }
};

// Counts a failure against the current case and writes "file:line: message" to standard error;
// nothing is thrown, so the case keeps running after a failed check.
inline void report(const char* file, int line, const std::string& what) {
    ++failures_in_case();
    std::cerr << file << ":" << line << ": " << what << "\n";
}

// Both values must be comparable with == and printable with <<, since the failure message shows
// them.
template <class A, class B>
void check_equal(const A& actual, const B& expected, const char* text, const char* file, int line) {
    if (!(actual == expected)) {
        std::ostringstream out;
        out << "CHECK_EQ(" << text << ") failed: got [" << actual << "], expected [" << expected << "]";
        report(file, line, out.str());
    }
}

// Runs every registered case and prints the closing line; the exit status.
inline int run_registered_cases(const char* label = "cpp") {
    int passed = 0;
    int failed = 0;
    for (const auto& test_case : registry()) {
        // Resets the counter so one case's failures are not charged to the next.
        failures_in_case() = 0;
        try {
            test_case.body();
        } catch (const std::exception& error) {
            report(test_case.name, 0, std::string("unexpected exception: ") + error.what());
        }
        if (failures_in_case() == 0) {
            ++passed;
        } else {
            ++failed;
            std::cerr << "FAILED " << test_case.name << "\n";
        }
    }
    std::cout << label << ": " << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

} // namespace kovalt::test

// The extra level lets macro arguments expand before ## pastes them.
#define KOVALT_CONCAT_INNER(a, b) a##b
#define KOVALT_CONCAT(a, b) KOVALT_CONCAT_INNER(a, b)
// Declares the body function, registers it under the stringised name, then opens its definition,
// so the braces after TEST(name) become the body; each name must be unique in its file.
#define TEST(name)                                                                              \
    static void KOVALT_CONCAT(test_, name)();                                                   \
    static ::kovalt::test::Registrar KOVALT_CONCAT(registrar_, name){#name,                     \
                                                                     KOVALT_CONCAT(test_, name)}; \
    static void KOVALT_CONCAT(test_, name)()
// The do-while(0) lets CHECK stand as a single statement, even after an unbraced if.
#define CHECK(condition)                                                                        \
    do {                                                                                        \
        if (!(condition)) ::kovalt::test::report(__FILE__, __LINE__, "CHECK(" #condition ") failed"); \
    } while (0)
// Each argument is evaluated once, inside check_equal, and the message names both expressions as
// written.
#define CHECK_EQ(actual, expected)                                                              \
    ::kovalt::test::check_equal((actual), (expected), #actual ", " #expected, __FILE__, __LINE__)
// Passes only when the expression throws the library's error of the given
// kind (a kovalt::ErrorKind); no error, another kind or any other exception
// is a failure.
#define CHECK_THROWS(expression, error_kind)                                                    \
    do {                                                                                        \
        const char* outcome = "did not throw";                                                  \
        try {                                                                                   \
            (void)(expression);                                                                 \
        } catch (const ::kovalt::Error& error) {                                                \
            outcome = error.kind() == (error_kind) ? nullptr : "threw another kind of error";   \
        } catch (...) {                                                                         \
            outcome = "threw something other than the library's error";                         \
        }                                                                                       \
        if (outcome != nullptr) {                                                               \
            ::kovalt::test::report(__FILE__, __LINE__,                                          \
                                   std::string("CHECK_THROWS(" #expression ", " #error_kind ") ") + outcome); \
        }                                                                                       \
    } while (0)
