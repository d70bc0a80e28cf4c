/*
 * Declares, once each, the JSON key set of the switches and of a due reminder. The read and write
 * helpers are built on the generic record reader and writer through those declarations.
 */
#include "work_reminders/work_reminder_records_json.hpp"

#include "base/json/errors.hpp"
#include "base/time/instant_json.hpp"

namespace app::work_reminders {

const json::RecordDecl<WorkReminderSettings>& json_record(json::Tag<WorkReminderSettings>)
{
    namespace j = app::json;
    // A function-local static, built on first use and returned by reference, so every reader and
    // writer shares one declaration; both keys are required.
    static const j::RecordDecl<WorkReminderSettings> decl { "WorkReminderSettings",
        {
            j::required("lunchEnabled", &WorkReminderSettings::lunch_enabled),
            j::required("offEnabled", &WorkReminderSettings::off_enabled),
        } };
    return decl;
}

const json::RecordDecl<WorkReminderEvent>& json_record(json::Tag<WorkReminderEvent>)
{
    namespace j = app::json;
    static const j::RecordDecl<WorkReminderEvent> decl { "WorkReminderEvent",
        {
            j::required("id", &WorkReminderEvent::id),
            j::required("occurredAt", &WorkReminderEvent::occurred_at, InstantCodec {}),
            j::required("kind", &WorkReminderEvent::kind),
            j::required("title", &WorkReminderEvent::title),
            j::required("message", &WorkReminderEvent::message),
        } };
    return decl;
}

std::string write_work_reminder_settings_json(const WorkReminderSettings& settings)
{
    return json::write_record(settings);
}

Result<WorkReminderSettings> work_settings_from_value(const nlohmann::json& value)
{
    return json::read_record<WorkReminderSettings>(value);
}

Result<WorkReminderSettings> work_settings_from_seq(const nlohmann::json& value)
{
    // The object form is refused here before the shared reader runs, with a type error naming the
    // declared struct; an array then goes to the same reader, which checks its length.
    if (!value.is_array()) {
        const auto& shape = json_record(json::Tag<WorkReminderSettings> {}).shape();
        return fail(json::invalid_type_error(json::describe_found(value), shape.expected_struct()));
    }
    return json::read_record<WorkReminderSettings>(value);
}

nlohmann::json work_reminder_event_to_value(const WorkReminderEvent& event)
{
    return json::record_to_value(event);
}

std::string write_work_reminder_event_json(const WorkReminderEvent& event)
{
    return json::write_record(event);
}

} // namespace app::work_reminders
