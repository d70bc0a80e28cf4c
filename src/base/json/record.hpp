#pragma once

// Declaring JSON records once and reading and writing them from that declaration.
//
// Example: a record with one required, one optional, one defaulted and one nested key.
//
//     // sample.hpp
//     struct Inner { std::string tag; };
//     struct Sample {
//         std::string name;
//         std::optional<std::string> note;
//         std::uint32_t count = 0;
//         Inner inner;
//     };
//     const app::json::RecordDecl<Inner>& json_record(app::json::Tag<Inner>);
//     const app::json::RecordDecl<Sample>& json_record(app::json::Tag<Sample>);
//
//     // sample.cpp: keys in declared order (the order of writing, of the array form and of the
//     // unknown-field list), each with its kind.
//     const app::json::RecordDecl<Inner>& json_record(app::json::Tag<Inner>)
//     {
//         static const app::json::RecordDecl<Inner> decl { "Inner", { app::json::required("tag", &Inner::tag) } };
//         return decl;
//     }
//     const app::json::RecordDecl<Sample>& json_record(app::json::Tag<Sample>)
//     {
//         namespace j = app::json;
//         static const j::RecordDecl<Sample> decl { "Sample", {
//             j::required("name", &Sample::name),
//             j::optional("note", &Sample::note),              // absent or null: none
//             j::defaulted("count", &Sample::count, 7U),       // absent: 7; null: refused
//             j::required("inner", &Sample::inner),            // a nested declared record
//         } };
//         return decl;
//     }
//
//     // Reading: the object form or the array form, from text (errors with their position) or from a
//     // parsed value (errors without position).
//     auto a = app::json::read_record<Sample>(R"({"name":"x","inner":{"tag":"t"}})");  // count == 7
//     auto b = app::json::read_record<Sample>(R"(["x",null,3,["t"]])");
//     nlohmann::json args = ...;                      // e.g. a parsed command argument
//     auto c = app::json::read_record<Sample>(args);
//     // read_record<Sample>(R"({"name":"x"})").error() == "missing field `inner` at line 1 column 12"
//
//     // Writing: compact text in declared order, or a JSON value (keys in ascending byte order).
//     std::string text = app::json::write_record(*a);  // {"name":"x","note":null,"count":7,"inner":{"tag":"t"}}
//     nlohmann::json value = app::json::record_to_value(*a);
//     // Inside a containing writer: app::json::write_record(writer, *a);
//     // Inside a containing reader (positioned at the value): app::json::read_record<Sample>(reader).
//
// Other kinds: `j::optional_trailing(key, member)` is an optional that the array form may also leave off
// at its end; `.omitted_when_none()` after an optional leaves its key out of the written forms when it is
// none (instead of null); `RecordDecl<T> { name, fields, UnknownKeys::Skip }` reads and skips keys the
// record does not define. A field of a type without a built-in codec (field_codecs.hpp) takes a codec
// object as last argument: `j::required("salaryBasis", &Settings::salary_basis, SalaryBasisCodec {})`.
//
// Describing: `json_record(Tag<Sample>{}).description()` (or `record_description<Sample>()`) lists the
// keys as they are written, each with its value's shape (value_shape.hpp): Sample's "note" is a nullable
// string, "inner" an object written by the record "Inner". A key is optional only where writing may
// leave it out (`.omitted_when_none()`); defaulted keys are always written.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/field_codecs.hpp"
#include "base/json/reader.hpp"
#include "base/json/record_reader.hpp"
#include "base/json/text_reader.hpp"
#include "base/json/value_shape.hpp"
#include "base/json/value_walker.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"

