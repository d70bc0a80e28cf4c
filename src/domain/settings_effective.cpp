/*
 * Turns the effective-mode word into the enum, strictly for incoming requests and leniently for
 * the change rule. It applies a settings edit by dispatching on the variant's alternative to the
 * matching patch function.
 */
#include "domain/settings_effective.hpp"

namespace app::domain {

Result<EffectiveMode> parse_effective_mode(std::string_view text)
{
    if (text == kEffectiveNow)
        return EffectiveMode::Now;
    if (text == kEffectiveNextMonth)
        return EffectiveMode::NextMonth;
    return fail(kInvalidEffectiveMode);
}

EffectiveMode effective_mode_of(std::string_view text)
{
    return text == kEffectiveNextMonth ? EffectiveMode::NextMonth : EffectiveMode::Now;
}

Settings apply_settings_edit(const SettingsEdit& edit, const Settings& settings)
{
    if (const auto* patch = std::get_if<PublicSettingsPatch>(&edit))
        return apply_public_patch(*patch, settings);
    // std::get cannot throw here, because the only other alternative was handled above.
    return apply_salary_patch(std::get<SalaryPatch>(edit), settings);
}

} // namespace app::domain
