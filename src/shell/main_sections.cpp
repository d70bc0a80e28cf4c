/*
 * Decides whether a text names a main-window section: either an exact entry of the fixed list or
 * the manual-reminder prefix followed by a hyphenated UUID.
 */
#include "shell/main_sections.hpp"

#include <algorithm>

namespace app::shell {

namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hexadecimal digits of either case.
bool is_hyphenated_uuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Indices 8, 13, 18 and 23 are the hyphens of the 8-4-4-4-12 layout, and every other index
        // must be a hex digit.
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? text[i] != '-' : !is_hex(text[i]))
            return false;
    }
    return true;
}

} // namespace

bool is_main_section(std::string_view section)
{
    if (std::find(kFixedSections.begin(), kFixedSections.end(), section) != kFixedSections.end())
        return true;
    // The prefix match is case-sensitive, while the UUID's hex digits may be of either case.
    return section.starts_with(kManualSectionPrefix) && is_hyphenated_uuid(section.substr(kManualSectionPrefix.size()));
}

} // namespace app::shell
