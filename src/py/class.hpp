// Classes: a ClassBuilder turns one declarative description per class (its
// constructor, methods, static methods, properties and slots) into the tables
// the interpreter's type builder takes. Type objects are heap types made once
// per process, on first need, and kept.
#pragma once

#include "py/binding.hpp"
#include "py/object.hpp"
#include "py/outline.hpp"

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::py {

// The per-class description handed to the type builder. Lives for the whole
// process: the type object keeps pointers into it.
struct ClassTables {
    std::string name;           // "Ctx"
    std::string qualified_name; // "builtins.Ctx": registered without a module name
    std::string doc;            // "Ctx(ohlcv=None, sym=None)\n--\n\n" when there is a constructor
    bool has_constructor = false;
    Py_ssize_t basic_size = 0;
    destructor dealloc = nullptr;

    std::deque<MethodRecord> records;
    std::deque<Param> property_params;
    std::deque<std::string> texts;
    std::vector<PyMethodDef> methods;
    std::vector<PyGetSetDef> getsets;
    std::vector<PyType_Slot> slots;
    std::vector<std::pair<std::string, PyObject* (*)()>> class_attributes;
    // When set, the builder records the class's outline here and builds
    // nothing else (no records, no interned names, no bound functions).
    ClassOutline* outline = nullptr;

    const char* keep(std::string text) { return texts.emplace_back(std::move(text)).c_str(); }
    MethodRecord& add_record(std::string display_name, const std::vector<Param>& params);
    void add_slot(int slot, void* function) { slots.push_back({slot, function}); }
};

// Builds the type object from finished tables; null with the interpreter's
// error when it cannot be made.
PyTypeObject* build_type(ClassTables& tables);
// Sets the class attributes on a new type; RuntimeError
// "An error occurred while initializing `<Name>.__dict__`" on failure.
bool set_class_attributes(PyTypeObject* type, const ClassTables& tables);
// The constructor slot of a class without a constructor.
PyObject* refuse_construction(PyTypeObject* type, PyObject* args, PyObject* kwargs);

template <BoundClass V>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassTables& tables) : tables_(tables) {}

    // Instance method; F is a member function of V or a free function whose
    // first parameter is `const V&` (shared borrow) or `V&` (exclusive).
    template <auto F>
    ClassBuilder& method(std::string_view name, std::initializer_list<Param> params = {}) {
        return method<F>(name, std::vector<Param>(params));
    }
    template <auto F>
    ClassBuilder& method(std::string_view name, const std::vector<Param>& params) {
        using M = InstanceMethod<F>;
        if (outlining()) return outline<typename M::Values, typename M::S::Result>(MemberKind::method, name, params);
        MethodRecord& record = record_for(name, params);
        bind_record(M::record, record);
        const bool no_arguments = M::arity == 0;
        add_method(name, signature_text(record.params, true),
                   no_arguments ? reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&M::noargs))
                                : reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&M::fast)),
                   no_arguments ? METH_NOARGS : (METH_FASTCALL | METH_KEYWORDS));
        return *this;
    }

    template <auto F>
    ClassBuilder& static_method(std::string_view name, std::initializer_list<Param> params = {}) {
        return static_method<F>(name, std::vector<Param>(params));
    }
    template <auto F>
    ClassBuilder& static_method(std::string_view name, const std::vector<Param>& params) {
        using M = FreeFunction<F>;
        if (outlining()) {
            return outline<typename M::Values, typename M::S::Result>(MemberKind::static_method, name, params);
        }
        MethodRecord& record = record_for(name, params);
        bind_record(M::record, record);
        const bool no_arguments = M::arity == 0;
        add_method(name, signature_text(record.params, false),
                   no_arguments ? reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&M::noargs))
                                : reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&M::fast)),
                   (no_arguments ? METH_NOARGS : (METH_FASTCALL | METH_KEYWORDS)) | METH_STATIC);
        return *this;
    }

    // The constructor; F builds the value. Its signature becomes the class's
    // text signature.
    template <auto F>
    ClassBuilder& constructor(std::initializer_list<Param> params = {}) {
        return constructor<F>(std::vector<Param>(params));
    }
    template <auto F>
    ClassBuilder& constructor(const std::vector<Param>& params) {
        using C = Constructor<F>;
        if (outlining()) return outline<typename C::Values, V>(MemberKind::constructor, "__new__", params);
        MethodRecord& record = record_for("__new__", params);
        bind_record(C::record, record);
        tables_.has_constructor = true;
        tables_.doc = tables_.name + signature_text(record.params, false) + "\n--\n\n";
        tables_.add_slot(Py_tp_new, reinterpret_cast<void*>(&C::tp_new));
        return *this;
    }

    template <auto Get>
    ClassBuilder& getter(std::string_view name, const char* doc = "") {
        using S = InstanceSignature<decltype(Get)>;
        if (outlining()) return outline<std::tuple<>, typename S::Result>(MemberKind::getter, name, {});
        tables_.getsets.push_back({tables_.keep(std::string(name)), &Getter<Get>::get, nullptr, doc, nullptr});
        return *this;
    }

    template <auto Get, auto Set>
    ClassBuilder& property(std::string_view name, const char* doc = "") {
        if (outlining()) {
            outline<std::tuple<>, typename InstanceSignature<decltype(Get)>::Result>(MemberKind::getter, name, {});
            return outline<std::tuple<typename Setter<Set>::T>, void>(MemberKind::setter, name, {required(name)});
        }
        Param& param = tables_.property_params.emplace_back(required(name));
        tables_.getsets.push_back(
            {tables_.keep(std::string(name)), &Getter<Get>::get, &Setter<Set>::set, doc, &param});
        return *this;
    }

    template <auto F>
    ClassBuilder& str() {
        if (outlining()) return outline<std::tuple<>, std::string>(MemberKind::str, "__str__", {});
        tables_.add_slot(Py_tp_str, reinterpret_cast<void*>(&TextSlot<F>::call));
        return *this;
    }
    template <auto F>
    ClassBuilder& repr() {
        if (outlining()) return outline<std::tuple<>, std::string>(MemberKind::repr, "__repr__", {});
        tables_.add_slot(Py_tp_repr, reinterpret_cast<void*>(&TextSlot<F>::call));
        return *this;
    }
    template <auto F>
    ClassBuilder& length() {
        if (outlining()) return outline<std::tuple<>, std::int64_t>(MemberKind::length, "__len__", {});
        tables_.add_slot(Py_mp_length, reinterpret_cast<void*>(&LengthSlot<F>::call));
        return *this;
    }
    template <auto F>
    ClassBuilder& subscript(Param key) {
        using S = SubscriptSlot<F>;
        if (outlining()) {
            return outline<typename S::Values, typename S::S::Result>(MemberKind::subscript, "__getitem__", {key});
        }
        MethodRecord& record = record_for("__getitem__", {key});
        bind_record(SubscriptSlot<F>::record, record);
        tables_.add_slot(Py_mp_subscript, reinterpret_cast<void*>(&SubscriptSlot<F>::call));
        return *this;
    }
    // __iter__ giving the object itself, under a shared or an exclusive borrow.
    template <bool Exclusive = false>
    ClassBuilder& iter_self() {
        if (outlining()) return outline<std::tuple<>, V>(MemberKind::iter, "__iter__", {});
        tables_.add_slot(Py_tp_iter, reinterpret_cast<void*>(&py::iter_self<V, Exclusive>));
        return *this;
    }
    // __iter__ over a list the body gives: iteration goes over copies taken
    // when it starts.
    template <auto F>
    ClassBuilder& iter_over() {
        using S = InstanceSignature<decltype(F)>;
        if (outlining()) {
            return outline_member(MemberKind::iter, "__iter__", {},
                                  &iterator_result_type<typename S::Result::value_type>);
        }
        tables_.add_slot(Py_tp_iter, reinterpret_cast<void*>(&IterSlot<F>::call));
        return *this;
    }
    template <auto F>
    ClassBuilder& next() {
        using S = InstanceSignature<decltype(F)>;
        if (outlining()) {
            return outline<std::tuple<>, typename S::Result::value_type>(MemberKind::next, "__next__", {});
        }
        tables_.add_slot(Py_tp_iternext, reinterpret_cast<void*>(&NextSlot<F>::call));
        return *this;
    }
    // A slot of the class's own making: no outline knows its types.
    ClassBuilder& slot(int slot, void* function) {
        if (outlining()) return *this;
        tables_.add_slot(slot, function);
        return *this;
    }
    ClassBuilder& class_attribute(std::string_view name, PyObject* (*make)()) {
        if (outlining()) return outline<std::tuple<>, V>(MemberKind::class_attribute, name, {});
        tables_.class_attributes.emplace_back(std::string(name), make);
        return *this;
    }

