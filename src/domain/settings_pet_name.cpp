#include "domain/settings_pet_name.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace app::domain {

namespace {

constexpr std::size_t kMaxPetNameChars = 24;

// Decodes well-formed UTF-8 into scalar values; overlong forms, surrogates and values above U+10FFFF
// are refused as the Unicode standard requires.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07u;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        out.push_back(value);
        i += length;
    }
    return out;
}

// The Unicode White_Space property: the set a user would see as blank, including the ideographic
// space that Chinese input methods produce.
constexpr bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

constexpr bool is_control(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

} // namespace

bool is_valid_pet_name(std::string_view name)
{
    const auto chars = decode_utf8(name);
    if (!chars || chars->size() > kMaxPetNameChars)
        return false;
    bool has_visible = false;
    for (const char32_t c : *chars) {
        if (is_control(c))
            return false;
        has_visible = has_visible || !is_white_space(c);
    }
    // Trimming both ends leaves something exactly when some character is not white space.
    return has_visible;
}

} // namespace app::domain
