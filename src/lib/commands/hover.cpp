// Commands of the hover panel: the pages report what the pointer and the focus do, and ask to pin or
// close the panel; the shell decides whether it shows. Pinning and closing are tasks that hand their
// body to the main thread and await it, holding no lock while they wait.

#include "shell/hover.hpp"

#include <string>

#include "lib/bridge/command_bodies.hpp"
#include "lib/commands/hover_args.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/runtime/main_call.hpp"
#include "shell/shell.hpp"

namespace app::lib {

const ArgsDecl<SetHoverActiveArgs>& command_args_decl(ArgsTag<SetHoverActiveArgs>)
{
    static const ArgsDecl<SetHoverActiveArgs> decl { {
        arg("active", &SetHoverActiveArgs::active),
        arg("source", &SetHoverActiveArgs::source),
    } };
    return decl;
}

const ArgsDecl<PinHoverArgs>& command_args_decl(ArgsTag<PinHoverArgs>)
{
    static const ArgsDecl<PinHoverArgs> decl { {
        arg("pinned", &PinHoverArgs::pinned),
    } };
    return decl;
}

Result<std::string> handle_set_hover_active(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SetHoverActiveArgs args, call.args.read<SetHoverActiveArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::set_hover_active(*shell_state, args.active, args.source));
    return std::string("null");
}

asio::awaitable<Result<std::string>> handle_pin_hover(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(PinHoverArgs args, call.args.read<PinHoverArgs>());
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, pinned = args.pinned]() -> Result<std::string> {
        APP_TRY(shell::pin_hover_on_main_thread(*shell_state, pinned));
        return std::string("null");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

asio::awaitable<Result<std::string>> handle_close_hover(App& app, CommandCall)
{
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state]() -> Result<std::string> {
        APP_TRY(shell::close_hover_on_main_thread(*shell_state));
        return std::string("null");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace app::lib