private:
    bool outlining() const noexcept { return tables_.outline != nullptr; }

    template <class Values, class Result>
    ClassBuilder& outline(MemberKind kind, std::string_view name, const std::vector<Param>& params) {
        return outline_member(kind, name, outline_params<Values>(params), &result_type<Result>);
    }
    ClassBuilder& outline_member(MemberKind kind, std::string_view name, std::vector<ParamOutline> params,
                                 PythonTypeOf result) {
        tables_.outline->members.push_back({kind, std::string(name), std::move(params), result});
        return *this;
    }
    template <class Item>
    static PythonType iterator_result_type() {
        return iterator_type(result_type<Item>());
    }

    MethodRecord& record_for(std::string_view name, const std::vector<Param>& params) {
        std::string display = tables_.name + "." + std::string(name) + "()";
        return tables_.add_record(std::move(display), params);
    }

    // Each bound function serves one method: a second use would make the
    // first method bind with the second one's parameters.
    static void bind_record(const MethodRecord*& slot, const MethodRecord& record) {
        if (slot != nullptr && slot != &record) {
            fatal("function bound twice: " + record.display_name);
        }
        slot = &record;
    }

    void add_method(std::string_view name, const std::string& signature, PyCFunction function, int flags) {
        const char* method_name = tables_.keep(std::string(name));
        const char* doc = tables_.keep(std::string(name) + signature + "\n--\n\n");
        tables_.methods.push_back({method_name, function, flags, doc});
    }

    ClassTables& tables_;
};

