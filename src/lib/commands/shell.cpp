// Commands of the desktop shell: windows, the pet's visibility, dragging and activity, the 3-D
// presenter, idle wandering and starting at log-in.

#include "shell/shell.hpp"

#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "platform_activity/pet_activity.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "startup/autostart.hpp"

namespace app::lib {

namespace {

// Turns an autostart status result into its JSON reply text. The error is copied, not moved,
// because the result is held by const reference.
Result<std::string> reply_of(const Result<startup::AutostartStatus>& status)
{
    if (!status)
        return fail(status.error());
    return startup::write_autostart_status(*status);
}

} // namespace

// Reads the section argument before looking up the shell, so a malformed argument is reported even
// when no shell service is registered. A success replies with the JSON text null.
Result<std::string> handle_open_main(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(OpenMainArgs args, call.args.read<OpenMainArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::open_main(*shell_state, args.section));
    return std::string("null");
}

// Same order as opening the main window: the argument first, then the shell, then the change. A
// success replies with null.
Result<std::string> handle_set_pet_visible(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SetPetVisibleArgs args, call.args.read<SetPetVisibleArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::set_pet_visible(*shell_state, args.visible));
    return std::string("null");
}

// Answers from sync_pet_visibility, called with false, rather than from a flag kept here. The bool
// becomes the bare JSON literal true or false.
Result<std::string> handle_get_pet_visible(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(bool visible, shell::sync_pet_visibility(*shell_state, false));
    return std::string(visible ? "true" : "false");
}

// Forwards the flag together with its source argument. A success replies with null.
Result<std::string> handle_set_hover_active(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SetHoverActiveArgs args, call.args.read<SetHoverActiveArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::set_hover_active(*shell_state, args.active, args.source));
    return std::string("null");
}

// Takes no arguments, so only the shell lookup or the drag start itself can fail.
Result<std::string> handle_start_pet_drag(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::start_pet_drag(*shell_state));
    return std::string("null");
}

// Takes no arguments. Only the shell lookup or the reset can fail.
Result<std::string> handle_reset_pet_position(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::reset_pet_position(*shell_state));
    return std::string("null");
}

// The call's arguments are never read.
Result<std::string> handle_quit_app(App& app, CommandCall&)
{
    // Ending the program never fails: without a shell there is nothing of it to save.
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell::quit_application(*shell_state);
    // The exit request with status 0 is made whether or not a shell was found.
    app.platform().main_thread.request_exit(0);
    return std::string("null");
}

// The activity read has no failure of its own here; only the shell lookup or the writer can fail.
Result<std::string> handle_get_pet_activity(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    return platform_activity::write_pet_activity(shell::get_pet_activity(*shell_state));
}

// Unlike the setters above, this looks up the shell before reading the arguments, so a missing
// shell is reported first. The calling window is registered with its movement scale.
Result<std::string> handle_register_companion(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(RegisterCompanionArgs args, call.args.read<RegisterCompanionArgs>());
    APP_ASSIGN_OR_RETURN(
        std::uint64_t generation, shell::register_companion(*shell_state, call.window, args.movement_scale));
    // The generation goes back as a bare decimal number; for example, a generation of 7 becomes
    // the text 7.
    return std::to_string(generation);
}

// Sends the calling window and the generation it got from registration to the shell. A success
// replies with null.
Result<std::string> handle_unregister_companion(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(CompanionGenerationArgs args, call.args.read<CompanionGenerationArgs>());
    APP_TRY(shell::unregister_companion(*shell_state, call.window, args.generation));
    return std::string("null");
}

// Like a heartbeat, but it also carries the ticket argument alongside the window and generation.
Result<std::string> handle_companion_ready(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(CompanionReadyArgs args, call.args.read<CompanionReadyArgs>());
    APP_TRY(shell::companion_ready(*shell_state, call.window, args.generation, args.ticket));
    return std::string("null");
}

// Passes the same window and generation pair as unregistering.
Result<std::string> handle_companion_heartbeat(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(CompanionGenerationArgs args, call.args.read<CompanionGenerationArgs>());
    APP_TRY(shell::companion_heartbeat(*shell_state, call.window, args.generation));
    return std::string("null");
}

// The shell already yields the reply text, so it is returned with no further wrapping.
Result<std::string> handle_get_idle_activity_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    return shell::get_idle_activity_settings(*shell_state);
}

// Needs the autostart service rather than the shell, and takes no arguments.
Result<std::string> handle_get_startup_status(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(startup::Autostart * autostart, call.service<startup::Autostart>(app, "autostart"));
    return reply_of(autostart->status());
}

// Reads the argument before the service lookup. The reply is the status that set_enabled returns,
// written the same way as a status query.
Result<std::string> handle_set_startup_enabled(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SetStartupEnabledArgs args, call.args.read<SetStartupEnabledArgs>());
    APP_ASSIGN_OR_RETURN(startup::Autostart * autostart, call.service<startup::Autostart>(app, "autostart"));
    return reply_of(autostart->set_enabled(args.enabled));
}

} // namespace app::lib
