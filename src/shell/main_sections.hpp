#pragma once

#include <array>
#include <string_view>

namespace app::shell {

// The sections of the main window: what `open_main` accepts and the `navigate` event carries. The
// command contract prints this same list for the pages, so the shell and the pages' registry of
// sections cannot drift apart.

// What `open_main` opens when it names no section.
inline constexpr std::string_view kDefaultSection = "dashboard";

// The sections named in full, compared exactly (letter case included).
inline constexpr std::array<std::string_view, 13> kFixedSections { "dashboard", "shop", "dress", "ledger", "privacy",
    "routine", "wardrobe", "settings", "daily-tasks", "manual-reminders", "daily-tasks:rule:water",
    "daily-tasks:rule:lunch", "daily-tasks:rule:stretch" };

// A link to one of the user's reminders: this prefix, then its id as a hyphenated UUID (8-4-4-4-12
// hexadecimal digits of either case).
inline constexpr std::string_view kManualSectionPrefix = "daily-tasks:manual:";

// Whether `section` is a section of the main window.
[[nodiscard]] bool is_main_section(std::string_view section);

} // namespace app::shell
