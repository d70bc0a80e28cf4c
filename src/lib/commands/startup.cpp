// Commands of starting at log-in: the status of the autostart entry and switching it.

#include <string>

#include "lib/bridge/command_bodies.hpp"
#include "lib/commands/startup_args.hpp"
#include "startup/autostart.hpp"

namespace app::lib {

// Declares the one enabled key. The static declaration is built on first use and then shared by
// every read.
const ArgsDecl<SetStartupEnabledArgs>& command_args_decl(ArgsTag<SetStartupEnabledArgs>)
{
    static const ArgsDecl<SetStartupEnabledArgs> decl { {
        arg("enabled", &SetStartupEnabledArgs::enabled),
    } };
    return decl;
}

namespace {

// Writes an autostart status as reply text. Because the result is held by const reference, its
// error is copied through rather than moved.
Result<std::string> reply_of(const Result<startup::AutostartStatus>& status)
{
    if (!status)
        return fail(status.error());
    return startup::write_autostart_status(*status);
}

} // namespace

// Needs no arguments, only the autostart service.
Result<std::string> handle_get_startup_status(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(startup::Autostart * autostart, call.service<startup::Autostart>(app, "autostart"));
    return reply_of(autostart->status());
}

// The argument is read before the service lookup, so a bad enabled value is reported even without
// an autostart service.
Result<std::string> handle_set_startup_enabled(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SetStartupEnabledArgs args, call.args.read<SetStartupEnabledArgs>());
    APP_ASSIGN_OR_RETURN(startup::Autostart * autostart, call.service<startup::Autostart>(app, "autostart"));
    return reply_of(autostart->set_enabled(args.enabled));
}

} // namespace app::lib
