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

// Appends the character to the secret; the encoding's scratch bytes are wiped, as every copy of a
// secret is.
void append_secret_char(SecretString& out, char32_t c)
{
    Utf8Bytes encoded = encode_utf8_char(c);
    for (std::size_t i = 0; i < encoded.length; ++i)
        out.push_back(encoded.bytes[i]);
    wipe_bytes(encoded.bytes.data(), encoded.bytes.size());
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
        append_secret_char(out, to_upper(decoded->value));
    }
    return out;
}

} // namespace app::privacy
