// Commands of the pet window: its visibility, dragging and position, the activity the pet page
// animates, the 3-D presenter's registration, and idle wandering. The answered-at-once bodies run on
// the main thread; saving the wandering switch is a task that hands its body to the main thread.

#include <cstdint>
#include <string>

#include "lib/bridge/command_bodies.hpp"
#include "lib/commands/pet_args.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/runtime/main_call.hpp"
#include "platform_activity/pet_activity.hpp"
#include "shell/activity.hpp"
#include "shell/placement.hpp"
#include "shell/shell.hpp"

namespace app::lib {

// Each declaration is a function-local static, built on the first call, so the returned reference
// stays valid for the rest of the program.
const ArgsDecl<SetPetVisibleArgs>& command_args_decl(ArgsTag<SetPetVisibleArgs>)
{
    static const ArgsDecl<SetPetVisibleArgs> decl { {
        arg("visible", &SetPetVisibleArgs::visible),
    } };
    return decl;
}

// The scale read here goes to register_companion together with the calling window.
const ArgsDecl<RegisterCompanionArgs>& command_args_decl(ArgsTag<RegisterCompanionArgs>)
{
    static const ArgsDecl<RegisterCompanionArgs> decl { {
        arg("movementScale", &RegisterCompanionArgs::movement_scale),
    } };
    return decl;
}

// Shared by unregister_companion and companion_heartbeat, which both name only the generation that
// register_companion handed out.
const ArgsDecl<CompanionGenerationArgs>& command_args_decl(ArgsTag<CompanionGenerationArgs>)
{
    static const ArgsDecl<CompanionGenerationArgs> decl { {
        arg("generation", &CompanionGenerationArgs::generation),
    } };
    return decl;
}

// companion_ready needs the ticket as well as the generation.
const ArgsDecl<CompanionReadyArgs>& command_args_decl(ArgsTag<CompanionReadyArgs>)
{
    static const ArgsDecl<CompanionReadyArgs> decl { {
        arg("generation", &CompanionReadyArgs::generation),
        arg("ticket", &CompanionReadyArgs::ticket),
    } };
    return decl;
}

const ArgsDecl<SaveIdleActivitySettingsArgs>& command_args_decl(ArgsTag<SaveIdleActivitySettingsArgs>)
{
    static const ArgsDecl<SaveIdleActivitySettingsArgs> decl { {
        arg("enabled", &SaveIdleActivitySettingsArgs::enabled),
    } };
    return decl;
}

// Replies with the JSON literal null once the shell accepts the change; a failure of
// set_pet_visible is passed on as the reply.
Result<std::string> handle_set_pet_visible(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SetPetVisibleArgs args, call.args.read<SetPetVisibleArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::set_pet_visible(*shell_state, args.visible));
    return std::string("null");
}

// The reply is the JSON literal true or false, taken from the visibility that sync_pet_visibility
// returns.
Result<std::string> handle_get_pet_visible(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(bool visible, shell::sync_pet_visibility(*shell_state, false));
    return std::string(visible ? "true" : "false");
}

Result<std::string> handle_start_pet_drag(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::start_pet_drag(*shell_state));
    return std::string("null");
}

Result<std::string> handle_reset_pet_position(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::reset_pet_position(*shell_state));
    return std::string("null");
}

// write_pet_activity turns the shell's current activity into the reply text directly.
Result<std::string> handle_get_pet_activity(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    return platform_activity::write_pet_activity(shell::get_pet_activity(*shell_state));
}

// The reply is the generation as decimal text, which is a JSON number; the unregister, ready and
// heartbeat commands each send it back with the same window.
Result<std::string> handle_register_companion(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(RegisterCompanionArgs args, call.args.read<RegisterCompanionArgs>());
    APP_ASSIGN_OR_RETURN(
        std::uint64_t generation, shell::register_companion(*shell_state, call.window, args.movement_scale));
    return std::to_string(generation);
}

// The shell receives both the calling window and the generation, so a call from another window or
// with an older generation reaches it unchanged.
Result<std::string> handle_unregister_companion(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(CompanionGenerationArgs args, call.args.read<CompanionGenerationArgs>());
    APP_TRY(shell::unregister_companion(*shell_state, call.window, args.generation));
    return std::string("null");
}

Result<std::string> handle_companion_ready(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(CompanionReadyArgs args, call.args.read<CompanionReadyArgs>());
    APP_TRY(shell::companion_ready(*shell_state, call.window, args.generation, args.ticket));
    return std::string("null");
}

Result<std::string> handle_companion_heartbeat(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(CompanionGenerationArgs args, call.args.read<CompanionGenerationArgs>());
    APP_TRY(shell::companion_heartbeat(*shell_state, call.window, args.generation));
    return std::string("null");
}

// The shell's result is the reply as it is, with nothing wrapped around it.
Result<std::string> handle_get_idle_activity_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    return shell::get_idle_activity_settings(*shell_state);
}

// Unlike the commands above, this one is a task. It looks the shell up in the services itself and
// fails with poison_text::kShell when the shell is absent, before anything is queued.
asio::awaitable<Result<std::string>> handle_save_idle_activity_settings(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(SaveIdleActivitySettingsArgs args, call.args.read<SaveIdleActivitySettingsArgs>());
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    // The body captures the shell pointer and the flag by value, because it runs later on the main
    // thread, after this frame has suspended.
    auto body = [shell_state, enabled = args.enabled]() -> Result<std::string> {
        return shell::save_idle_activity_on_main_thread(*shell_state, enabled);
    };
    // call_on_main is given the same kShell text to reply with when the main thread does not
    // answer the body.
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace app::lib
