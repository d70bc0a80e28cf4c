/*
 * Reads JSON text through one cursor, m_pos, over a borrowed string_view, and hands callers one
 * value, key or bracket at a time. Every value read starts with prepare_value, which consumes the
 * ':' left pending by next_key (m_after_key) and stops on the value's first byte. Containers are
 * walked with begin_map/next_key or begin_sequence/next_element; a shared m_first flag decides
 * whether a comma is expected, and m_depth limits nesting. parse_any builds an nlohmann::json tree
 * for values read whole, and finish checks that only white space is left. Every error message ends
 * with a one-based line and a byte column.
 */
#include "base/json/text_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/json/byte_scan.hpp"
#include "base/json/errors.hpp"
#include "base/unicode.hpp"

namespace app::json {

namespace {

// Opening a 128th level of arrays and objects fails, so a hostile document cannot exhaust the stack of
// any recursive reader above this one.
constexpr int kMaxDepth = 127;

// Only these four bytes count as JSON white space; form feed or vertical tab is an unexpected
// character.
bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// -1 marks a non-hex byte, which read_hex4 turns into the invalid-escape error.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at text[i] (a byte >= 0x80), 0 when it is ill-formed, with
// `bad` the index of the first offending byte. Overlong forms, surrogates and code points above U+10FFFF
// are ill-formed, so every string we keep is valid UTF-8 and writes back unchanged.
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::size_t& bad)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    // lo and hi bound only the second byte, which is where overlong forms, surrogates and values
    // past U+10FFFF are told apart.
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    // 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        len = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        len = 3;
        // 0xe0 needs a second byte from 0xa0 to rule out overlong three-byte forms, and 0xed stops
        // at 0x9f to rule out U+D800..U+DFFF.
        if (lead == 0xe0)
            lo = 0xa0;
        else if (lead == 0xed)
            hi = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        len = 4;
        // 0xf0 needs at least 0x90 to rule out overlong forms, and 0xf4 stops at 0x8f so nothing
        // exceeds U+10FFFF.
        if (lead == 0xf0)
            lo = 0x90;
        else if (lead == 0xf4)
            hi = 0x8f;
    } else {
        bad = i;
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= text.size()) {
            // A sequence cut off by the end of the text sets bad to text.size(), which scan_string
            // reports as end of file, not as a bad code point.
            bad = text.size();
            return 0;
        }
        const auto c = static_cast<unsigned char>(text[i + k]);
        // Example: E2 82 AC passes with len 3, while E0 80 80 fails with bad at the second byte.
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xbf;
        if (c < min || c > max) {
            bad = i + k;
            return 0;
        }
    }
    return len;
}

} // namespace

TextReader::TextReader(std::string_view text)
    : m_text(text)
{
}

// The line is one plus the newlines before end, and the column is the byte count after the last
// newline. Example: for "{\n  x" and end 4, line is 2 and column is 4 - 1 - 1 = 2.
std::string TextReader::error_at(std::string_view message, std::size_t end) const
{
    end = std::min(end, m_text.size());
    const std::string_view before = m_text.substr(0, end);
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t last_lf = before.rfind('\n');
    const std::size_t column = last_lf == std::string_view::npos ? end : end - last_lf - 1;
    std::string out(message);
    out += " at line ";
    out += std::to_string(line);
    out += " column ";
    out += std::to_string(column);
    return out;
}

// Reports the column of the last consumed byte, which suits errors raised after the cursor has
// stepped past the offending byte.
std::string TextReader::error(std::string_view message) const
{
    return error_at(message, m_pos);
}

// Reports the column of the byte under the cursor. Example: for "[1x" with m_pos at 'x' (index 2),
// this gives column 3, which is x's one-based column.
std::string TextReader::peek_error(std::string_view message) const
{
    return error_at(message, m_pos + 1);
}

void TextReader::skip_white_space()
{
    while (m_pos < m_text.size() && is_white_space(m_text[m_pos]))
        ++m_pos;
}

// After it succeeds, m_pos < m_text.size(), so every caller may index m_text[m_pos] without a
// bounds check.
Result<void> TextReader::prepare_value()
{
    if (m_after_key) {
        skip_white_space();
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingObject));
        if (m_text[m_pos] != ':')
            return fail(peek_error(kExpectedColon));
        ++m_pos;
        // Clearing the flag makes the colon consumed once, so read_string failing and then calling
        // invalid_type only skips white space again.
        m_after_key = false;
    }
    skip_white_space();
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingValue));
    return {};
}

