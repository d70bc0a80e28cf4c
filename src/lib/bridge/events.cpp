/*
 * Sends the back end's change notices to the pages through App::emit, each a fixed event name
 * whose payload is a snapshot revision, a privacy status or null; the automatic privacy lock
 * reuses the privacy notice.
 */
#include "lib/bridge/events.hpp"

#include <string>

#include "lib/app/app.hpp"
#include "lib/app/pet_window.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"

namespace app::lib {

void emit_state_changed(App& app, const domain::Snapshot& snapshot)
{
    // The pet window takes the snapshot's state before any page hears of the change.
    apply_pet_window_state(app, pet_window_state_of(snapshot));
    app.emit(event::kStateChanged, std::to_string(snapshot.revision));
    app.emit(event::kDailyTasksChanged, "null");
}

void emit_privacy_changed(App& app, const privacy::PrivacyStatus& status)
{
    app.emit(event::kPrivacyChanged, privacy::write_privacy_status(status));
}

void emit_manual_reminders_changed(App& app)
{
    app.emit(event::kManualRemindersChanged, "null");
    app.emit(event::kReminderDeliveryChanged, "null");
}

void emit_work_reminder_changed(App& app)
{
    app.emit(event::kWorkReminderChanged, "null");
}

void lock_privacy_and_notify(App& app)
{
    auto* service = app.services().get<privacy::PrivacyService>();
    if (service == nullptr)
        return;
    // A failed lock sends nothing.
    if (Result<privacy::PrivacyStatus> status = privacy::lock_view(*service))
        emit_privacy_changed(app, *status);
}

} // namespace app::lib
