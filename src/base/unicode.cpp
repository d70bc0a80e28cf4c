#include "base/unicode.hpp"

namespace app {

std::optional<Utf8Char> decode_utf8_char(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return Utf8Char { lead, 0, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2, value = lead & 0x1FU, minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3, value = lead & 0x0FU, minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4, value = lead & 0x07U, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U)
            return std::nullopt;
        value = (value << 6U) | (byte(i) & 0x3FU);
    }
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
