// Outlines: what a class or a module function offers to Python, member by
// member, with the Python types of its parameters and results, taken from the
// C++ signatures it is bound with. A ClassBuilder records an outline instead of
// building tables when asked to (ClassTables::outline), and add_function does
// while a FunctionOutlineRecorder is active; building a type or a module never
// records one. The type description reads them.
#pragma once

#include "py/binding.hpp"
#include "py/python_type.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kovalt::py {

template <class T>
PythonType argument_type() {
    return FromPython<std::remove_cvref_t<T>>::python_type();
}

template <class T>
PythonType result_type() {
    if constexpr (std::is_void_v<T>) {
        return none_type();
    } else {
        return ToPython<std::remove_cvref_t<T>>::python_type();
    }
}

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// The Python value an omitted argument stands for (a new reference): None for
// an optional value, the default of a number or a flag; null for other kinds.
using DefaultValueOf = PyObject* (*)(const Default&);

template <class T>
PyObject* default_value(const Default& fallback) {
    using U = std::remove_cvref_t<T>;
    if constexpr (is_optional_v<U>) {
        return Py_NewRef(Py_None);
    } else if constexpr (std::is_same_v<U, bool>) {
        return PyBool_FromLong(FromPython<U>::absent(fallback));
    } else if constexpr (std::is_floating_point_v<U>) {
        return PyFloat_FromDouble(FromPython<U>::absent(fallback));
    } else if constexpr (std::is_integral_v<U>) {
        return PyLong_FromLongLong(static_cast<long long>(FromPython<U>::absent(fallback)));
    } else {
        return nullptr;
    }
}

struct ParamOutline {
    Param param;
    PythonTypeOf type = nullptr;
    DefaultValueOf default_value = nullptr;
};

enum class MemberKind {
    constructor,
    method,
    static_method,
    getter,
    setter,
    class_attribute,
    str,
    repr,
    length,
    subscript,
    iter,
    next,
};

struct MemberOutline {
    MemberKind kind;
    std::string name; // the Python name; a getter and its setter carry the property's name
    std::vector<ParamOutline> params;
    PythonTypeOf result = nullptr;
};

// The members of a class in the order its binding declares them.
struct ClassOutline {
    std::vector<MemberOutline> members;
};

struct FunctionOutline {
    std::string name;
    std::vector<ParamOutline> params;
    PythonTypeOf result = nullptr;
};

// One outline per parameter: the record's parameter with the Python type and
// the default value of the C++ type it is converted to.
template <class Values>
std::vector<ParamOutline> outline_params(const std::vector<Param>& params) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        static_assert(sizeof...(I) == std::tuple_size_v<Values>);
        std::vector<ParamOutline> made;
        made.reserve(sizeof...(I));
        ((made.push_back({params.at(I), &argument_type<std::tuple_element_t<I, Values>>,
                          &default_value<std::tuple_element_t<I, Values>>})),
         ...);
        return made;
    }(std::make_index_sequence<std::tuple_size_v<Values>>{});
}

// While one exists, add_function records the outline of each function it is
// asked to add, and adds nothing. One at a time, on one thread.
class FunctionOutlineRecorder {
public:
    FunctionOutlineRecorder() noexcept : previous_(active_) { active_ = this; }
    ~FunctionOutlineRecorder() { active_ = previous_; }
    FunctionOutlineRecorder(const FunctionOutlineRecorder&) = delete;
    FunctionOutlineRecorder& operator=(const FunctionOutlineRecorder&) = delete;

    static FunctionOutlineRecorder* active() noexcept { return active_; }

    std::vector<FunctionOutline> functions;

private:
    FunctionOutlineRecorder* previous_;
    static inline FunctionOutlineRecorder* active_ = nullptr;
};

} // namespace kovalt::py
