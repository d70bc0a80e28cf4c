/*
 * Names motion activities for the pet page, compares activity snapshots, and writes them and the
 * idle-activity status as JSON through the record declarations in pet_activity_json.
 */
#include "platform_activity/pet_activity.hpp"

#include <cmath>

#include "platform_activity/pet_activity_json.hpp"

namespace app::platform_activity {

std::string_view activity_name(MotionActivity activity)
{
    switch (activity) {
    case MotionActivity::Rest:
        return "rest";
    case MotionActivity::Walk:
        return "walk";
    case MotionActivity::Run:
        return "run";
    case MotionActivity::Play:
        return "play";
    }
    // Fallback for values outside the enumerators.
    return "rest";
}

bool differs(const PetActivity& a, const PetActivity& b)
{
    // sequence is not compared, so a snapshot that differs only in it counts as unchanged.
    return a.facing != b.facing || a.active != b.active || std::isnan(b.speed) || a.speed != b.speed
        || a.visible != b.visible || a.dragging != b.dragging || a.preparing != b.preparing
        || a.generation != b.generation || a.ticket != b.ticket || a.activity != b.activity;
}

std::string write_pet_activity(const PetActivity& a)
{
    return json::write_record(a);
}

std::string write_idle_activity_status(bool enabled)
{
    return json::write_record(IdleActivityStatus { true, enabled });
}

} // namespace app::platform_activity
