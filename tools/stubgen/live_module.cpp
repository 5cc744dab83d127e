/*
 * Wraps an imported Python module so the generator can ask which names it exports and which
 * attributes exist at run time. register_modules adds both built-in init functions to the
 * interpreter's table, which has to happen before Py_Initialize. The LiveModule constructor then
 * imports by name and calls fatal if the import fails. Each query goes through attribute, which
 * takes ownership of the new reference. A missing attribute leaves a Python error pending, so the
 * checks clear it before answering.
 */
#include "live_module.hpp"

#include "base/error.hpp"

extern "C" PyObject* PyInit_kovalt_core();
extern "C" PyObject* PyInit__lib();

namespace kovalt::stubgen {
namespace {

// Anything but a str, including null or a failed UTF-8 encode, ends in fatal.
std::string text_of(PyObject* object) {
    const char* utf8 =
        object != nullptr && PyUnicode_Check(object) ? PyUnicode_AsUTF8AndSize(object, nullptr) : nullptr;
    if (utf8 == nullptr) fatal("expected a str");
    return utf8;
}

py::Ref attribute(PyObject* object, std::string_view name) {
    return py::Ref::steal(PyObject_GetAttrString(object, std::string(name).c_str()));
}

bool has_attribute(PyObject* object, std::string_view name) {
    py::Ref found = attribute(object, name);
    // Clearing the pending error keeps a later C API call from seeing it, and any exception raised
    // while looking the name up counts as absent.
    PyErr_Clear();
    return static_cast<bool>(found);
}

} // namespace

void register_modules() {
    if (PyImport_AppendInittab("kovalt_core", &PyInit_kovalt_core) != 0 ||
        PyImport_AppendInittab("_lib", &PyInit__lib) != 0) {
        fatal("could not register the modules");
    }
}

LiveModule::LiveModule(const char* name) : module_(py::Ref::steal(PyImport_ImportModule(name))) {
    if (!module_) {
        // Prints the import's traceback to stderr before aborting.
        PyErr_Print();
        fatal(std::string("could not import ") + name);
    }
}

std::vector<std::string> LiveModule::all() const {
    py::Ref names = attribute(module_.get(), "__all__");
    // Only a list is accepted; a tuple __all__ also ends in fatal.
    if (!names || !PyList_Check(names.get())) fatal("a module without __all__");
    std::vector<std::string> found;
    for (Py_ssize_t i = 0; i < PyList_Size(names.get()); ++i) found.push_back(text_of(PyList_GetItem(names.get(), i)));
    return found;
}

bool LiveModule::has(std::string_view name) const { return has_attribute(module_.get(), name); }

bool LiveModule::has_member(std::string_view owner, std::string_view member) const {
    py::Ref object = attribute(module_.get(), owner);
    if (!object) {
        PyErr_Clear();
        return false;
    }
    return has_attribute(object.get(), member);
}

std::set<std::string> LiveModule::public_members(std::string_view owner) const {
    py::Ref object = attribute(module_.get(), owner);
    // names stays empty when the owner is missing, so a missing owner and a failed dir() both end
    // in fatal below.
    py::Ref names = object ? py::Ref::steal(PyObject_Dir(object.get())) : py::Ref();
    if (!names) fatal("no attribute " + std::string(owner));
    std::set<std::string> found;
    for (Py_ssize_t i = 0; i < PyList_Size(names.get()); ++i) {
        std::string name = text_of(PyList_GetItem(names.get(), i));
        // Drops every name with a leading underscore, special methods included.
        if (!name.starts_with("_")) found.insert(std::move(name));
    }
    return found;
}

} // namespace kovalt::stubgen