// Only the first byte decides, so "nul" is reported as Null and the error surfaces when the value
// is read.
Result<Kind> TextReader::peek_kind()
{
    APP_TRY(prepare_value());
    const char c = m_text[m_pos];
    switch (c) {
    case 'n':
        return Kind::Null;
    case 't':
    case 'f':
        return Kind::Boolean;
    case '"':
        return Kind::String;
    case '[':
        return Kind::Sequence;
    case '{':
        return Kind::Map;
    default:
        if (c == '-' || is_digit(c))
            return Kind::Number;
        return fail(peek_error(kExpectedValue));
    }
}

Result<void> TextReader::scan_literal(std::string_view literal)
{
    for (const char expected : literal) {
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingValue));
        // The cursor moves past the mismatching byte first, so error() points at that byte.
        if (m_text[m_pos++] != expected)
            return fail(error(kExpectedIdent));
    }
    return {};
}

// Precondition: m_pos is on '-' or a digit, since every caller checks this first. The grammar is
// strict JSON: "01", "1.", "1e" and "-" are refused.
Result<Number> TextReader::scan_number()
{
    const std::size_t start = m_pos;
    const bool negative = m_text[m_pos] == '-';
    if (negative)
        ++m_pos;
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingValue));

    const std::size_t int_start = m_pos;
    // A leading zero may not be followed by a further digit, so "01" fails at the '1'.
    if (m_text[m_pos] == '0') {
        ++m_pos;
        if (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            return fail(peek_error(kInvalidNumber));
    } else if (is_digit(m_text[m_pos])) {
        while (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            ++m_pos;
    } else {
        return fail(peek_error(kInvalidNumber));
    }
    const std::size_t int_end = m_pos;

    bool is_float = false;
    std::size_t frac_start = m_pos;
    std::size_t frac_end = m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
        ++m_pos;
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingValue));
        if (!is_digit(m_text[m_pos]))
            return fail(peek_error(kInvalidNumber));
        frac_start = m_pos;
        while (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            ++m_pos;
        frac_end = m_pos;
        is_float = true;
    }
    std::int64_t exponent = 0;
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        ++m_pos;
        bool exp_negative = false;
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
            exp_negative = m_text[m_pos] == '-';
            ++m_pos;
        }
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingValue));
        if (!is_digit(m_text[m_pos]))
            return fail(peek_error(kInvalidNumber));
        while (m_pos < m_text.size() && is_digit(m_text[m_pos])) {
            // Saturates: any exponent this large already decides overflow or underflow.
            exponent = std::min<std::int64_t>(exponent * 10 + (m_text[m_pos] - '0'), 1'000'000'000);
            ++m_pos;
        }
        if (exp_negative)
            exponent = -exponent;
        is_float = true;
    }

    Number n;
    if (!is_float) {
        std::uint64_t magnitude = 0;
        // from_chars fails with out-of-range past 2^64 - 1. Such an integer, for example
        // "18446744073709551616", falls through and is read as a float.
        const auto [ptr, ec] = std::from_chars(m_text.data() + int_start, m_text.data() + int_end, magnitude);
        (void)ptr;
        if (ec == std::errc()) {
            if (!negative) {
                n.number_class = Number::Class::Unsigned;
                n.unsigned_value = magnitude;
                return n;
            }
            // "-0" is the float negative zero; a negative integer beyond -2^63 is a float.
            if (magnitude != 0 && magnitude <= (std::uint64_t { 1 } << 63)) {
                n.number_class = Number::Class::Signed;
                // The subtraction wraps in unsigned arithmetic; for magnitude 2^63 it yields the
                // bit pattern of -2^63, the one negative magnitude int64 can hold.
                n.signed_value = static_cast<std::int64_t>(0 - magnitude);
                return n;
            }
        }
    }

    n.number_class = Number::Class::Float;
    // The float is parsed from the whole token, sign and exponent included, whose grammar was
    // checked above.
    const auto [ptr, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_pos, n.float_value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Either overflow or underflow: the decimal exponent of the first significant digit decides.
        std::int64_t lead_exponent = 0;
        bool found = false;
        for (std::size_t i = int_start; i < int_end && !found; ++i) {
            if (m_text[i] != '0') {
                // Example: "123.0e400" finds '1' with three integer digits, so lead_exponent is 2;
                // 2 + 400 > 0 fails as out of range.
                lead_exponent = static_cast<std::int64_t>(int_end - i) - 1;
                found = true;
            }
        }
        for (std::size_t i = frac_start; i < frac_end && !found; ++i) {
            if (m_text[i] != '0') {
                // Example: "0.00012e-400" finds '1' at fraction offset 3, so lead_exponent is -4;
                // -404 is not above zero, so the value becomes zero.
                lead_exponent = -static_cast<std::int64_t>(i - frac_start) - 1;
                found = true;
            }
        }
        if (lead_exponent + exponent > 0)
            return fail(error(kNumberOutOfRange));
        // Underflow keeps the sign: "-1e-400" reads as negative zero.
        n.float_value = negative ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
        return fail(error(kInvalidNumber)); // not reached: the grammar was checked above
    }
    return n;
}

