/*
 * Implements the CommandArgs readers that need no template. Each typed reader goes through
 * read_field, which runs that type's FieldCodec inside read_with, so a missing key or a value of
 * the wrong kind becomes the invalid-args refusal naming the command and key. The secret reader
 * works on the stored JSON directly so that the string's bytes can be moved out rather than
 * decoded into a new value. NoArgs gets an empty declaration so that read<NoArgs> reads no key at
 * all.
 */
#include "lib/bridge/command_args.hpp"

#include <utility>

#include "base/json/errors.hpp"

namespace app::lib {

CommandArgs::CommandArgs(std::string_view command, nlohmann::json args)
    : m_command(command)
    , m_args(std::move(args))
{
}

const nlohmann::json* CommandArgs::find(std::string_view key) const
{
    // An array, number, string or null argument value has no keys, so every required read reports
    // its key as missing.
    if (!m_args.is_object())
        return nullptr;
    auto it = m_args.find(key);
    return it == m_args.end() ? nullptr : &*it;
}

Result<std::string> CommandArgs::string(std::string_view key)
{
    return read_field<std::string>(key);
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key)
{
    // An absent key gives none here, before the codec runs; a present null is left to the optional
    // codec.
    if (find(key) == nullptr)
        return std::optional<std::string>();
    return read_field<std::optional<std::string>>(key);
}

Result<bool> CommandArgs::boolean(std::string_view key)
{
    return read_field<bool>(key);
}

Result<std::uint32_t> CommandArgs::u32(std::string_view key)
{
    return read_field<std::uint32_t>(key);
}

Result<std::uint64_t> CommandArgs::u64(std::string_view key)
{
    return read_field<std::uint64_t>(key);
}

Result<double> CommandArgs::f64(std::string_view key)
{
    return read_field<double>(key);
}

Result<SecretString> CommandArgs::secret(std::string_view key)
{
    if (find(key) == nullptr)
        return fail(invalid_args_text(m_command, key, missing_key_reason(m_command, key)));
    // The lookup is repeated on the non-const object because find returns a const pointer, and the
    // string must be movable.
    nlohmann::json& value = *m_args.find(key);
    // A password sent as a number is still the password: the refusal names its kind, never the value.
    if (!value.is_string())
        return fail(invalid_args_text(
            m_command, key, json::invalid_type_error(json::describe_found_kind(value), json::kExpectString)));
    // Take the parsed bytes themselves, not a copy.
    return SecretString::take(value.get_ref<std::string&>());
}

Result<nlohmann::json> CommandArgs::any_value(std::string_view key)
{
    return read_with<nlohmann::json>(key, [](json::Reader& reader) { return reader.read_value(); });
}

const ArgsDecl<NoArgs>& command_args_decl(ArgsTag<NoArgs>)
{
    // An empty field list means read<NoArgs> never looks up a key, so any argument value, even a
    // non-object, is accepted.
    static const ArgsDecl<NoArgs> decl {};
    return decl;
}

} // namespace app::lib
