/*
 * Records that describe bound classes, method sets, enums and module functions add themselves at
 * construction to four process-wide lists, which the accessor functions hand out. Each record's
 * content is built lazily, once, on first read, from the make function it was given.
 * describe_params and describe_method_set turn the outlines a ClassBuilder or add_function records
 * into parameter and member descriptions. DefaultText renders a parameter's default value as the
 * text a signature shows.
 */
#include "py/type_description.hpp"

#include "py/ref.hpp"

#include <algorithm>

namespace kovalt::py {

const std::string& DefaultText::text() const {
    // The lock covers the cached check as well as the build. The Refs live inside the block, so
    // they are released before the lock is given back.
    PyGILState_STATE state = PyGILState_Ensure();
    if (!text_) {
        // make_ is a DefaultValueOf, which gives null for kinds with no Python value. In that case
        // no repr is tried.
        Ref value = Ref::steal(make_ != nullptr ? make_(value_) : nullptr);
        Ref repr = value ? Ref::steal(PyObject_Repr(value.get())) : Ref();
        const char* utf8 = repr ? PyUnicode_AsUTF8AndSize(repr.get(), nullptr) : nullptr;
        if (utf8 != nullptr) {
            text_ = utf8;
        } else {
            // A value without a Python form: the text its signature shows.
            PyErr_Clear();
            // A repr that fails leaves a Python error, which is cleared here so that reading a
            // description raises nothing.
            text_ = value_.text != nullptr ? value_.text : "...";
        }
    }
    PyGILState_Release(state);
    return *text_;
}

namespace {

// Filled only by the record constructors below, in the order the records are constructed.
RecordList<ClassRecord> class_list;
RecordList<MethodSetRecord> method_set_list;
RecordList<EnumRecord> enum_list;
RecordList<FunctionRecord> function_list;

// A setter shares its property's name, so it is listed apart: a setter of "width" becomes
// "py_set_width".
std::string special_method_name(const MemberOutline& member) {
    return member.kind == MemberKind::setter ? "py_set_" + member.name : member.name;
}

} // namespace

RecordList<ClassRecord>& class_records() noexcept { return class_list; }
RecordList<MethodSetRecord>& method_set_records() noexcept { return method_set_list; }
RecordList<EnumRecord>& enum_records() noexcept { return enum_list; }
RecordList<FunctionRecord>& function_records() noexcept { return function_list; }

ClassRecord::ClassRecord(TypeIdentity identity, std::string_view class_name)
    : type_identity(identity), name(class_name) {
    class_list.push(*this);
}

MethodSetRecord::MethodSetRecord(TypeIdentity identity, Make make) : type_identity_(identity), make_(make) {
    method_set_list.push(*this);
}

const MethodSetContent& MethodSetRecord::content() const {
    // call_once runs make_ just once even when several threads read at the same time. Later reads
    // return the stored content.
    std::call_once(made_, [&] { content_ = make_(); });
    return *content_;
}

EnumRecord::EnumRecord(TypeIdentity identity, std::string_view name, Make make_variants)
    : type_identity_(identity), name_(name), make_variants_(make_variants) {
    enum_list.push(*this);
}

const std::vector<std::string>& EnumRecord::variants() const {
    std::call_once(made_, [&] { variants_ = make_variants_(); });
    return variants_;
}

FunctionRecord::FunctionRecord(std::string_view name, Make make) : name_(name), make_(make) {
    function_list.push(*this);
}

const FunctionContent& FunctionRecord::content() const {
    std::call_once(made_, [&] { content_ = make_(name_); });
    return *content_;
}

std::vector<ParameterDescription> describe_params(const std::vector<ParamOutline>& params) {
    // Required parameters are marked only when some parameter has a default. For (a, b=2), a is
    // plain and b is with_default; for (a, b), both are none.
    const bool explicit_signature =
        std::any_of(params.begin(), params.end(), [](const ParamOutline& p) { return !p.param.is_required(); });
    std::vector<ParameterDescription> described;
    described.reserve(params.size());
    for (const ParamOutline& outline : params) {
        ParameterDescription& param = described.emplace_back();
        param.name = std::string(outline.param.name);
        param.type = outline.type;
        if (!outline.param.is_required()) {
            param.kind = SignatureKind::with_default;
            param.default_text.emplace(outline.default_value, outline.param.fallback);
        } else {
            param.kind = explicit_signature ? SignatureKind::plain : SignatureKind::none;
        }
    }
    return described;
}

MethodSetContent describe_method_set(const ClassOutline& outline) {
    MethodSetContent content;
    for (const MemberOutline& member : outline.members) {
        switch (member.kind) {
        case MemberKind::constructor:
            content.constructor = describe_params(member.params);
            break;
        case MemberKind::getter:
            // Only getters become properties; their setters fall through to the default branch as
            // methods.
            content.properties.push_back({member.name, member.result});
            break;
        case MemberKind::class_attribute:
            // Class attributes add nothing to the method set.
            break;
        default:
            content.methods.push_back({special_method_name(member), describe_params(member.params), member.result, "",
                                       member.kind == MemberKind::static_method ? MethodKind::static_method
                                                                                : MethodKind::instance});
        }
    }
    return content;
}

} // namespace kovalt::py
