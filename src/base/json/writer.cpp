/*
 * Turns nlohmann::json values, and sequences of JsonWriter calls, into compact JSON text appended
 * to a std::string. append_value recurses through arrays and objects. It sends strings to
 * append_string_literal and numbers to append_integer or append_double. JsonWriter keeps one flag,
 * m_need_comma, which is set after each complete value and cleared after an opening bracket or a
 * key. Each call that starts a value first calls separate, so a comma lands only between siblings.
 */
#include "base/json/writer.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "base/json/byte_scan.hpp"
#include "base/json/float_format.hpp"

namespace app::json {

namespace {

void append_value(std::string& out, const nlohmann::json& v);

template<typename I> void append_integer(std::string& out, I v)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec; // 24 bytes hold any 64-bit integer.
    out.append(buf, end);
}

void append_value(std::string& out, const nlohmann::json& v)
{
    switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary: // never built by this program; JSON has no form for it
        out += "null";
        return;
    case nlohmann::json::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        return;
    // Unsigned and signed integers go through separate to_chars calls, so both full 64-bit ranges
    // print exactly.
    case nlohmann::json::value_t::number_unsigned:
        append_integer(out, v.get<std::uint64_t>());
        return;
    case nlohmann::json::value_t::number_integer:
        append_integer(out, v.get<std::int64_t>());
        return;
    case nlohmann::json::value_t::number_float:
        append_double(out, v.get<double>());
        return;
    case nlohmann::json::value_t::string:
        append_string_literal(out, v.get_ref<const std::string&>());
        return;
    case nlohmann::json::value_t::array: {
        out += '[';
        bool first = true;
        // Elements are joined by commas with no white space, each written by recursion.
        for (const auto& element : v.get_ref<const nlohmann::json::array_t&>()) {
            if (!first)
                out += ',';
            first = false;
            append_value(out, element);
        }
        out += ']';
        return;
    }
    case nlohmann::json::value_t::object: {
        // object_t is a std::map, so iteration is in ascending byte order of the keys.
        out += '{';
        bool first = true;
        for (const auto& [key, member] : v.get_ref<const nlohmann::json::object_t&>()) {
            if (!first)
                out += ',';
            first = false;
            append_string_literal(out, key);
            out += ':';
            append_value(out, member);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

void append_string_literal(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0; // start of the bytes not yet copied
    // Each i is a byte needing an escape. For the text a"b, i is 1: "a" is copied, \" is written,
    // run becomes 2, and the tail b is copied after the loop.
    for (std::size_t i = detail::find_escape_byte(text, 0); i < text.size();
         i = detail::find_escape_byte(text, i + 1)) {
        const auto c = static_cast<unsigned char>(text[i]);
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
            break;
        }
    }
    // Copies the bytes after the last escape, or the whole text when none needed escaping.
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

std::string write_value(const nlohmann::json& value)
{
    std::string out;
    append_value(out, value);
    return out;
}

void JsonWriter::separate()
{
    // A comma is due only after a complete sibling; after {, [ or a key the flag is false.
    if (m_need_comma)
        m_out += ',';
}

void JsonWriter::begin_object()
{
    separate();
    m_out += '{';
    m_need_comma = false;
}

void JsonWriter::end_object()
{
    // Closing never calls separate; setting the flag makes the finished container count as a value
    // for its next sibling.
    m_out += '}';
    m_need_comma = true;
}

void JsonWriter::begin_array()
{
    separate();
    m_out += '[';
    m_need_comma = false;
}

void JsonWriter::end_array()
{
    m_out += ']';
    m_need_comma = true;
}

void JsonWriter::key(std::string_view name)
{
    separate();
    append_string_literal(m_out, name);
    m_out += ':';
    // Cleared so the member's value gets no comma: {"a":1 followed by key b writes ,"b":.
    m_need_comma = false;
}

void JsonWriter::written_key(std::string_view literal_and_colon)
{
    separate();
    // Copied as given, so the caller supplies the escaped literal and colon.
    m_out += literal_and_colon;
    m_need_comma = false;
}

void JsonWriter::null()
{
    separate();
    m_out += "null";
    m_need_comma = true;
}

void JsonWriter::value(bool v)
{
    separate();
    m_out += v ? "true" : "false";
    m_need_comma = true;
}

void JsonWriter::value(std::string_view text)
{
    separate();
    append_string_literal(m_out, text);
    m_need_comma = true;
}

void JsonWriter::value(double v)
{
    separate();
    append_double(m_out, v);
    m_need_comma = true;
}

void JsonWriter::value(const nlohmann::json& v)
{
    separate();
    append_value(m_out, v);
    m_need_comma = true;
}

void JsonWriter::raw_value(std::string_view json_text)
{
    separate();
    // Appended with no escaping or check, so it must already be one complete compact value.
    m_out += json_text;
    m_need_comma = true;
}

void JsonWriter::signed_value(std::int64_t v)
{
    separate();
    append_integer(m_out, v);
    m_need_comma = true;
}

void JsonWriter::unsigned_value(std::uint64_t v)
{
    separate();
    append_integer(m_out, v);
    m_need_comma = true;
}

} // namespace app::json
