// The tests of the type description read default texts, which the
// interpreter makes: it runs embedded for them.
#include "cpp/check.hpp"
#include "py/python.hpp"

int main() {
    Py_Initialize();
    return kovalt::test::run_registered_cases("description");
}
