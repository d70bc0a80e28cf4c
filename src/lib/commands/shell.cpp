// Commands of the desktop shell: windows, the pet's visibility, dragging and activity, the 3-D
// presenter, idle wandering and starting at log-in. Their bodies arrive with the shell; until then
// each reads its arguments exactly as it will and then says it is not available yet. quit_app works
// already, since ending the program needs nothing of the shell yet.

#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"

namespace app::lib {

namespace {

// NOT YET BUILT: the shell's part of quitting (record the placement of a drag in progress, save the
// pet placement, raise the quit flag for the worker threads) arrives with the shell.
void shut_down_shell(App& app)
{
    (void)app;
}

} // namespace

Result<std::string> handle_open_main(App&, CommandCall& call)
{
    APP_TRY(call.args.read<OpenMainArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_set_pet_visible(App&, CommandCall& call)
{
    APP_TRY(call.args.read<SetPetVisibleArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_get_pet_visible(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_set_hover_active(App&, CommandCall& call)
{
    APP_TRY(call.args.read<SetHoverActiveArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_start_pet_drag(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_reset_pet_position(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_quit_app(App& app, CommandCall&)
{
    shut_down_shell(app);
    app.platform().main_thread.request_exit(0);
    return std::string("null");
}

Result<std::string> handle_get_pet_activity(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_register_companion(App&, CommandCall& call)
{
    APP_TRY(call.args.read<RegisterCompanionArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_unregister_companion(App&, CommandCall& call)
{
    APP_TRY(call.args.read<CompanionGenerationArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_companion_ready(App&, CommandCall& call)
{
    APP_TRY(call.args.read<CompanionReadyArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_companion_heartbeat(App&, CommandCall& call)
{
    APP_TRY(call.args.read<CompanionGenerationArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_get_idle_activity_settings(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_get_startup_status(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_set_startup_enabled(App&, CommandCall& call)
{
    APP_TRY(call.args.read<SetStartupEnabledArgs>());
    return call.not_yet_available();
}

} // namespace app::lib
