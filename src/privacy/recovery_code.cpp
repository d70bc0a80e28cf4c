#include "privacy/recovery_code.hpp"

#include <array>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <optional>
#include <wctype.h>

#include "privacy/texts.hpp"

namespace app::privacy {

Result<SecretString> generate_recovery_code(const RandomSource& random)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::uint8_t, kRecoveryCodeBytes> bytes {};
    if (!random || !random(bytes))
        return fail(std::string(kHashFailedText));

    SecretString code;
    code.reserve(kRecoveryCodeLength);
    std::size_t digits = 0;
    for (std::uint8_t byte : bytes) {
        for (unsigned nibble : { static_cast<unsigned>(byte >> 4U), static_cast<unsigned>(byte & 0x0FU) }) {
            if (digits != 0 && digits % 5 == 0)
                code.push_back('-');
            code.push_back(kDigits[nibble]);
            ++digits;
        }
    }
    wipe_bytes(bytes.data(), bytes.size());
    return code;
}

namespace {

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes one UTF-8 sequence; none for a malformed one (overlong forms and surrogates included).
std::optional<Decoded> decode_utf8(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return Decoded { lead, 1 };
    std::size_t length;
    char32_t value;
    char32_t minimum;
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
    return Decoded { value, length };
}

void append_utf8(SecretString& out, char32_t c)
{
    auto put = [&](unsigned value) { out.push_back(static_cast<char>(static_cast<unsigned char>(value))); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0U | (c >> 6U));
        put(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        put(0xE0U | (c >> 12U));
        put(0x80U | ((c >> 6U) & 0x3FU));
        put(0x80U | (c & 0x3FU));
    } else {
        put(0xF0U | (c >> 18U));
        put(0x80U | ((c >> 12U) & 0x3FU));
        put(0x80U | ((c >> 6U) & 0x3FU));
        put(0x80U | (c & 0x3FU));
    }
}

// Upper-cases beyond ASCII through the C library's Unicode tables, read from a private locale
// object so the program's global locale is neither needed nor changed.
char32_t to_upper(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
}

} // namespace

SecretString normalize_recovery_code(std::string_view text)
{
    SecretString out;
    // Upper-casing at most doubles the bytes of a character, so one reservation keeps the secret
    // from being copied by a growing buffer.
    out.reserve(text.size() * 2 + 1);
    while (!text.empty()) {
        auto decoded = decode_utf8(text);
        if (!decoded) {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        text.remove_prefix(decoded->length);
        if (decoded->code_point == U'-' || is_white_space(decoded->code_point))
            continue;
        append_utf8(out, to_upper(decoded->code_point));
    }
    return out;
}

} // namespace app::privacy
