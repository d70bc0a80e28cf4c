#pragma once

#include <string_view>

#include "base/result.hpp"

namespace app::lib {

class App;

// File names inside the data folder.
inline constexpr std::string_view kMainStoreFile = "tolv-assistant.sqlite3";
inline constexpr std::string_view kPrivacyFile = "security.sqlite3";
inline constexpr std::string_view kWorkRemindersFile = "work-reminders.sqlite3";

// The one-time setup, run on the main thread once the event loop is ready and before any page
// command is handled. In this order, each step only after all earlier ones succeeded: find and
// create the data folder, take its lock (refused while another program holds it), make the folder
// and its files private to the user, open and migrate the main store, run the start-up snapshot and only then
// register the store as `AppStore`, open the privacy protection and register it, open the work
// reminders, set up the desktop shell, apply the pet window state and, while no pet is adopted,
// open the main window on "settings". The error is the failing step's own text, unchanged. What
// earlier steps did stays done, and what they registered stays registered.
[[nodiscard]] Result<void> setup_app(App& app);

// The last settlement of a run, saved whole: reads leave up to a minute of settlement progress
// unsaved, and the next start should find the clock where this run left it. Failures are dropped; the
// next settlement recomputes the same progress from the stored state.
void save_settlement_progress(App& app);

} // namespace app::lib
