#pragma once

#include "base/json/record.hpp"
#include "platform_activity/pet_activity.hpp"

namespace app::platform_activity {

// PetActivity {activity, facing, active, speed, visible, dragging, preparing, generation, ticket,
// sequence} and IdleActivityStatus {supported, enabled}, written in that order.
const json::RecordDecl<PetActivity>& json_record(json::Tag<PetActivity>);
const json::RecordDecl<IdleActivityStatus>& json_record(json::Tag<IdleActivityStatus>);

} // namespace app::platform_activity
