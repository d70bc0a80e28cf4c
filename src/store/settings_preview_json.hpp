#pragma once

#include "base/json/record.hpp"
#include "store/settings_preview.hpp"

namespace app::store {

// JSON keys "current", "effectiveAt" (RFC 3339 in UTC written with "+00:00"), "expectedRevision",
// "notice" and "proposed".
const json::RecordDecl<SettingsChangePreview>& json_record(json::Tag<SettingsChangePreview>);

} // namespace app::store
