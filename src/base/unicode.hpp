#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One decoded character of UTF-8 text: its scalar value, and where its bytes stand in the text.
struct Utf8Char {
    char32_t value = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The most bytes one character takes in UTF-8: a text of more than n × 4 bytes holds more than n
// characters, which lets a length limit refuse a huge text before decoding it.
inline constexpr std::size_t kMaxUtf8CharBytes = 4;

// Decodes the first character of `text` (which must not be empty). Only well-formed UTF-8 is
// accepted: overlong forms, surrogates, values above U+10FFFF and cut-off sequences give none.
std::optional<Utf8Char> decode_utf8_char(std::string_view text);

// Decodes the whole text, or gives none when any part of it is not well-formed UTF-8 (user texts
// that cannot be decoded can be neither counted nor shown).
std::optional<std::vector<Utf8Char>> decode_utf8(std::string_view text);

// Whether the whole text is well-formed UTF-8, by the rules of `decode_utf8_char`. Allocates nothing,
// so a file of many megabytes is checked without holding its characters a second time.
bool is_well_formed_utf8(std::string_view text);

// The UTF-8 bytes of the scalar value `c` (no surrogate, at most U+10FFFF) in the first `length`
// bytes of `bytes`. Callers that hold secrets copy them out and wipe the array afterwards.
struct Utf8Bytes {
    std::array<char, kMaxUtf8CharBytes> bytes {};
    std::size_t length = 0;
};
[[nodiscard]] Utf8Bytes encode_utf8_char(char32_t c);

// Appends the UTF-8 bytes of the scalar value `c` to `out`.
void append_utf8(std::string& out, char32_t c);

// Text in the form the autostart store keeps it, UTF-16LE with a terminating NUL (a byte that is no
// valid UTF-8 becomes U+FFFD rather than stopping the conversion); and back, with trailing NULs
// dropped, or none for an odd number of bytes or a lone surrogate.
[[nodiscard]] std::vector<std::uint8_t> utf16le_from_utf8(std::string_view utf8);
[[nodiscard]] std::optional<std::string> utf8_from_utf16le(const std::vector<std::uint8_t>& bytes);

// How many bytes of a value an error text repeats at most.
inline constexpr std::size_t kMaxEchoBytes = 64;

// `text` as an error text repeats it: whole when it has at most kMaxEchoBytes bytes, otherwise its
// first bytes up to that limit, cut before a character rather than inside one, followed by "…". A
// megabyte sent where a number belongs must not come back as a megabyte of error text.
std::string echo_prefix(std::string_view text);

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
