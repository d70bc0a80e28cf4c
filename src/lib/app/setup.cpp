#include "lib/app/setup.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "lib/app/app.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "lib/app/data_dir.hpp"
#include "lib/app/pet_window.hpp"
#include "lib/app/reminder_card_steps.hpp"
#include "lib/app/store_lock.hpp"
#include "lib/bridge/events.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"
#include "shell/shell.hpp"
#include "startup/autostart.hpp"
#include "store/app_store.hpp"
#include "store/open_store.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_store.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {

namespace {

// The start-up snapshot transaction: time passes for a user who has just started the program (salary
// settled up to now, today's tasks refreshed, all saved). Setup keeps only what the pet window needs.
Result<PetWindowState> run_startup_snapshot(store::AppStore& store, Instant now)
{
    Result<PetWindowState> view = with_store(store, [now](sql::Connection& connection) -> Result<PetWindowState> {
        APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot, store::refresh_snapshot(connection, now));
        return pet_window_state_of(snapshot);
    });
    // A damaged State document must not lock the user out of their way back: the program starts, the
    // commands that need the state fail with the damage text, and the import of a backup still runs.
    // Nothing is written here, so the damaged text stays exactly as it is.
    if (!view && view.error().starts_with(store::kStateDamagedPrefix))
        return PetWindowState {};
    return view;
}

// The lunch and end-of-work reminders' own database. Its clock starts now, so nothing whose time
// passed before the program started comes up; a failure stops setup before the shell is built.
Result<void> open_work_reminders_step(App& app, const std::filesystem::path& path)
{
    APP_ASSIGN_OR_RETURN(std::unique_ptr<work_reminders::WorkReminders> reminders,
        work_reminders::open_work_reminders(path.string(), read_utc_now(app)));
    app.services().manage(std::shared_ptr<work_reminders::WorkReminders>(std::move(reminders)));
    return {};
}

// The steps of the command layer that the shell runs from its timers and session handler.
shell::ShellSteps shell_steps(App& app)
{
    shell::ShellSteps steps;
    steps.lock_privacy = [&app] { lock_privacy_and_notify(app); };
    steps.reset_work_reminder_clock = [&app](platform::WallTime now) {
        if (auto* reminders = app.services().get<work_reminders::WorkReminders>())
            work_reminders::reset_work_reminder_clock(*reminders, Instant::from_time_point(now));
    };
    steps.privacy_status = [&app]() -> std::optional<shell::PrivacyPoll> {
        auto* service = app.services().get<privacy::PrivacyService>();
        if (service == nullptr)
            return std::nullopt;
        Result<privacy::PrivacyStatus> status = privacy::privacy_status_now(*service);
        if (!status)
            return std::nullopt;
        return shell::PrivacyPoll { status->epoch, privacy::write_privacy_status(*status) };
    };
    fill_reminder_card_steps(app, steps);
    return steps;
}

// The desktop shell: preference files, `ShellState`, the pet, hover and reminder windows, the tray,
// the session hook and the periodic timers. The main window comes from the application's
// configuration; a backend that has not made it yet gets it here, hidden, before the shell looks.
Result<void> setup_desktop_shell_step(App& app, const std::filesystem::path& data_dir)
{
    platform::WindowSystem& windows = app.platform().windows;
    if (!windows.has_window(shell::kMainWindow))
        APP_TRY(windows.create_window(shell::main_window_options()));
    APP_ASSIGN_OR_RETURN(std::shared_ptr<shell::ShellState> shell_state,
        shell::setup_desktop_shell(app.platform(), data_dir, shell_steps(app), app.options().shell_timers));
    app.services().manage(std::move(shell_state));
    // Start at log-in, with its one lock, over the platform's store of the entry.
    app.services().manage(std::make_shared<startup::Autostart>(app.platform().autostart, app.platform().paths));
    return {};
}

Result<void> open_main_step(App& app, std::string_view section)
{
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        return fail(std::string(poison_text::kShell));
    return shell::open_main(*shell_state, std::string(section));
}

std::string in_dir(const std::filesystem::path& dir, std::string_view file)
{
    return (dir / file).string();
}

} // namespace

void save_settlement_progress(App& app)
{
    auto* store = app.services().get<store::AppStore>();
    if (!store)
        return;
    (void)with_store_at_now(app, *store, [](sql::Connection& connection, Instant now) {
        return store::refresh_snapshot(connection, now, store::ProgressSave::now);
    });
}

Result<void> setup_app(App& app)
{
    APP_ASSIGN_OR_RETURN(std::filesystem::path data_dir, app_data_dir(app));
    APP_TRY(create_data_dir(data_dir));
    // Before any file is opened: a second program on the folder is refused here, while the first
    // keeps working.
    APP_ASSIGN_OR_RETURN(std::unique_ptr<DataDirLock> folder_lock, lock_data_dir(data_dir));
    app.services().manage(std::shared_ptr<DataDirLock>(std::move(folder_lock)));
    make_data_dir_private(data_dir);

    // The store keeps the steps that belong to the modules above it with its connection. The migration
    // of an older file reads the program's own clock, as every later operation does.
    APP_ASSIGN_OR_RETURN(sql::Connection connection,
        open_composed_store(in_dir(data_dir, kMainStoreFile), [&app] { return read_utc_now(app); }));
    auto main_store = std::make_shared<store::AppStore>(std::move(connection));
    // A failed snapshot drops (and so closes) the store before it is ever registered.
    APP_ASSIGN_OR_RETURN(PetWindowState view, run_startup_snapshot(*main_store, read_utc_now(app)));
    app.services().manage(std::move(main_store));

    privacy::PrivacyOptions privacy_options;
    privacy_options.clock = [&clock = app.platform().clock] { return clock.now_monotonic(); };
    privacy_options.random
        = [&random = app.platform().random](std::span<std::uint8_t> out) { return random.fill(out); };
    privacy_options.hashing = app.options().password_hashing;
    APP_ASSIGN_OR_RETURN(std::unique_ptr<privacy::PrivacyService> privacy_service,
        privacy::open_privacy_service(in_dir(data_dir, kPrivacyFile), std::move(privacy_options)));
    app.services().manage(std::shared_ptr<privacy::PrivacyService>(std::move(privacy_service)));

    APP_TRY(open_work_reminders_step(app, data_dir / kWorkRemindersFile));
    if (!app.options().desktop_shell)
        return {};
    APP_TRY(setup_desktop_shell_step(app, data_dir));
    apply_pet_window_state(app, view);
    if (!view.adopted)
        APP_TRY(open_main_step(app, "settings"));
    return {};
}

} // namespace app::lib
