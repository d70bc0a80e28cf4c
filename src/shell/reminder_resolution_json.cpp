/*
 * Declares how ReminderResolution maps to JSON: the required fields kind, title and message, built
 * once on the first call and returned by reference on every later call.
 */
#include "shell/reminder_resolution_json.hpp"

namespace app::shell {

namespace j = app::json;

const j::RecordDecl<ReminderResolution>& json_record(j::Tag<ReminderResolution>)
{
    static const j::RecordDecl<ReminderResolution> decl { "ReminderResolution",
        {
            j::required("kind", &ReminderResolution::kind),
            j::required("title", &ReminderResolution::title),
            j::required("message", &ReminderResolution::message),
        } };
    return decl;
}

} // namespace app::shell
