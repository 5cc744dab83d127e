// The modules as they are at run time, imported from the very code this
// program is linked from: a stub promises only what they have.
#pragma once

#include "py/ref.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::stubgen {

class LiveModule {
public:
    explicit LiveModule(const char* name);

    // The module's __all__, in its order.
    std::vector<std::string> all() const;
    bool has(std::string_view name) const;
    // Whether attribute `member` of the module's attribute `owner` exists.
    bool has_member(std::string_view owner, std::string_view member) const;
    // The public names of a class's attributes (no leading underscore).
    std::set<std::string> public_members(std::string_view owner) const;

private:
    py::Ref module_;
};

// Makes both modules importable as built-in modules; call before the
// interpreter starts.
void register_modules();

} // namespace kovalt::stubgen
