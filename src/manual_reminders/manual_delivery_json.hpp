#pragma once

#include "base/json/record.hpp"
#include "manual_reminders/manual_delivery.hpp"
#include "manual_reminders/manual_records_json.hpp"

namespace app::manual_reminders {

// ManualDelivery {claimedAt, id, leaseUntil, reminders, totalCount}.
const json::RecordDecl<ManualDelivery>& json_record(json::Tag<ManualDelivery>);

} // namespace app::manual_reminders