// Precondition: m_pos is on the opening quote. Runs of bytes up to detail::find_string_stop are
// copied whole; the byte at the stop is then handled as a quote, control byte, non-ASCII lead or
// backslash.
Result<std::string> TextReader::scan_string()
{
    ++m_pos; // the opening quote
    std::string out;
    const auto read_hex4 = [this]() -> Result<std::uint32_t> {
        std::uint32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            if (m_pos >= m_text.size())
                return fail(error(kEofWhileParsingString));
            // The cursor passes each digit before it is checked, so a bad digit's error points at
            // that digit.
            const int v = hex_value(m_text[m_pos++]);
            if (v < 0)
                return fail(error(kInvalidEscape));
            cp = cp * 16 + static_cast<std::uint32_t>(v);
        }
        return cp;
    };
    while (true) {
        const std::size_t run = m_pos;
        m_pos = detail::find_string_stop(m_text, m_pos);
        out.append(m_text.data() + run, m_pos - run);
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingString));
        const auto c = static_cast<unsigned char>(m_text[m_pos]);
        if (c == '"') {
            ++m_pos;
            return out;
        }
        // Raw bytes below 0x20 are not allowed in a JSON string; they must be written as escapes.
        if (c < 0x20) {
            ++m_pos;
            return fail(error(kControlCharacterInString));
        }
        if (c >= 0x80) {
            std::size_t bad = 0;
            const std::size_t len = utf8_sequence(m_text, m_pos, bad);
            if (len == 0) {
                if (bad >= m_text.size())
                    return fail(error_at(kEofWhileParsingString, m_text.size()));
                // bad + 1 turns the offending byte's index into its one-based column.
                return fail(error_at(kInvalidUnicodeCodePoint, bad + 1));
            }
            out.append(m_text, m_pos, len);
            m_pos += len;
            continue;
        }
        // A backslash.
        ++m_pos;
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingString));
        const char escape = m_text[m_pos++];
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            out += escape;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            APP_ASSIGN_OR_RETURN(std::uint32_t cp, read_hex4());
            if (cp >= 0xdc00 && cp <= 0xdfff)
                return fail(error(kLoneLeadingSurrogate));
            if (cp >= 0xd800 && cp <= 0xdbff) {
                if (m_pos >= m_text.size())
                    return fail(error(kEofWhileParsingString));
                if (m_text[m_pos++] != '\\')
                    return fail(error(kUnexpectedEndOfHexEscape));
                if (m_pos >= m_text.size())
                    return fail(error(kEofWhileParsingString));
                if (m_text[m_pos++] != 'u')
                    return fail(error(kUnexpectedEndOfHexEscape));
                APP_ASSIGN_OR_RETURN(std::uint32_t low, read_hex4());
                if (low < 0xdc00 || low > 0xdfff)
                    return fail(error(kLoneLeadingSurrogate));
                cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
            }
            append_utf8(out, static_cast<char32_t>(cp));
            break;
        }
        default:
            return fail(error(kInvalidEscape));
        }
    }
}

Result<std::string> TextReader::read_string(std::string_view expected)
{
    APP_TRY(prepare_value());
    // invalid_type consumes the value that is there, so the message can quote it.
    if (m_text[m_pos] != '"')
        return fail(invalid_type(expected));
    return scan_string();
}

Result<bool> TextReader::read_bool(std::string_view expected)
{
    APP_TRY(prepare_value());
    if (m_text[m_pos] == 't') {
        APP_TRY(scan_literal("true"));
        return true;
    }
    if (m_text[m_pos] == 'f') {
        APP_TRY(scan_literal("false"));
        return false;
    }
    return fail(invalid_type(expected));
}

