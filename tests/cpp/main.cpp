#include "check.hpp"

int main() {
    int passed = 0;
    int failed = 0;
    for (const auto& test_case : kovalt::test::registry()) {
        kovalt::test::failures_in_case() = 0;
        try {
            test_case.body();
        } catch (const std::exception& error) {
            kovalt::test::report(test_case.name, 0, std::string("unexpected exception: ") + error.what());
        }
        if (kovalt::test::failures_in_case() == 0) {
            ++passed;
        } else {
            ++failed;
            std::cerr << "FAILED " << test_case.name << "\n";
        }
    }
    std::cout << "cpp: " << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
