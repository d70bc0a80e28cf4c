#include "platform_activity/pet_activity.hpp"

#include <cmath>

#include "base/json/writer.hpp"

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
    return "rest";
}

bool differs(const PetActivity& a, const PetActivity& b)
{
    return a.facing != b.facing || a.active != b.active || std::isnan(b.speed) || a.speed != b.speed
        || a.visible != b.visible || a.dragging != b.dragging || a.preparing != b.preparing
        || a.generation != b.generation || a.ticket != b.ticket || a.activity != b.activity;
}

std::string write_pet_activity(const PetActivity& a)
{
    json::JsonWriter w;
    w.begin_object();
    w.key("activity");
    w.value(a.activity);
    w.key("facing");
    w.value(a.facing);
    w.key("active");
    w.value(a.active);
    w.key("speed");
    w.value(a.speed);
    w.key("visible");
    w.value(a.visible);
    w.key("dragging");
    w.value(a.dragging);
    w.key("preparing");
    w.value(a.preparing);
    w.key("generation");
    w.value(a.generation);
    w.key("ticket");
    w.value(a.ticket);
    w.key("sequence");
    w.value(a.sequence);
    w.end_object();
    return std::move(w).take();
}

std::string write_idle_activity_status(bool enabled)
{
    return enabled ? R"({"supported":true,"enabled":true})" : R"({"supported":true,"enabled":false})";
}

} // namespace app::platform_activity
