#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/field_codecs.hpp"
#include "base/json/record.hpp"
#include "base/json/value_shape.hpp"
#include "base/json/value_walker.hpp"
#include "base/result.hpp"
#include "base/secret_string.hpp"
#include "lib/bridge/command_texts.hpp"

namespace app::lib {

// The JSON kind of one argument as the pages see it.
using ArgType = json::ValueKind;

// One key of a command's argument object: its kind, whether it may be left out and whether null is
// accepted for it, and the declared record an object argument is read as. This is what
// `tolv-host --describe` prints for the pages' typed command map.
struct ArgSpec {
    std::string_view key;
    ArgType type = ArgType::Any;
    bool optional = false;
    bool nullable = false;
    const json::RecordDescription& (*record)() = nullptr;
};

class CommandArgs;

// One key of the argument record `Args`: its description and how it is read into the record.
template<typename Args> struct ArgField {
    ArgSpec spec;
    std::function<Result<void>(CommandArgs&, Args&)> read;

    // For an argument kept as a plain value here whose body reads it as record `R` later on.
    template<json::DeclaredRecord R> ArgField holding() &&
    {
        spec.record = &json::record_description<R>;
        return std::move(*this);
    }
};

// The declaration of a command's argument record: its keys in the command's parameter order, which is
// the order they are read in (the first unreadable key is the one named in the refusal). Declare
// `const ArgsDecl<T>& command_args_decl(ArgsTag<T>);` beside T (found by argument-dependent lookup).
template<typename Args> struct ArgsDecl {
    std::vector<ArgField<Args>> fields;

    [[nodiscard]] std::vector<ArgSpec> specs() const
    {
        std::vector<ArgSpec> out;
        out.reserve(fields.size());
        for (const ArgField<Args>& field : fields)
            out.push_back(field.spec);
        return out;
    }
};

template<typename Args> struct ArgsTag {
};

// Commands that take no argument; whatever the page sends is ignored.
struct NoArgs { };

template<typename Args>
concept DeclaredArgs = requires
{
    {
        command_args_decl(ArgsTag<Args> {})
        } -> std::same_as<const ArgsDecl<Args>&>;
};

// The argument object of one command call, read one key at a time in the command's parameter
// order. Each reader is strict about the JSON kind: a string is a JSON string only, a boolean true
// or false only, an unsigned integer an integer token within range only (3.5, 1.0, 1e3, -1 and "3"
// are all refused). A failed read gives the whole command's refusal, "invalid args `<key>` for
// command `<name>`: <reason>", which the caller returns at once so later keys are never looked at.
// Keys that no parameter reads are ignored.
class CommandArgs {
public:
    // `args` is the parsed argument value; anything but an object has no keys at all.
    CommandArgs(std::string_view command, nlohmann::json args);

    [[nodiscard]] Result<std::string> string(std::string_view key);
    // A missing key counts as null; both give none.
    [[nodiscard]] Result<std::optional<std::string>> optional_string(std::string_view key);
    [[nodiscard]] Result<bool> boolean(std::string_view key);
    [[nodiscard]] Result<std::uint32_t> u32(std::string_view key);
    [[nodiscard]] Result<std::uint64_t> u64(std::string_view key);
    // Any JSON number, integers included.
    [[nodiscard]] Result<double> f64(std::string_view key);
    // A string holding a typed secret. Its bytes move into the SecretString and the parsed copy
    // is wiped, so the secret lives on in one self-wiping buffer only. A value of another kind is
    // refused by its kind alone ("invalid type: integer, expected a string"), never repeated.
    [[nodiscard]] Result<SecretString> secret(std::string_view key);

    // A declared record, read by its own declaration (keys, kinds and refusals are the record's).
    template<json::DeclaredRecord T> [[nodiscard]] Result<T> record(std::string_view key)
    {
        return read_with<T>(key, [](json::Reader& reader) { return json::read_record<T>(reader); });
    }

    // Any JSON value under a required key: presence is checked here, the form by the command's body,
    // which reads the value as its record afterwards.
    [[nodiscard]] Result<nlohmann::json> any_value(std::string_view key);

