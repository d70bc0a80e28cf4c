#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/field_codecs.hpp"
#include "base/json/record.hpp"
#include "base/json/value_walker.hpp"
#include "base/result.hpp"
#include "base/secret_string.hpp"
#include "lib/texts.hpp"

namespace app::lib {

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
    // is wiped, so the secret lives on in one self-wiping buffer only.
    [[nodiscard]] Result<SecretString> secret(std::string_view key);

    // A declared record, read by its own declaration (keys, kinds and refusals are the record's).
    template<json::DeclaredRecord T> [[nodiscard]] Result<T> record(std::string_view key)
    {
        return read_with<T>(key, [](json::Reader& reader) { return json::read_record<T>(reader); });
    }

    // Any JSON value under a required key. Stands in for record arguments whose reader belongs to
    // a module that does not exist yet: presence is checked, the form is not.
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

} // namespace app::lib
