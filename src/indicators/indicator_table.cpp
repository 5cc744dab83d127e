// Registers the classes of `_lib` in the order of indicator_list.hpp.
#include "indicators/indicator_table.hpp"

#include "indicators/indicator_list.hpp"

namespace kovalt {

bool register_indicator_classes(PyObject* module) {
    return IndicatorClasses::visit([&]<class Definition>() { return add_indicator<Definition>(module); });
}

} // namespace kovalt
