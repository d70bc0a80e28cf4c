#include "domain/settings_pet_name.hpp"

#include <cstddef>

#include "base/unicode.hpp"

namespace app::domain {

namespace {

constexpr std::size_t kMaxPetNameChars = 24;

} // namespace

bool is_valid_pet_name(std::string_view name)
{
    // More bytes than 24 characters can take is too long whatever it holds, and is not decoded.
    if (name.size() > kMaxPetNameChars * kMaxUtf8CharBytes)
        return false;
    const auto chars = decode_utf8(name);
    if (!chars || chars->size() > kMaxPetNameChars)
        return false;
    bool has_visible = false;
    for (const Utf8Char& c : *chars) {
        if (is_control_character(c.value))
            return false;
        has_visible = has_visible || !is_unicode_white_space(c.value);
    }
    // Trimming both ends leaves something exactly when some character is not white space.
    return has_visible;
}

} // namespace app::domain
