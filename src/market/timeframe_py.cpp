#include "market/timeframe_py.hpp"

#include "py/datetime.hpp"

namespace kovalt {
namespace {

using Kind = Timeframe::Kind;

template <Kind K>
Timeframe make(std::uint64_t value) {
    return Timeframe{K, value};
}
Timeframe make_unknown() { return Timeframe::Unknown(); }
Timeframe from_str(std::string timeframe) { return timeframe_from_str(timeframe); }
Timeframe from_duration(Duration duration) { return timeframe_from_duration(duration); }

template <Kind K>
std::optional<std::uint64_t> count_of(const Timeframe& timeframe) {
    return timeframe.count_if(K);
}
bool is_unknown(const Timeframe& timeframe) { return timeframe.is_unknown(); }

// Python callers get ValueError here, where internal callers treat a period
// without a length as a fatal error.
Duration duration_of(const Timeframe& timeframe) {
    std::optional<Duration> length = timeframe_to_duration(timeframe);
    if (!length) value_error("Invalid timeframe");
    return *length;
}

std::string text_of(const Timeframe& timeframe) { return timeframe_text(timeframe); }
std::string debug_of(const Timeframe& timeframe) { return timeframe_debug(timeframe); }

} // namespace

void py::ClassInfo<Timeframe>::describe(ClassBuilder<Timeframe>& builder) {
    builder.str<&text_of>()
        .static_method<&from_str>("from_str", {py::required("timeframe")})
        .repr<&debug_of>()
        .static_method<&make<Kind::Years>>("Years", {py::required("value")})
        .static_method<&make<Kind::Months>>("Months", {py::required("value")})
        .static_method<&make<Kind::Weeks>>("Weeks", {py::required("value")})
        .static_method<&make<Kind::Days>>("Days", {py::required("value")})
        .static_method<&make<Kind::Hours>>("Hours", {py::required("value")})
        .static_method<&make<Kind::Minutes>>("Minutes", {py::required("value")})
        .static_method<&make<Kind::Seconds>>("Seconds", {py::required("value")})
        .static_method<&make<Kind::Ticks>>("Ticks", {py::required("value")})
        .static_method<&make<Kind::Ranges>>("Ranges", {py::required("value")})
        .static_method<&make_unknown>("Unknown")
        .static_method<&from_duration>("from_duration", {py::required("duration")})
        .getter<&count_of<Kind::Years>>("years")
        .getter<&count_of<Kind::Months>>("months")
        .getter<&count_of<Kind::Weeks>>("weeks")
        .getter<&count_of<Kind::Days>>("days")
        .getter<&count_of<Kind::Hours>>("hours")
        .getter<&count_of<Kind::Minutes>>("minutes")
        .getter<&count_of<Kind::Seconds>>("seconds")
        .getter<&count_of<Kind::Ticks>>("ticks")
        .getter<&count_of<Kind::Ranges>>("ranges")
        .getter<&is_unknown>("unknown")
        .getter<&duration_of>("duration");
}

} // namespace kovalt
