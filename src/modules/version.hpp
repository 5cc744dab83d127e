#pragma once

#include <string>

namespace kovalt {

// The version both modules report; each call makes a new text.
inline std::string core_version() { return "0.2.9"; }

} // namespace kovalt
