/*
 * Declares how AutostartStatus is written as JSON: four required fields in the order supported,
 * enabled, needsRepair, disabledBySystem.
 */
#include "startup/autostart_json.hpp"

namespace app::startup {

namespace j = app::json;

const j::RecordDecl<AutostartStatus>& json_record(j::Tag<AutostartStatus>)
{
    // A function-local static, built on the first call and returned by reference to every later
    // one.
    static const j::RecordDecl<AutostartStatus> decl { "AutostartStatus",
        {
            j::required("supported", &AutostartStatus::supported),
            j::required("enabled", &AutostartStatus::enabled),
            j::required("needsRepair", &AutostartStatus::needs_repair),
            j::required("disabledBySystem", &AutostartStatus::disabled_by_system),
        } };
    return decl;
}

} // namespace app::startup