Result<Number> TextReader::read_number(std::string_view expected)
{
    APP_TRY(prepare_value());
    if (m_text[m_pos] == '-' || is_digit(m_text[m_pos]))
        return scan_number();
    return fail(invalid_type(expected));
}

// A non-null value is left unread, so the caller can read it with another method; the pending
// colon, though, is already consumed.
Result<bool> TextReader::consume_null()
{
    APP_TRY(prepare_value());
    if (m_text[m_pos] != 'n')
        return false;
    APP_TRY(scan_literal("null"));
    return true;
}

// Scalars are consumed and named with their value in the message, while containers are left unread
// and the error points just before their bracket. An error while scanning the scalar, such as a
// bad escape, takes the place of the type error.
std::string TextReader::invalid_type(std::string_view expected)
{
    if (auto ready = prepare_value(); !ready)
        return ready.error();
    const char c = m_text[m_pos];
    std::string found;
    switch (c) {
    case 'n':
        if (auto r = scan_literal("null"); !r)
            return r.error();
        found = found_null();
        break;
    case 't':
    case 'f':
        if (auto r = scan_literal(c == 't' ? "true" : "false"); !r)
            return r.error();
        found = found_boolean(c == 't');
        break;
    case '"': {
        auto s = scan_string();
        if (!s)
            return s.error();
        found = found_string(*s);
        break;
    }
    case '[':
        // Positioned just before the bracket: the container is not consumed.
        return error_at(invalid_type_error(found_sequence(), expected), m_pos);
    case '{':
        return error_at(invalid_type_error(found_map(), expected), m_pos);
    default: {
        if (c != '-' && !is_digit(c))
            return peek_error(kExpectedValue);
        auto n = scan_number();
        if (!n)
            return n.error();
        switch (n->number_class) {
        case Number::Class::Unsigned:
            found = found_unsigned(n->unsigned_value);
            break;
        case Number::Class::Signed:
            found = found_signed(n->signed_value);
            break;
        case Number::Class::Float:
            found = found_float(n->float_value);
            break;
        }
        break;
    }
    }
    return error(invalid_type_error(found, expected));
}

Result<void> TextReader::open_container()
{
    // The check runs before the bracket is consumed, so 127 nested levels are accepted and the
    // 128th bracket fails with its own column.
    if (m_depth >= kMaxDepth)
        return fail(peek_error(kRecursionLimitExceeded));
    ++m_depth;
    ++m_pos;
    // One m_first flag is enough for all levels: closing any container sets it false, so the
    // enclosing container then expects a comma.
    m_first = true;
    return {};
}

Result<void> TextReader::begin_sequence(std::string_view expected)
{
    APP_TRY(prepare_value());
    if (m_text[m_pos] != '[')
        return fail(invalid_type(expected));
    return open_container();
}

// The element itself is not consumed; the caller must read exactly one value before calling again.
// Example: "[1,]" fails with the trailing-comma error at ']'.
Result<bool> TextReader::next_element()
{
    skip_white_space();
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingList));
    const char c = m_text[m_pos];
    if (c == ']') {
        ++m_pos;
        --m_depth;
        m_first = false;
        return false;
    }
    if (m_first) {
        m_first = false;
        return true;
    }
    if (c != ',')
        return fail(peek_error(kExpectedListCommaOrEnd));
    ++m_pos;
    skip_white_space();
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingValue));
    if (m_text[m_pos] == ']')
        return fail(peek_error(kTrailingComma));
    return true;
}

// Called once the declared elements are read: ']' closes the array, and any further element fails
// with trailing characters. m_first is still set only when no element was read, as for a record
// with no keys.
Result<void> TextReader::end_sequence_exact()
{
    skip_white_space();
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingList));
    const char c = m_text[m_pos];
    if (c == ']') {
        ++m_pos;
        --m_depth;
        m_first = false;
        return {};
    }
    if (m_first)
        return fail(peek_error(kTrailingCharacters));
    if (c != ',')
        return fail(peek_error(kExpectedListCommaOrEnd));
    ++m_pos;
    skip_white_space();
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingValue));
    if (m_text[m_pos] == ']')
        return fail(peek_error(kTrailingComma));
    return fail(peek_error(kTrailingCharacters));
}

