#include "lib/run.hpp"

#include <cstdlib>
#include <utility>

#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"
#include "lib/texts.hpp"
#include "shell/shell.hpp"

namespace app::lib {

namespace {

// A second launch shows the main window on "dashboard", unless the session started it at log-in.
// Before setup has built the shell there is nothing to show.
void handle_second_launch(App& app, std::vector<std::string> args, std::string cwd)
{
    (void)cwd;
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell::handle_second_launch(*shell_state, args);
}

// NOT YET BUILT: producing the application context (configuration, embedded pages and their
// content-security hashes) arrives with the user interface and the desktop backend.
Result<void> produce_app_context(App& app)
{
    (void)app;
    return {};
}

} // namespace

int run(App& app, std::vector<std::string> args, std::ostream& err, const EventLoop& event_loop)
{
    platform::Platform& platform = app.platform();

    Result<platform::InstanceRole> role = platform.instance.acquire(
        kAppId, std::move(args), [&app](std::vector<std::string> later_args, std::string cwd) {
            handle_second_launch(app, std::move(later_args), std::move(cwd));
        });
    if (!role) {
        err << kStartFailedText << ": " << role.error() << '\n';
        return EXIT_FAILURE;
    }
    if (*role == platform::InstanceRole::Secondary)
        return EXIT_SUCCESS;

    platform.bridge.set_invoke_handler(
        [&app](platform::Invocation invocation) { return invoke_handler(app, std::move(invocation)); });

    if (Result<void> context = produce_app_context(app); !context) {
        err << kStartFailedText << ": " << context.error() << '\n';
        return EXIT_FAILURE;
    }

    // Setup runs before the loop delivers any page command, so every command finds the services.
    if (Result<void> setup = setup_app(app); !setup) {
        err << kSetupFailedPrefix << setup.error() << '\n';
        return EXIT_FAILURE;
    }
    const int code = event_loop();
    // The shell's workers stop within a tick of quitting; wait for them here, while every service
    // they may still be using is alive.
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell_state->join_workers();
    return code;
}

} // namespace app::lib
