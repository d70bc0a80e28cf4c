#include "domain/settings_json.hpp"

namespace app::domain {

namespace j = app::json;

const j::RecordDecl<DayOverride>& json_record(j::Tag<DayOverride>)
{
    // The times are optional but not left-offable: the array form always carries all six values, so a
    // stored override never depends on a reader filling in trailing values.
    static const j::RecordDecl<DayOverride> decl { "DayOverride",
        {
            j::required("date", &DayOverride::date),
            j::required("working", &DayOverride::working),
            j::optional("workStart", &DayOverride::work_start),
            j::optional("breakStart", &DayOverride::break_start),
            j::optional("breakEnd", &DayOverride::break_end),
            j::optional("workEnd", &DayOverride::work_end),
        } };
    return decl;
}

const j::RecordDecl<Settings>& json_record(j::Tag<Settings>)
{
    // Every key is required and none nullable: a stored record is always complete, and a page that
    // sends settings sends all of them.
    static const j::RecordDecl<Settings> decl { "Settings",
        {
            j::required("petName", &Settings::pet_name),
            j::required("salaryMinor", &Settings::salary_minor),
            j::required("salaryBasis", &Settings::salary_basis),
            j::required("workStart", &Settings::work_start),
            j::required("breakStart", &Settings::break_start),
            j::required("breakEnd", &Settings::break_end),
            j::required("workEnd", &Settings::work_end),
            j::required("weekdays", &Settings::weekdays),
            j::required("timezone", &Settings::timezone),
            j::required("confirmedMonths", &Settings::confirmed_months),
            j::required("overrides", &Settings::overrides),
            j::required("privacyMode", &Settings::privacy_mode),
            j::required("alwaysOnTop", &Settings::always_on_top),
            j::required("reduceMotion", &Settings::reduce_motion),
        } };
    return decl;
}

const j::RecordDecl<PublicSettingsPatch>& json_record(j::Tag<PublicSettingsPatch>)
{
    // A field that is none is left out when written: the request payload is built from the patch as
    // read, so a key the page sent as null and a key it left out give the same payload text, and a
    // repeated request is recognised whichever way the page spelled it.
    static const j::RecordDecl<PublicSettingsPatch> decl { "PublicSettingsPatch",
        {
            j::optional_trailing("petName", &PublicSettingsPatch::pet_name).omitted_when_none(),
            j::optional_trailing("workStart", &PublicSettingsPatch::work_start).omitted_when_none(),
            j::optional_trailing("breakStart", &PublicSettingsPatch::break_start).omitted_when_none(),
            j::optional_trailing("breakEnd", &PublicSettingsPatch::break_end).omitted_when_none(),
            j::optional_trailing("workEnd", &PublicSettingsPatch::work_end).omitted_when_none(),
            j::optional_trailing("weekdays", &PublicSettingsPatch::weekdays).omitted_when_none(),
            j::optional_trailing("timezone", &PublicSettingsPatch::timezone).omitted_when_none(),
            j::optional_trailing("confirmedMonths", &PublicSettingsPatch::confirmed_months).omitted_when_none(),
            j::optional_trailing("overrides", &PublicSettingsPatch::overrides).omitted_when_none(),
            j::optional_trailing("alwaysOnTop", &PublicSettingsPatch::always_on_top).omitted_when_none(),
            j::optional_trailing("reduceMotion", &PublicSettingsPatch::reduce_motion).omitted_when_none(),
        } };
    return decl;
}

const j::RecordDecl<SalaryPatch>& json_record(j::Tag<SalaryPatch>)
{
    static const j::RecordDecl<SalaryPatch> decl { "SalaryPatch",
        {
            j::required("salaryMinor", &SalaryPatch::salary_minor),
            j::required("salaryBasis", &SalaryPatch::salary_basis),
        } };
    return decl;
}

void write_settings_json(const Settings& settings, j::JsonWriter& writer)
{
    j::write_record(writer, settings);
}

nlohmann::json settings_to_json_value(const Settings& settings)
{
    return j::record_to_value(settings);
}

Result<Settings> read_settings(j::Reader& reader)
{
    return j::read_record<Settings>(reader);
}

Result<Settings> settings_from_json_value(const nlohmann::json& value)
{
    return j::read_record<Settings>(value);
}

void write_day_override_json(const DayOverride& entry, j::JsonWriter& writer)
{
    j::write_record(writer, entry);
}

nlohmann::json day_override_to_json_value(const DayOverride& entry)
{
    return j::record_to_value(entry);
}

Result<DayOverride> read_day_override(j::Reader& reader)
{
    return j::read_record<DayOverride>(reader);
}

Result<DayOverride> day_override_from_json_value(const nlohmann::json& value)
{
    return j::read_record<DayOverride>(value);
}

Result<PublicSettingsPatch> public_patch_from_json_value(const nlohmann::json& value)
{
    return j::read_record<PublicSettingsPatch>(value);
}

nlohmann::json public_patch_to_json_value(const PublicSettingsPatch& patch)
{
    return j::record_to_value(patch);
}

Result<SalaryPatch> salary_patch_from_json_value(const nlohmann::json& value)
{
    return j::read_record<SalaryPatch>(value);
}

nlohmann::json salary_patch_to_json_value(const SalaryPatch& patch)
{
    return j::record_to_value(patch);
}

} // namespace app::domain
