#pragma once

#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "domain/settings.hpp"

namespace app::domain {

inline constexpr char kInvalidEffectiveMode[] = "设置生效方式无效。";
inline constexpr char kEffectiveNow[] = "now";
inline constexpr char kEffectiveNextMonth[] = "nextMonth";

// When a settings or salary change takes effect: at once, or at the local midnight that starts the
// next month.
enum class EffectiveMode { Now, NextMonth };

// Exactly "now" or "nextMonth", byte for byte: no trimming and no case folding, because the page
// sends one of the two words and anything else is a fault worth refusing. Fails with "设置生效方式无效。".
[[nodiscard]] Result<EffectiveMode> parse_effective_mode(std::string_view text);

// The change rule itself has already had its text checked by its callers; it reads any other text as
// "now" so it never has to fail on it.
EffectiveMode effective_mode_of(std::string_view text);

// One edit of the settings: everything but the salary, or the salary and its basis. The two kinds run
// the same steps and differ only in how they lay themselves over a settings record.
using SettingsEdit = std::variant<PublicSettingsPatch, SalaryPatch>;

// A copy of `settings` with the edit laid over it. Cannot fail and does not validate.
Settings apply_settings_edit(const SettingsEdit& edit, const Settings& settings);

} // namespace app::domain