namespace app::json {

// The argument by which a record's declaration is found: declare
// `const RecordDecl<T>& json_record(app::json::Tag<T>);` beside T (found by argument-dependent lookup).
template<typename T> struct Tag {
};

// One key of record T: how it is read, written and what its absence means. Made by the functions below.
template<typename T> struct FieldDecl {
    std::string key;
    FieldKind kind = FieldKind::Required;
    // Writing leaves the key out when the value is none (instead of writing null).
    bool omit_when_none = false;
    std::function<Result<void>(Reader&, T&)> read;
    std::function<void(T&)> set_absent;
    std::function<void(JsonWriter&, const T&)> write;
    std::function<nlohmann::json(const T&)> to_value;
    std::function<bool(const T&)> is_none;
    // What the value is written as (inside the optional, for an optional field).
    ValueShape shape;

    // For records written with their present keys only.
    FieldDecl omitted_when_none() &&
    {
        omit_when_none = true;
        return std::move(*this);
    }
};

// The declaration of record T: its name (used in "struct {Name}") and its keys in declared order.
template<typename T> class RecordDecl {
public:
    RecordDecl(std::string name, std::vector<FieldDecl<T>> fields, UnknownKeys unknown = UnknownKeys::Refuse)
        : m_fields(std::move(fields))
        , m_shape(std::move(name), keys_of(m_fields), kinds_of(m_fields), unknown)
        , m_member_names(member_names_of(m_fields))
        , m_description { m_shape.name(), descriptions_of(m_fields) }
    {
    }

    [[nodiscard]] const RecordShape& shape() const { return m_shape; }
    // The record as it is written, for describing it to other programs.
    [[nodiscard]] const RecordDescription& description() const { return m_description; }
    [[nodiscard]] const std::vector<FieldDecl<T>>& fields() const { return m_fields; }
    // The key of field `index` as written before its value: the string literal and the ":".
    [[nodiscard]] std::string_view member_name(std::size_t index) const { return m_member_names[index]; }

private:
    // Written once here rather than escaped anew for every record written.
    static std::vector<std::string> member_names_of(const std::vector<FieldDecl<T>>& fields)
    {
        std::vector<std::string> names;
        names.reserve(fields.size());
        for (const auto& f : fields) {
            std::string name;
            append_string_literal(name, f.key);
            name += ':';
            names.push_back(std::move(name));
        }
        return names;
    }
    static std::vector<std::string> keys_of(const std::vector<FieldDecl<T>>& fields)
    {
        std::vector<std::string> keys;
        keys.reserve(fields.size());
        for (const auto& f : fields)
            keys.push_back(f.key);
        return keys;
    }
    // A none optional is written as null, unless its field leaves the key out (as some lists do when
    // empty).
    static std::vector<FieldDescription> descriptions_of(const std::vector<FieldDecl<T>>& fields)
    {
        std::vector<FieldDescription> out;
        out.reserve(fields.size());
        for (const auto& f : fields) {
            FieldDescription d { f.key, f.shape, f.omit_when_none };
            const bool may_be_none = f.kind == FieldKind::Optional || f.kind == FieldKind::OptionalTrailing;
            if (may_be_none && !f.omit_when_none)
                d.value.nullable = true;
            out.push_back(std::move(d));
        }
        return out;
    }
    static std::vector<FieldKind> kinds_of(const std::vector<FieldDecl<T>>& fields)
    {
        std::vector<FieldKind> kinds;
        kinds.reserve(fields.size());
        for (const auto& f : fields)
            kinds.push_back(f.kind);
        return kinds;
    }

    std::vector<FieldDecl<T>> m_fields;
    RecordShape m_shape;
    std::vector<std::string> m_member_names;
    RecordDescription m_description;
};

template<typename T>
concept DeclaredRecord = requires
{
    {
        json_record(Tag<T> {})
        } -> std::same_as<const RecordDecl<T>&>;
};

namespace detail {

template<typename Codec, typename M>
concept WritingCodec = requires(JsonWriter& w, const M& v)
{
    Codec::write(w, v);
    {
        Codec::to_value(v)
        } -> std::convertible_to<nlohmann::json>;
};

template<typename T, typename M, typename Codec> void set_writers(FieldDecl<T>& f, M T::*member)
{
    if constexpr (WritingCodec<Codec, M>) {
        f.write = [member](JsonWriter& w, const T& v) { Codec::write(w, v.*member); };
        f.to_value = [member](const T& v) { return nlohmann::json(Codec::to_value(v.*member)); };
    }
}

template<typename T, typename M, typename Codec> void set_optional_writers(FieldDecl<T>& f, std::optional<M> T::*member)
{
    if constexpr (WritingCodec<Codec, M>) {
        f.write = [member](JsonWriter& w, const T& v) {
            if (v.*member)
                Codec::write(w, *(v.*member));
            else
                w.null();
        };
        f.to_value = [member](const T& v) {
            return (v.*member) ? nlohmann::json(Codec::to_value(*(v.*member))) : nlohmann::json(nullptr);
        };
    }
    f.is_none = [member](const T& v) { return !(v.*member).has_value(); };
}
// NOLINTBEGIN(performance-unnecessary-value-param): the field makers move their key in; clang-tidy 14 misses it.
template<typename T, typename M, typename Codec>
FieldDecl<T> optional_field(std::string key, std::optional<M> T::*member, FieldKind kind)
{
    FieldDecl<T> f;
    f.key = std::move(key);
    f.kind = kind;
    f.read = [member](Reader& r, T& out) -> Result<void> {
        APP_ASSIGN_OR_RETURN(bool is_null, r.consume_null());
        if (is_null) {
            (out.*member).reset();
            return {};
        }
        APP_ASSIGN_OR_RETURN(M value, Codec::read(r));
        out.*member = std::move(value);
        return {};
    };
    f.set_absent = [member](T& out) { (out.*member).reset(); };
    f.shape = Codec::shape();
    set_optional_writers<T, M, Codec>(f, member);
    return f;
}

} // namespace detail

// A key that must occur; null is refused (unless the member's own codec reads null, as an optional does).
template<typename T, typename M, typename Codec = FieldCodec<M>>
FieldDecl<T> required(std::string key, M T::*member, Codec = {})
{
    FieldDecl<T> f;
    f.key = std::move(key);
    f.kind = FieldKind::Required;
    f.read = [member](Reader& r, T& out) -> Result<void> {
        APP_ASSIGN_OR_RETURN(M value, Codec::read(r));
        out.*member = std::move(value);
        return {};
    };
    f.set_absent = [](T&) {};
    f.is_none = [](const T&) { return false; };
    f.shape = Codec::shape();
    detail::set_writers<T, M, Codec>(f, member);
    return f;
}

// A key that may be absent or null (none); in the array form its value must stand, null when none.
// `Codec` reads and writes the value inside the optional.
template<typename T, typename M, typename Codec = FieldCodec<M>>
FieldDecl<T> optional(std::string key, std::optional<M> T::*member, Codec = {})
{
    return detail::optional_field<T, M, Codec>(std::move(key), member, FieldKind::Optional);
}

// Like `optional`, and the array form may also leave it off at the end.
template<typename T, typename M, typename Codec = FieldCodec<M>>
FieldDecl<T> optional_trailing(std::string key, std::optional<M> T::*member, Codec = {})
{
    return detail::optional_field<T, M, Codec>(std::move(key), member, FieldKind::OptionalTrailing);
}

// A key that takes `default_value` when absent (in both forms); null is refused.
template<typename T, typename M, typename D, typename Codec = FieldCodec<M>>
requires std::constructible_from<M, D> FieldDecl<T> defaulted(
    std::string key, M T::*member, D default_value, Codec = {})
{
    FieldDecl<T> f;
    f.key = std::move(key);
    f.kind = FieldKind::Defaulted;
    f.read = [member](Reader& r, T& out) -> Result<void> {
        APP_ASSIGN_OR_RETURN(M value, Codec::read(r));
        out.*member = std::move(value);
        return {};
    };
    f.set_absent = [member, fallback = M(std::move(default_value))](T& out) { out.*member = fallback; };
    f.is_none = [](const T&) { return false; };
    f.shape = Codec::shape();
    detail::set_writers<T, M, Codec>(f, member);
    return f;
}
// NOLINTEND(performance-unnecessary-value-param)
// Reads record T from the next value of `r` (a containing reader positioned at the value). The text
// before and after the value belongs to the caller.
template<DeclaredRecord T> [[nodiscard]] Result<T> read_record(Reader& r)
{
    const RecordDecl<T>& decl = json_record(Tag<T> {});
    struct Sink final : FieldSink {
        Sink(const RecordDecl<T>& d, T& o)
            : decl(d)
            , out(o)
        {
        }
        Result<void> read_field(std::size_t index, Reader& reader) override
        {
            return decl.fields()[index].read(reader, out);
        }
        void set_absent(std::size_t index) override { decl.fields()[index].set_absent(out); }
        const RecordDecl<T>& decl;
        T& out;
    };
    T out {};
    Sink sink(decl, out);
    APP_TRY(read_record_fields(r, decl.shape(), sink));
    return out;
}

// Reads one whole JSON document of any readable type (a record, a list, a map...): the value, then only
// white space. Errors carry their position.
template<typename T> [[nodiscard]] Result<T> read_from_text(std::string_view text)
{
    TextReader reader(text);
    APP_ASSIGN_OR_RETURN(T value, FieldCodec<T>::read(reader));
    APP_TRY(reader.finish());
    return value;
}

// Reads any readable type from a JSON value. Errors carry no position.
template<typename T> [[nodiscard]] Result<T> read_from_value(const nlohmann::json& value)
{
    ValueWalker walker(value);
    return FieldCodec<T>::read(walker);
}

// Record T from one whole JSON document (e.g. a stored document, a backup file).
template<DeclaredRecord T> [[nodiscard]] Result<T> read_record(std::string_view text)
{
    return read_from_text<T>(text);
}

// Spelled out for literals and strings, which would otherwise convert to a JSON value as readily as to a
// text view.
template<DeclaredRecord T> [[nodiscard]] Result<T> read_record(const char* text)
{
    return read_from_text<T>(std::string_view(text));
}
template<DeclaredRecord T> [[nodiscard]] Result<T> read_record(const std::string& text)
{
    return read_from_text<T>(std::string_view(text));
}

// Record T from a JSON value (e.g. a parsed command argument).
template<DeclaredRecord T> [[nodiscard]] Result<T> read_record(const nlohmann::json& value)
{
    return read_from_value<T>(value);
}

// Appends record T as a compact object with every key in declared order; a none optional is written as
// null unless its field is `omitted_when_none()`.
template<DeclaredRecord T> void write_record(JsonWriter& w, const T& record)
{
    const RecordDecl<T>& decl = json_record(Tag<T> {});
    w.begin_object();
    const auto& fields = decl.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDecl<T>& f = fields[i];
        if (f.omit_when_none && f.is_none(record))
            continue;
        w.written_key(decl.member_name(i));
        f.write(w, record);
    }
    w.end_object();
}

