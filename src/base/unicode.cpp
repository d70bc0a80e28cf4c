/*
 * Decodes, checks and encodes UTF-8 one scalar value at a time, converts between UTF-8 and the
 * NUL-terminated UTF-16LE byte form, and shortens texts for error messages. decode_utf8_char is
 * the single rule for well-formed input: decode_utf8, is_well_formed_utf8 and utf16le_from_utf8
 * all advance through a text by the length it reports. encode_utf8_char is the matching encoder
 * that append_utf8 and utf8_from_utf16le build on.
 */
#include "base/unicode.hpp"

namespace app {

std::optional<Utf8Char> decode_utf8_char(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads text[0] unchecked, so an empty text is outside the precondition.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return Utf8Char { lead, 0, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the sequence length, and its low bits are the value's top
    // bits. A continuation byte (10xxxxxx) or 0xF8 and above as lead falls to the final branch and
    // is refused.
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2, value = lead & 0x1FU, minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3, value = lead & 0x0FU, minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4, value = lead & 0x07U, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before the loop reads bytes 1 to length-1, so a cut-off sequence at the end of the
    // text is refused rather than read past.
    if (text.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U)
            return std::nullopt;
        value = (value << 6U) | (byte(i) & 0x3FU);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80 for two bytes, and gives
    // none.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return Utf8Char { value, 0, length };
}

std::optional<std::vector<Utf8Char>> decode_utf8(std::string_view text)
{
    std::vector<Utf8Char> out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        // decode_utf8_char reports offset 0 relative to the substring, so the real offset is
        // filled in afterwards.
        auto decoded = decode_utf8_char(text.substr(offset));
        if (!decoded)
            return std::nullopt;
        decoded->offset = offset;
        out.push_back(*decoded);
        offset += decoded->length;
    }
    return out;
}

bool is_well_formed_utf8(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        // ASCII bytes skip the decoder call; any other lead byte goes through the same checks as
        // decode_utf8.
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        const std::optional<Utf8Char> decoded = decode_utf8_char(text.substr(offset));
        if (!decoded)
            return false;
        offset += decoded->length;
    }
    return true;
}

Utf8Bytes encode_utf8_char(char32_t c)
{
    Utf8Bytes out;
    auto put
        = [&](std::uint32_t value) { out.bytes[out.length++] = static_cast<char>(static_cast<unsigned char>(value)); };
    const auto cp = static_cast<std::uint32_t>(c);
    // The input is not checked: a surrogate is encoded in three bytes, and any value from 0x10000
    // up takes the four-byte branch.
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
        put(0xC0U | (cp >> 6U));
        put(0x80U | (cp & 0x3FU));
    } else if (cp < 0x10000) {
        put(0xE0U | (cp >> 12U));
        put(0x80U | ((cp >> 6U) & 0x3FU));
        put(0x80U | (cp & 0x3FU));
    } else {
        put(0xF0U | (cp >> 18U));
        put(0x80U | ((cp >> 12U) & 0x3FU));
        put(0x80U | ((cp >> 6U) & 0x3FU));
        put(0x80U | (cp & 0x3FU));
    }
    return out;
}

void append_utf8(std::string& out, char32_t c)
{
    const Utf8Bytes encoded = encode_utf8_char(c);
    out.append(encoded.bytes.data(), encoded.length);
}

namespace {

void put_utf16_unit(std::vector<std::uint8_t>& out, std::uint32_t unit)
{
    out.push_back(static_cast<std::uint8_t>(unit & 0xFFU));
    out.push_back(static_cast<std::uint8_t>((unit >> 8U) & 0xFFU));
}

} // namespace

std::vector<std::uint8_t> utf16le_from_utf8(std::string_view utf8)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::optional<Utf8Char> c = decode_utf8_char(utf8.substr(i));
        // A byte that starts no valid sequence becomes U+FFFD and consumes exactly one byte, so
        // decoding resumes at the next byte.
        const std::uint32_t cp = c ? static_cast<std::uint32_t>(c->value) : 0xFFFDU;
        i += c ? c->length : 1;
        if (cp >= 0x10000) {
            // Values above U+FFFF become a surrogate pair. Example: U+1F600 leaves 0xF600, giving
            // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
            put_utf16_unit(out, 0xD800U + ((cp - 0x10000U) >> 10U));
            put_utf16_unit(out, 0xDC00U + ((cp - 0x10000U) & 0x3FFU));
        } else {
            put_utf16_unit(out, cp);
        }
    }
    // The terminating NUL unit is always written, even for an empty input.
    put_utf16_unit(out, 0);
    return out;
}

std::optional<std::string> utf8_from_utf16le(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint32_t> units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        units.push_back(std::uint32_t { bytes[i] } | (std::uint32_t { bytes[i + 1] } << 8U));
    // Every trailing NUL unit is dropped, not just one, so embedded NULs before other units are
    // kept.
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00) {
            // A high surrogate needs a following low surrogate (DC00–DFFF). The ++i consumes that
            // second unit.
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10U) + (units[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            return std::nullopt;
        }
        append_utf8(out, static_cast<char32_t>(cp));
    }
    return out;
}

std::string echo_prefix(std::string_view text)
{
    if (text.size() <= kMaxEchoBytes)
        return std::string(text);
    std::size_t end = kMaxEchoBytes;
    // Step back over continuation bytes so no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U)
        --end;
    std::string out(text.substr(0, end));
    out += "…";
    return out;
}

} // namespace app
