/*
 * Builds the fixed texts of JSON reader errors from small parts: a backquoted field name, an
 * expectation text, and a "found" description of the offending value. describe_found dispatches on
 * an nlohmann JSON value's type to the found_* helpers. Values that carry nothing to show (null,
 * arrays, objects) go to describe_found_kind. Keys from the input and string values pass through
 * echo_prefix before they are shown.
 */
#include "base/json/errors.hpp"

#include <nlohmann/json.hpp>

#include "base/json/float_format.hpp"
#include "base/unicode.hpp"

namespace app::json {

namespace {

void append_backquoted(std::string& out, std::string_view text)
{
    out += '`';
    out += text;
    out += '`';
}

} // namespace

// Three keys a, b, c give "one of `a`, `b`, `c`". An empty list returns early, so the caller gets
// "expected there are no fields".
std::string expected_keys_text(std::span<const std::string> keys)
{
    std::string out;
    if (keys.empty())
        return "there are no fields";
    if (keys.size() == 1) {
        append_backquoted(out, keys[0]);
    } else if (keys.size() == 2) {
        append_backquoted(out, keys[0]);
        out += " or ";
        append_backquoted(out, keys[1]);
    } else {
        out += "one of ";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ", ";
            append_backquoted(out, keys[i]);
        }
    }
    return out;
}

std::string unknown_field_error(std::string_view key, std::span<const std::string> keys)
{
    std::string out = "unknown field ";
    // Unlike missing_field_error, the key goes through echo_prefix before it is quoted.
    append_backquoted(out, echo_prefix(key));
    out += ", expected ";
    out += expected_keys_text(keys);
    return out;
}

std::string duplicate_field_error(std::string_view key)
{
    std::string out = "duplicate field ";
    append_backquoted(out, echo_prefix(key));
    return out;
}

std::string missing_field_error(std::string_view key)
{
    std::string out = "missing field ";
    append_backquoted(out, key);
    return out;
}

std::string invalid_type_error(std::string_view found, std::string_view expected)
{
    std::string out = "invalid type: ";
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

std::string invalid_value_error(std::string_view found, std::string_view expected)
{
    std::string out = "invalid value: ";
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

std::string invalid_length_error(std::size_t length, std::string_view expected)
{
    std::string out = "invalid length ";
    out += std::to_string(length);
    out += ", expected ";
    out += expected;
    return out;
}

std::string struct_expectation(std::string_view name)
{
    std::string out = "struct ";
    out += name;
    return out;
}

std::string struct_length_expectation(std::string_view name, std::size_t count)
{
    // struct_length_expectation("Day", 2) gives "struct Day with 2 elements"; a count of 1 gives
    // the singular "element".
    std::string out = struct_expectation(name);
    out += " with ";
    out += std::to_string(count);
    out += count == 1 ? " element" : " elements";
    return out;
}

std::string found_null()
{
    return "null";
}

std::string found_boolean(bool value)
{
    return value ? "boolean `true`" : "boolean `false`";
}

std::string found_unsigned(std::uint64_t value)
{
    return "integer `" + std::to_string(value) + "`";
}

std::string found_signed(std::int64_t value)
{
    return "integer `" + std::to_string(value) + "`";
}

std::string found_float(double value)
{
    std::string out = "floating point `";
    // The float is written by append_double, so the error shows it exactly as the writer would
    // write it.
    append_double(out, value);
    out += '`';
    return out;
}

std::string found_string(std::string_view whole)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // The escaping below runs on the echo_prefix result, not on the whole input string.
    const std::string value = echo_prefix(whole);
    std::string out = "string \"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        // Control characters would garble the message where it is shown, so they appear as \u{..}:
        // C0 controls, DEL, and the C1 controls (two UTF-8 bytes, C2 80 to C2 9F).
        unsigned code = 0x100;
        if (c < 0x20 || c == 0x7f) {
            code = c;
        } else if (c == 0xc2 && i + 1 < value.size()) {
            const auto next = static_cast<unsigned char>(value[i + 1]);
            if (next >= 0x80 && next <= 0x9f) {
                code = next;
                ++i;
            }
        }
        if (code == 0x100) {
            out += static_cast<char>(c);
            continue;
        }
        out += "\\u{";
        if (code >= 0x10)
            out += kHex[code >> 4];
        out += kHex[code & 0xf];
        out += '}';
    }
    out += '"';
    return out;
}

std::string found_sequence()
{
    return "sequence";
}

std::string found_map()
{
    return "map";
}

std::string describe_found(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return found_boolean(value.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
        return found_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
        return found_signed(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
        return found_float(value.get<double>());
    case nlohmann::json::value_t::string:
        return found_string(value.get_ref<const std::string&>());
    default:
        // This covers null, array, binary, object and discarded values.
        return describe_found_kind(value); // null, sequence and map carry no value to show
    }
}

std::string describe_found_kind(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return "boolean";
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_integer:
        return "integer";
    case nlohmann::json::value_t::number_float:
        return "floating point";
    case nlohmann::json::value_t::string:
        return "string";
    case nlohmann::json::value_t::array:
    // Binary values are reported as a sequence, the same as arrays.
    case nlohmann::json::value_t::binary:
        return found_sequence();
    case nlohmann::json::value_t::object:
        return found_map();
    case nlohmann::json::value_t::null:
    // Null and discarded values leave the switch and both end up as "null".
    case nlohmann::json::value_t::discarded:
        break;
    }
    return found_null();
}

} // namespace app::json