Result<void> TextReader::begin_map(std::string_view expected)
{
    APP_TRY(prepare_value());
    if (m_text[m_pos] != '{')
        return fail(invalid_type(expected));
    return open_container();
}

// Returns an empty optional on '}' and closes the object. After a key, m_after_key is set, so the
// next value read consumes the colon; exactly one value must be read before the following call.
Result<std::optional<std::string>> TextReader::next_key()
{
    skip_white_space();
    if (m_pos >= m_text.size())
        return fail(error(kEofWhileParsingObject));
    char c = m_text[m_pos];
    if (c == '}') {
        ++m_pos;
        --m_depth;
        m_first = false;
        return std::optional<std::string>();
    }
    if (m_first) {
        m_first = false;
    } else {
        if (c != ',')
            return fail(peek_error(kExpectedObjectCommaOrEnd));
        ++m_pos;
        skip_white_space();
        if (m_pos >= m_text.size())
            return fail(error(kEofWhileParsingValue));
        c = m_text[m_pos];
        if (c == '}')
            return fail(peek_error(kTrailingComma));
    }
    if (c != '"')
        return fail(peek_error(kKeyMustBeAString));
    APP_ASSIGN_OR_RETURN(std::string key, scan_string());
    // Errors about the key itself (unknown, repeated) stand after the key and the white space after it.
    skip_white_space();
    m_after_key = true;
    return std::optional<std::string>(std::move(key));
}

// Precondition: prepare_value has run, so m_pos is on the value's first byte. Recursion follows
// nesting and is bounded by the depth check in open_container.
Result<nlohmann::json> TextReader::parse_any()
{
    const char c = m_text[m_pos];
    switch (c) {
    case 'n':
        APP_TRY(scan_literal("null"));
        return nlohmann::json(nullptr);
    case 't':
        APP_TRY(scan_literal("true"));
        return nlohmann::json(true);
    case 'f':
        APP_TRY(scan_literal("false"));
        return nlohmann::json(false);
    case '"': {
        APP_ASSIGN_OR_RETURN(std::string s, scan_string());
        return nlohmann::json(std::move(s));
    }
    case '[': {
        APP_TRY(open_container());
        nlohmann::json out(nlohmann::json::value_t::array);
        auto& elements = out.get_ref<nlohmann::json::array_t&>();
        while (true) {
            APP_ASSIGN_OR_RETURN(bool more, next_element());
            if (!more)
                return out;
            // next_element only positions the cursor, so prepare_value must run to stop on the
            // element's first byte.
            APP_TRY(prepare_value());
            APP_ASSIGN_OR_RETURN(nlohmann::json element, parse_any());
            elements.push_back(std::move(element));
        }
    }
    case '{': {
        APP_TRY(open_container());
        nlohmann::json out(nlohmann::json::value_t::object);
        auto& members = out.get_ref<nlohmann::json::object_t&>();
        while (true) {
            APP_ASSIGN_OR_RETURN(std::optional<std::string> key, next_key());
            if (!key)
                return out;
            // Here prepare_value also consumes the colon that next_key left pending.
            APP_TRY(prepare_value());
            APP_ASSIGN_OR_RETURN(nlohmann::json member, parse_any());
            // A repeated key keeps its last value.
            members.insert_or_assign(std::move(*key), std::move(member));
        }
    }
    default:
        break;
    }
    // Any other byte falls through to here; only '-' or a digit can start a number.
    if (c != '-' && !is_digit(c))
        return fail(peek_error(kExpectedValue));
    APP_ASSIGN_OR_RETURN(Number n, scan_number());
    switch (n.number_class) {
    case Number::Class::Unsigned:
        return nlohmann::json(n.unsigned_value);
    case Number::Class::Signed:
        return nlohmann::json(n.signed_value);
    case Number::Class::Float:
        break;
    }
    return nlohmann::json(n.float_value);
}

Result<nlohmann::json> TextReader::read_value()
{
    APP_TRY(prepare_value());
    return parse_any();
}

// The skipped value is fully parsed, so it is checked for syntax and depth like any other.
Result<void> TextReader::skip_value()
{
    APP_TRY(read_value());
    return {};
}

// Only white space may follow the top-level value; anything else fails at its own column.
Result<void> TextReader::finish()
{
    skip_white_space();
    if (m_pos < m_text.size())
        return fail(peek_error(kTrailingCharacters));
    return {};
}

} // namespace app::json
