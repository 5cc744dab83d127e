// What each class, method, property and function of `kovalt_core` does, in
// words: the one place that the docstrings of kovalt_core-stubs are written
// from. The run-time __doc__ of the classes and the type description the
// module registers stay as they are.
#pragma once

#include <string_view>
#include <vector>

namespace kovalt::stubgen {

struct CoreDocstring {
    // "Ohlcv" for a class, "Ohlcv.resample" for a member (a property's text
    // covers its setter), "win_rate" for a module function.
    std::string_view name;
    std::string_view text;
};

// One entry per class, member and function of the stub; the generator fails
// on a name without one and on an entry that names nothing.
const std::vector<CoreDocstring>& core_docstrings();

// The text of one entry, for a stub that documents the same function under
// another name (_lib's get_core_version).
std::string_view core_docstring(std::string_view name);

} // namespace kovalt::stubgen
