// The type description of a module: records of its classes with their
// properties, methods and constructor parameters, of its enumerations and of
// its module functions, each parameter and result with its Python type and
// each default with its text. It exists for the stub generator (tools/stubgen),
// which links the same sources and walks the lists; nothing in the library
// reads it, and the library exports no accessor for it.
//
// Every record is a constant of the library that links itself into the
// process-wide list of its kind when the library is loaded, before any module
// initialiser runs; the push is lock-free. A record made from a class's binding
// reads the class's outline (py/outline.hpp) the first time its contents are
// asked for, so loading the library pays for nothing but the pushes.
#pragma once

#include "py/class.hpp"
#include "py/outline.hpp"
#include "py/python_type.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovalt::py {

// Identifies the C++ value type of a class: links its class record, its method
// set and, for an enumeration, its enumeration record.
using TypeIdentity = const void* (*)() noexcept;

template <class V>
const void* type_identity() noexcept {
    static const char tag = 0;
    return &tag;
}

// none: the callable has no explicit signature, so the parameter has no
// default; plain: named in an explicit signature without a default; with
// default: it has one.
enum class SignatureKind { none, plain, with_default };

// The text of a default: the Python repr of its value, made once, on first
// use, with the interpreter lock held for the making.
class DefaultText {
public:
    DefaultText(DefaultValueOf make, Default value) : make_(make), value_(value) {}
    const std::string& text() const;

private:
    DefaultValueOf make_;
    Default value_;
    mutable std::optional<std::string> text_; // guarded by the interpreter lock
};

struct ParameterDescription {
    SignatureKind kind = SignatureKind::none;
    std::optional<DefaultText> default_text; // only for SignatureKind::with_default
    std::string name;
    PythonTypeOf type = nullptr;
};

enum class MethodKind { instance = 0, static_method = 1 };

struct MethodDescription {
    std::string name;
    std::vector<ParameterDescription> params;
    PythonTypeOf result = nullptr;
    std::string doc; // the empty text, for every method
    MethodKind kind = MethodKind::instance;
};

struct PropertyDescription {
    std::string name;
    PythonTypeOf type = nullptr;
};

// A list of records of one kind; records push themselves when they are made.
template <class Record>
class RecordList {
public:
    void push(Record& record) noexcept {
        Record* head = head_.load(std::memory_order_relaxed);
        do {
            record.next = head;
        } while (!head_.compare_exchange_weak(head, &record, std::memory_order_release, std::memory_order_relaxed));
    }
    const Record* first() const noexcept { return head_.load(std::memory_order_acquire); }

private:
    std::atomic<Record*> head_{nullptr};
};

struct ClassRecord {
    TypeIdentity type_identity;
    std::string_view name;
    std::string_view doc;                                  // the empty text, for every class
    std::span<const PropertyDescription> members;           // empty, for every class
    std::optional<std::string_view> module;                 // absent: the class belongs to the module described
    ClassRecord* next = nullptr;

    ClassRecord(TypeIdentity identity, std::string_view class_name);
};

struct MethodSetContent {
    std::vector<PropertyDescription> properties;
    std::vector<MethodDescription> methods;
    std::optional<std::vector<ParameterDescription>> constructor;
};

class MethodSetRecord {
public:
    using Make = MethodSetContent (*)();
    MethodSetRecord(TypeIdentity identity, Make make);

    TypeIdentity type_identity() const noexcept { return type_identity_; }
    const std::vector<PropertyDescription>& properties() const { return content().properties; }
    const std::vector<MethodDescription>& methods() const { return content().methods; }
    const std::optional<std::vector<ParameterDescription>>& constructor() const { return content().constructor; }

    MethodSetRecord* next = nullptr;

private:
    const MethodSetContent& content() const;

    TypeIdentity type_identity_;
    Make make_;
    mutable std::once_flag made_;
    mutable std::optional<MethodSetContent> content_;
};

class EnumRecord {
public:
    using Make = std::vector<std::string> (*)();
    EnumRecord(TypeIdentity identity, std::string_view name, Make make_variants);

    TypeIdentity type_identity() const noexcept { return type_identity_; }
    std::string_view name() const noexcept { return name_; }
    std::string_view doc() const noexcept { return {}; }
    const std::vector<std::string>& variants() const;
    std::optional<std::string_view> module() const noexcept { return std::nullopt; }

    EnumRecord* next = nullptr;

private:
    TypeIdentity type_identity_;
    std::string_view name_;
    Make make_variants_;
    mutable std::once_flag made_;
    mutable std::vector<std::string> variants_;
};

struct FunctionContent {
    std::vector<ParameterDescription> params;
    PythonTypeOf result = nullptr;
};

class FunctionRecord {
public:
    using Make = FunctionContent (*)(std::string_view name);
    FunctionRecord(std::string_view name, Make make);

    std::string_view name() const noexcept { return name_; }
    const std::vector<ParameterDescription>& params() const { return content().params; }
    PythonTypeOf result() const { return content().result; }
    std::string_view doc() const noexcept { return {}; }
    std::optional<std::string_view> module() const noexcept { return std::nullopt; }

    FunctionRecord* next = nullptr;

private:
    const FunctionContent& content() const;

    std::string_view name_;
    Make make_;
    mutable std::once_flag made_;
    mutable std::optional<FunctionContent> content_;
};

// The four process-wide lists. The order within a list carries no meaning.
RecordList<ClassRecord>& class_records() noexcept;
RecordList<MethodSetRecord>& method_set_records() noexcept;
RecordList<EnumRecord>& enum_records() noexcept;
RecordList<FunctionRecord>& function_records() noexcept;

// ---------------------------------------------------------------------------
// Descriptions made from outlines.

// A parameter with its kind: with a default when it has one; plain when its
// callable gives any parameter a default (that takes an explicit signature),
// none otherwise.
std::vector<ParameterDescription> describe_params(const std::vector<ParamOutline>& params);

// The method set of a class from its outline: every getter a property; every
// setter a method "py_set_<name>" of one parameter (named after the property)
// returning None; every method, static method and special method a method;
// the constructor's parameters. Class attributes are left to enumerations.
MethodSetContent describe_method_set(const ClassOutline& outline);

template <BoundClass V>
ClassOutline class_outline() {
    ClassTables scratch;
    scratch.name = std::string(ClassInfo<V>::name);
    ClassOutline outline;
    scratch.outline = &outline;
    ClassBuilder<V> builder(scratch);
    ClassInfo<V>::describe(builder);
    return outline;
}

template <BoundClass V>
MethodSetContent method_set_of() {
    return describe_method_set(class_outline<V>());
}

// The variants of an enumeration: the class attributes of its binding.
template <BoundClass V>
std::vector<std::string> variants_of() {
    std::vector<std::string> variants;
    for (const MemberOutline& member : class_outline<V>().members) {
        if (member.kind == MemberKind::class_attribute) variants.push_back(member.name);
    }
    return variants;
}

} // namespace kovalt::py
