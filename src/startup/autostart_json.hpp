#pragma once

#include "base/json/record.hpp"
#include "startup/autostart.hpp"

namespace app::startup {

// AutostartStatus {supported, enabled, needsRepair, disabledBySystem}, written in that order.
const json::RecordDecl<AutostartStatus>& json_record(json::Tag<AutostartStatus>);

} // namespace app::startup