    // A value read by `read_value(json::Reader&)`, for records with a reader function of their own.
    template<typename T, typename ReadFn> [[nodiscard]] Result<T> read_with(std::string_view key, ReadFn&& read_value)
    {
        const nlohmann::json* value = find(key);
        if (value == nullptr)
            return fail(invalid_args_text(m_command, key, missing_key_reason(m_command, key)));
        json::ValueWalker walker(*value);
        Result<T> result = read_value(walker);
        if (!result)
            return fail(invalid_args_text(m_command, key, result.error()));
        return result;
    }

    // The whole argument record of a command, read key by key in its declared order; the first key
    // that cannot be read ends the reading with its refusal.
    template<DeclaredArgs Args> [[nodiscard]] Result<Args> read()
    {
        Args out {};
        for (const ArgField<Args>& field : command_args_decl(ArgsTag<Args> {}).fields)
            APP_TRY(field.read(*this, out));
        return out;
    }

    [[nodiscard]] std::string_view command() const { return m_command; }

private:
    [[nodiscard]] const nlohmann::json* find(std::string_view key) const;

    template<typename T> Result<T> read_field(std::string_view key)
    {
        return read_with<T>(key, [](json::Reader& reader) { return json::FieldCodec<T>::read(reader); });
    }

    std::string m_command;
    nlohmann::json m_args;
};

// A key of the record, read by the kind of its member: text, optional text (absent and null both
// none), a boolean, an unsigned integer, any number, a typed secret (a string) or a declared record
// (an object).
template<typename Args, typename M> ArgField<Args> arg(std::string_view key, M Args::*member)
{
    ArgField<Args> field;
    field.spec.key = key;
    auto store = [member, key](auto reader) {
        return [member, key, reader](CommandArgs& args, Args& out) -> Result<void> {
            APP_ASSIGN_OR_RETURN(out.*member, (args.*reader)(key));
            return {};
        };
    };
    if constexpr (std::same_as<M, std::string>) {
        field.spec.type = ArgType::String;
        field.read = store(&CommandArgs::string);
    } else if constexpr (std::same_as<M, std::optional<std::string>>) {
        field.spec = { key, ArgType::String, true, true, nullptr };
        field.read = store(&CommandArgs::optional_string);
    } else if constexpr (std::same_as<M, bool>) {
        field.spec.type = ArgType::Boolean;
        field.read = store(&CommandArgs::boolean);
    } else if constexpr (std::same_as<M, std::uint32_t>) {
        field.spec.type = ArgType::Integer;
        field.read = store(&CommandArgs::u32);
    } else if constexpr (std::same_as<M, std::uint64_t>) {
        field.spec.type = ArgType::Integer;
        field.read = store(&CommandArgs::u64);
    } else if constexpr (std::same_as<M, double>) {
        field.spec.type = ArgType::Number;
        field.read = store(&CommandArgs::f64);
    } else if constexpr (std::same_as<M, SecretString>) {
        field.spec.type = ArgType::String;
        field.read = store(&CommandArgs::secret);
    } else if constexpr (std::same_as<M, nlohmann::json>) {
        // Presence only; the body reads the value as its record afterwards.
        field.spec.type = ArgType::Object;
        field.read = store(&CommandArgs::any_value);
    } else {
        static_assert(json::DeclaredRecord<M>, "an argument of a kind the command layer cannot read");
        field.spec.type = ArgType::Object;
        field.spec.record = &json::record_description<M>;
        field.read = [member, key](CommandArgs& args, Args& out) -> Result<void> {
            APP_ASSIGN_OR_RETURN(out.*member, args.record<M>(key));
            return {};
        };
    }
    return field;
}

// A record key read by a reader function of its own (such as the settings' reader).
template<typename Args, typename M>
ArgField<Args> arg_read_by(
    std::string_view key, M Args::*member, ArgType type, Result<M> (*read_value)(json::Reader& reader))
{
    ArgField<Args> field;
    field.spec = { key, type, false, false, nullptr };
    if constexpr (json::DeclaredRecord<M>)
        field.spec.record = &json::record_description<M>;
    field.read = [member, key, read_value](CommandArgs& args, Args& out) -> Result<void> {
        APP_ASSIGN_OR_RETURN(out.*member, args.read_with<M>(key, read_value));
        return {};
    };
    return field;
}

const ArgsDecl<NoArgs>& command_args_decl(ArgsTag<NoArgs>);

} // namespace app::lib
