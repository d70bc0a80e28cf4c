#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform_activity/motion.hpp"

namespace app::platform_activity {

// What the pet page animates from.
struct PetActivity {
    std::string activity = "rest";
    std::int8_t facing = 1;
    bool active = false;
    double speed = 0;
    bool visible = true;
    bool dragging = false;
    bool preparing = false;
    std::uint64_t generation = 0;
    std::uint64_t ticket = 0;
    std::uint64_t sequence = 0;
};

// The reply of the idle-activity commands: wandering is always supported here.
struct IdleActivityStatus {
    bool supported = true;
    bool enabled = false;
};

// "rest", "walk", "run" or "play".
[[nodiscard]] std::string_view activity_name(MotionActivity activity);

// Whether `next` says anything new against `stored` (the sequence aside). A speed that is not a
// number always counts as new.
[[nodiscard]] bool differs(const PetActivity& stored, const PetActivity& next);

// Compact JSON with the keys in the page's order; a speed of zero is written "0.0".
[[nodiscard]] std::string write_pet_activity(const PetActivity& activity);

// {"supported":true,"enabled":<enabled>}
[[nodiscard]] std::string write_idle_activity_status(bool enabled);

} // namespace app::platform_activity
