#pragma once

// Compact JSON writing: no white space between tokens, non-ASCII text as plain UTF-8, and escapes only
// where JSON requires them (\" \\ \b \f \n \r \t, other control characters as \u00XX). Writing cannot fail.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace app::json {

// Builds one JSON text by calls in writing order; commas are placed by the writer. Objects written
// through it keep the order of the `key` calls, which is how a record is written in declared key order:
//
//     JsonWriter w;
//     w.begin_object();
//     w.key("petName"); w.value(settings.pet_name);
//     w.key("weekdays"); w.begin_array(); for (auto d : settings.weekdays) w.value(d); w.end_array();
//     w.end_object();
//     std::string text = std::move(w).take();
//
// The caller keeps the calls balanced (a key before each member value, every begin closed).
class JsonWriter {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next object member.
    void key(std::string_view name);
    // The name of the next object member, already written as `key` writes it: the string literal
    // followed by ":" (for names written over and over, such as a record's keys).
    void written_key(std::string_view literal_and_colon);

    void null();
    void value(bool v);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    template<std::integral I>
    requires(!std::same_as<I, bool>) void value(I v)
    {
        if constexpr (std::is_signed_v<I>)
            signed_value(static_cast<std::int64_t>(v));
        else
            unsigned_value(static_cast<std::uint64_t>(v));
    }
    // The shortest round-trip decimal (see append_double); a non-finite value is written as null.
    void value(double v);
    // A JSON value, its objects with their keys in ascending byte order at every depth.
    void value(const nlohmann::json& v);
    // Text that already is one complete compact JSON value (for instance a stored reply kept as written).
    void raw_value(std::string_view json_text);

    // Room for `bytes` of text, for a caller that knows about how long the text will be.
    void reserve(std::size_t bytes) { m_out.reserve(bytes); }

    [[nodiscard]] const std::string& text() const& { return m_out; }
    [[nodiscard]] std::string take() && { return std::move(m_out); }

private:
    void separate();
    void signed_value(std::int64_t v);
    void unsigned_value(std::uint64_t v);

    std::string m_out;
    bool m_need_comma = false;
};

// The compact text of a JSON value, keys in ascending byte order at every depth.
[[nodiscard]] std::string write_value(const nlohmann::json& value);
// Appends `text` as a JSON string literal with the writer's escapes.
void append_string_literal(std::string& out, std::string_view text);

} // namespace app::json
