// Commands of the program as a whole: bringing the main window up on one of its sections, and
// quitting.

#include <string>

#include "lib/bridge/command_bodies.hpp"
#include "lib/commands/application_args.hpp"
#include "shell/shell.hpp"

namespace app::lib {

const ArgsDecl<OpenMainArgs>& command_args_decl(ArgsTag<OpenMainArgs>)
{
    static const ArgsDecl<OpenMainArgs> decl { {
        arg("section", &OpenMainArgs::section),
    } };
    return decl;
}

Result<std::string> handle_open_main(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(OpenMainArgs args, call.args.read<OpenMainArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::open_main(*shell_state, args.section));
    return std::string("null");
}

Result<std::string> handle_quit_app(App& app, CommandCall&)
{
    // Ending the program never fails: without a shell there is nothing of it to save.
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell::quit_application(*shell_state);
    app.platform().main_thread.request_exit(0);
    return std::string("null");
}

} // namespace app::lib