template<DeclaredRecord T> [[nodiscard]] std::string write_record(const T& record)
{
    JsonWriter w;
    write_record(w, record);
    return std::move(w).take();
}

// Record T as a JSON value: the same members, so its text lists the keys in ascending byte order.
template<DeclaredRecord T> [[nodiscard]] nlohmann::json record_to_value(const T& record)
{
    const RecordDecl<T>& decl = json_record(Tag<T> {});
    nlohmann::json out = nlohmann::json::object();
    for (const FieldDecl<T>& f : decl.fields()) {
        if (f.omit_when_none && f.is_none(record))
            continue;
        out[f.key] = f.to_value(record);
    }
    return out;
}

// The description of declared record T, as a function a value shape can point to.
template<DeclaredRecord T> [[nodiscard]] const RecordDescription& record_description()
{
    return json_record(Tag<T> {}).description();
}

// The shape of a value written by record T's declaration.
template<DeclaredRecord T> [[nodiscard]] ValueShape record_shape()
{
    return ValueShape { ValueKind::Object, false, &record_description<T>, nullptr };
}

// Nested records are fields like any other.
template<DeclaredRecord T> struct FieldCodec<T> {
    static Result<T> read(Reader& r) { return read_record<T>(r); }
    static void write(JsonWriter& w, const T& v) { write_record(w, v); }
    static nlohmann::json to_value(const T& v) { return record_to_value(v); }
    static ValueShape shape() { return record_shape<T>(); }
};

} // namespace app::json
