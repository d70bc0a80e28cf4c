/*
 * Declares how PetActivity and IdleActivityStatus map to JSON objects for the project's record
 * reader and writer, which find them through the Tag overloads of json_record.
 */
#include "platform_activity/pet_activity_json.hpp"

namespace app::platform_activity {

namespace j = app::json;

const j::RecordDecl<PetActivity>& json_record(j::Tag<PetActivity>)
{
    // A function-local static, built once on first use and shared by every later call. The entries
    // run in the key order the page expects, and all ten are required.
    static const j::RecordDecl<PetActivity> decl { "PetActivity",
        {
            j::required("activity", &PetActivity::activity),
            j::required("facing", &PetActivity::facing),
            j::required("active", &PetActivity::active),
            j::required("speed", &PetActivity::speed),
            j::required("visible", &PetActivity::visible),
            j::required("dragging", &PetActivity::dragging),
            j::required("preparing", &PetActivity::preparing),
            j::required("generation", &PetActivity::generation),
            j::required("ticket", &PetActivity::ticket),
            j::required("sequence", &PetActivity::sequence),
        } };
    return decl;
}

const j::RecordDecl<IdleActivityStatus>& json_record(j::Tag<IdleActivityStatus>)
{
    // Both keys are required, in the order supported, then enabled.
    static const j::RecordDecl<IdleActivityStatus> decl { "IdleActivityStatus",
        {
            j::required("supported", &IdleActivityStatus::supported),
            j::required("enabled", &IdleActivityStatus::enabled),
        } };
    return decl;
}

} // namespace app::platform_activity
