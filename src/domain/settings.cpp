/*
 * Builds the fresh-state record and lays either kind of patch over a copy, so the caller's record
 * stays as it was. It also holds the test that a public patch carries at least one field, and the
 * two error texts shared with other checks.
 */
#include "domain/settings.hpp"

namespace app::domain {

Settings default_settings()
{
    Settings settings;
    settings.pet_name = "棉棉";
    settings.salary_minor = "1200000";
    settings.salary_basis = "gross";
    settings.work_start = "09:00";
    settings.break_start = "12:00";
    settings.break_end = "13:30";
    settings.work_end = "18:00";
    settings.weekdays = { 1, 2, 3, 4, 5 };
    settings.timezone = "Asia/Shanghai";
    settings.privacy_mode = false;
    settings.always_on_top = true;
    settings.reduce_motion = false;
    return settings;
}

namespace {

// A present value replaces the field whole. A present empty list, such as weekdays {}, empties the
// setting, while an absent one keeps it.
template<typename T> void lay_over(T& field, const std::optional<T>& replacement)
{
    if (replacement)
        field = *replacement;
}

} // namespace

Settings apply_public_patch(const PublicSettingsPatch& patch, const Settings& settings)
{
    // The salary, its basis and privacy_mode come through from `settings` unchanged, because the
    // patch has no such fields.
    Settings result = settings;
    lay_over(result.pet_name, patch.pet_name);
    lay_over(result.work_start, patch.work_start);
    lay_over(result.break_start, patch.break_start);
    lay_over(result.break_end, patch.break_end);
    lay_over(result.work_end, patch.work_end);
    lay_over(result.weekdays, patch.weekdays);
    lay_over(result.timezone, patch.timezone);
    lay_over(result.confirmed_months, patch.confirmed_months);
    lay_over(result.overrides, patch.overrides);
    lay_over(result.always_on_top, patch.always_on_top);
    lay_over(result.reduce_motion, patch.reduce_motion);
    return result;
}

Settings apply_salary_patch(const SalaryPatch& patch, const Settings& settings)
{
    Settings result = settings;
    // Both fields are always replaced, since neither is optional in a SalaryPatch.
    result.salary_minor = patch.salary_minor;
    result.salary_basis = patch.salary_basis;
    return result;
}

Result<void> require_patch_change(const PublicSettingsPatch& patch)
{
    // Only presence counts, not value, so always_on_top set to false counts as a change. The list
    // must name the same eleven fields that apply_public_patch lays over; otherwise a patch
    // carrying only an unlisted field would be refused.
    const bool any = patch.pet_name || patch.work_start || patch.break_start || patch.break_end || patch.work_end
        || patch.weekdays || patch.timezone || patch.confirmed_months || patch.overrides || patch.always_on_top
        || patch.reduce_motion;
    if (!any)
        return fail("请至少修改一项设置。");
    return {};
}

std::string timezone_invalid_error()
{
    return "排班时区无效。";
}

std::string override_date_invalid_error()
{
    return "日期覆盖的日期无效。";
}

} // namespace app::domain
