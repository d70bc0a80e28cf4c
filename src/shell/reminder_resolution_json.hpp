#pragma once

#include "base/json/record.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// The closing note of a reminder card: {kind, title, message}.
const json::RecordDecl<ReminderResolution>& json_record(json::Tag<ReminderResolution>);

} // namespace app::shell
