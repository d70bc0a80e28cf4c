#pragma once

#include "base/json/record.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// The keys of the placement file, in the order they are written.
const json::RecordDecl<Placement>& json_record(json::Tag<Placement>);

} // namespace app::shell