// Builds the tables of V once (they live for the process), then the type
// object; a failed build can be asked for again and reuses the tables.
template <BoundClass V>
ClassTables& class_tables() {
    static ClassTables* tables = [] {
        auto* made = new ClassTables();
        made->name = std::string(ClassInfo<V>::name);
        made->qualified_name = "builtins." + made->name;
        made->basic_size = static_cast<Py_ssize_t>(sizeof(ClassObject<V>));
        made->dealloc = &dealloc_object<V>;
        ClassBuilder<V> builder(*made);
        ClassInfo<V>::describe(builder);
        return made;
    }();
    return *tables;
}

template <BoundClass V>
PyTypeObject* request_type() {
    TypeCell& cell = type_cell<V>;
    if (cell.type != nullptr) return cell.type;
    PyTypeObject* type = nullptr;
    const ClassTables* tables = nullptr;
    try {
        ClassTables& made = class_tables<V>();
        tables = &made;
        type = build_type(made);
    } catch (...) {
        translate_exception();
    }
    if (type == nullptr) {
        chain_error(PyExc_RuntimeError, "An error occurred while initializing class " + std::string(ClassInfo<V>::name));
        return nullptr;
    }
    if (cell.type != nullptr) {
        // Made meanwhile by another call: keep the first.
        Py_DECREF(reinterpret_cast<PyObject*>(type));
        return cell.type;
    }
    cell.type = type;
    cell.alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    if (!set_class_attributes(type, *tables)) return nullptr;
    return type;
}

} // namespace kovalt::py
