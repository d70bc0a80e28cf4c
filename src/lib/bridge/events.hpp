#pragma once

#include <string_view>

#include "domain/snapshot.hpp"
#include "privacy/privacy_status.hpp"

namespace app::lib {

class App;

// The events the back end sends to the pages, as listed in events.def.
namespace event {
#define APP_EVENT(name, constant, payload) inline constexpr std::string_view constant = #name;
#include "lib/bridge/events.def"
#undef APP_EVENT
} // namespace event

// The change notice of a write that returns a snapshot: the pet window takes the snapshot's state,
// then `state_changed` with its revision (the pages ask for the rest themselves) and
// `daily_tasks_changed` with null. Call it only after the store lock is released. A failed send is
// dropped and the next event still goes out.
void emit_state_changed(App& app, const domain::Snapshot& snapshot);

// `privacy_changed` with `status`, to every window; a failure to send is dropped.
void emit_privacy_changed(App& app, const privacy::PrivacyStatus& status);

// `manual_reminders_changed` then `reminder_delivery_changed`, both with null.
void emit_manual_reminders_changed(App& app);

// `work_reminder_changed` with null, after the work-reminder switches were saved.
void emit_work_reminder_changed(App& app);

// The automatic lock of the privacy protection (session and power changes, clock jumps): locks it
// and tells every page. Does nothing before the protection is registered or when its lock is
// poisoned.
void lock_privacy_and_notify(App& app);

} // namespace app::lib
