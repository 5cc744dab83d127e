/*
 * Matches the arguments of a Python call to a method's declared parameters. set_params prepares a
 * MethodRecord by storing the parameters, interning their names and counting the required ones.
 * bind_fast_slow_path (positional array plus a tuple of keyword names) and bind_tuple (tuple plus
 * dict) then fill one slot per parameter with a borrowed argument or nullptr. Both run the same
 * steps: reject surplus positionals, copy the positionals, place each keyword, then check every
 * required slot. On any failure a TypeError or a comparison error is set and false is returned.
 */
#include "py/binding.hpp"

#include "py/ref.hpp"

namespace kovalt::py {

// This must run before any binding, because place_keyword indexes interned in parallel with
// params. If interning fails partway, the names interned so far stay in the record.
void MethodRecord::set_params(std::string display, const std::vector<Param>& list) {
    display_name = std::move(display);
    params = list;
    interned.clear();
    required_count = 0;
    for (const Param& param : params) {
        std::string name(param.name);
        PyObject* text = PyUnicode_InternFromString(name.c_str());
        if (text == nullptr) throw_python_error();
        interned.push_back(text); // kept for the life of the process, like the record
        if (param.is_required()) ++required_count;
    }
}

// For example, a required parameter a and an optional b whose fallback text is None give "($self,
// a, b=None)" when with_self is set.
std::string signature_text(const std::vector<Param>& params, bool with_self) {
    std::string text = "(";
    bool first = true;
    if (with_self) {
        text += "$self";
        first = false;
    }
    for (const Param& param : params) {
        if (!first) text += ", ";
        first = false;
        text.append(param.name);
        if (!param.is_required()) {
            text += "=";
            text += param.fallback.text;
        }
    }
    text += ")";
    return text;
}

namespace {

// Used only for error text: a keyword that is not a str, or cannot be encoded, is shown as "?".
std::string utf8_of(PyObject* text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_Check(text) ? PyUnicode_AsUTF8AndSize(text, &size) : nullptr;
    if (data == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

void set_type_error(const std::string& message) { PyErr_SetString(PyExc_TypeError, message.c_str()); }

// Only surplus is checked here; too few arguments are caught later by check_required. For example,
// with 1 of 3 parameters required and 4 given: "takes from 1 to 3 positional arguments but 4 were
// given".
bool check_positional_count(const MethodRecord& record, Py_ssize_t nargs) {
    const std::size_t count = record.params.size();
    if (static_cast<std::size_t>(nargs) <= count) return true;
    std::string message = record.display_name + " takes ";
    if (record.required_count == count) {
        message += std::to_string(count);
    } else {
        message += "from " + std::to_string(record.required_count) + " to " + std::to_string(count);
    }
    message += " positional arguments but " + std::to_string(nargs) + (nargs == 1 ? " was given" : " were given");
    set_type_error(message);
    return false;
}

// Places one keyword argument; false with TypeError set when it names no
// parameter or a parameter that already has a value.
bool place_keyword(const MethodRecord& record, PyObject* keyword, PyObject* value, PyObject** slots) {
    const std::size_t count = record.params.size();
    std::size_t found = count;
    // The first pass compares pointers, which matches keywords that are the same interned objects.
    // The second pass compares text for equal strings that are distinct objects.
    for (std::size_t i = 0; i < count; ++i) {
        if (record.interned[i] == keyword) {
            found = i;
            break;
        }
    }
    if (found == count && PyUnicode_Check(keyword)) {
        for (std::size_t i = 0; i < count; ++i) {
            int comparison = PyUnicode_Compare(record.interned[i], keyword);
            // PyUnicode_Compare returns -1 both for "less" and for an error, so PyErr_Occurred
            // tells them apart.
            if (comparison == -1 && PyErr_Occurred()) return false;
            if (comparison == 0) {
                found = i;
                break;
            }
        }
    }
    if (found == count) {
        set_type_error(record.display_name + " got an unexpected keyword argument '" + utf8_of(keyword) + "'");
        return false;
    }
    // A slot already filled by a positional or an earlier keyword means the same parameter got two
    // values.
    if (slots[found] != nullptr) {
        set_type_error(record.display_name + " got multiple values for argument '" +
                       std::string(record.params[found].name) + "'");
        return false;
    }
    slots[found] = value;
    return true;
}

bool check_required(const MethodRecord& record, PyObject* const* slots) {
    if (record.required_count == 0) return true;
    std::vector<std::string_view> missing;
    for (std::size_t i = 0; i < record.params.size(); ++i) {
        if (record.params[i].is_required() && slots[i] == nullptr) missing.push_back(record.params[i].name);
    }
    if (missing.empty()) return true;
    std::string names;
    // Names are joined as 'a', as 'a' and 'b', or as 'a', 'b', and 'c'.
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) {
            if (missing.size() == 2) {
                names += " and ";
            } else if (i + 1 == missing.size()) {
                names += ", and ";
            } else {
                names += ", ";
            }
        }
        names += "'";
        names.append(missing[i]);
        names += "'";
    }
    set_type_error(record.display_name + " missing " + std::to_string(missing.size()) + " required positional " +
                   (missing.size() == 1 ? "argument: " : "arguments: ") + names);
    return false;
}

} // namespace

bool bind_fast_slow_path(const MethodRecord& record, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                         PyObject** slots) {
    const std::size_t count = record.params.size();
    if (!check_positional_count(record, nargs)) return false;
    // In this calling form the keyword values follow the positionals, which is why the value of
    // keyword j is args[nargs + j].
    for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
    // Unfilled slots are reset to nullptr, because check_required and place_keyword read nullptr
    // as "no value yet".
    for (std::size_t i = static_cast<std::size_t>(nargs); i < count; ++i) slots[i] = nullptr;
    if (kwnames != nullptr) {
        const Py_ssize_t keywords = PyTuple_Size(kwnames);
        for (Py_ssize_t j = 0; j < keywords; ++j) {
            if (!place_keyword(record, PyTuple_GetItem(kwnames, j), args[nargs + j], slots)) return false;
        }
    }
    return check_required(record, slots);
}

bool bind_tuple(const MethodRecord& record, PyObject* args, PyObject* kwargs, PyObject** slots) {
    const std::size_t count = record.params.size();
    // args may be null when there are no positionals.
    const Py_ssize_t nargs = args != nullptr ? PyTuple_Size(args) : 0;
    if (!check_positional_count(record, nargs)) return false;
    for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = PyTuple_GetItem(args, i);
    for (std::size_t i = static_cast<std::size_t>(nargs); i < count; ++i) slots[i] = nullptr;
    if (kwargs != nullptr) {
        Py_ssize_t position = 0;
        PyObject* keyword = nullptr;
        PyObject* value = nullptr;
        // Dict keys are not guaranteed to be str, which is why place_keyword checks
        // PyUnicode_Check before comparing text.
        while (PyDict_Next(kwargs, &position, &keyword, &value)) {
            if (!place_keyword(record, keyword, value, slots)) return false;
        }
    }
    return check_required(record, slots);
}

} // namespace kovalt::py
