// The stub generator: writes the PEP 561 stub packages of both modules and the
// indicator catalogue docs/indicators.md.
#pragma once

#include "live_module.hpp"
#include "py/outline.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kovalt::stubgen {

// kovalt_core-stubs/__init__.pyi, from the type description.
std::string core_stub(const LiveModule& module);

// An indicator class of `_lib` as its binding declares it.
struct IndicatorClass {
    std::string name;
    py::MemberOutline constructor;
    py::MemberOutline next;
    py::MemberOutline collect;
};

// Every indicator class, in registration order.
std::vector<IndicatorClass> indicator_classes();

// Whether collect reads the argument bar by bar, from a list (or an array)
// indexed by bar number, rather than one value for all bars.
bool read_by_bar(const py::ParamOutline& collect_param);

// The description of a class; fails unless it names the class's arguments in
// order.
struct IndicatorDescription;
const IndicatorDescription& description_of(const IndicatorClass& indicator);

// The name of an argument without its numeric prefix: "src" for "_14947_src".
std::string_view short_argument_name(std::string_view name);

// _lib-stubs/__init__.pyi, from the indicator table and the descriptions.
std::string lib_stub(const LiveModule& module);

// docs/indicators.md, from the same.
std::string indicator_page();

} // namespace kovalt::stubgen
