#include "privacy/recovery_code.hpp"

#include <array>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <optional>
#include <wctype.h>

#include "base/unicode.hpp"
#include "privacy/privacy_texts.hpp"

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
        auto decoded = decode_utf8_char(text);
        if (!decoded) {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        text.remove_prefix(decoded->length);
        if (decoded->value == U'-' || is_unicode_white_space(decoded->value))
            continue;
        append_utf8(out, to_upper(decoded->value));
    }
    return out;
}

} // namespace app::privacy
