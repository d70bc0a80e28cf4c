#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace app {

// One decoded character of UTF-8 text: its scalar value, and where its bytes stand in the text.
struct Utf8Char {
    char32_t value = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Decodes the first character of `text` (which must not be empty). Only well-formed UTF-8 is
// accepted: overlong forms, surrogates, values above U+10FFFF and cut-off sequences give none.
std::optional<Utf8Char> decode_utf8_char(std::string_view text);

// Decodes the whole text, or gives none when any part of it is not well-formed UTF-8 (user texts
// that cannot be decoded can be neither counted nor shown).
std::optional<std::vector<Utf8Char>> decode_utf8(std::string_view text);

// The Unicode White_Space property: what a user sees as blank, including the ideographic space that
// Chinese input methods type.
constexpr bool is_unicode_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The control characters U+0000–U+001F and U+007F–U+009F.
constexpr bool is_control_character(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

} // namespace app
