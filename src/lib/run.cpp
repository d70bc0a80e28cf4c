#include "lib/run.hpp"

#include <cstdlib>
#include <utility>

#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"
#include "lib/texts.hpp"

namespace app::lib {

namespace {

// NOT YET BUILT: what a second launch shows (nothing for "--autostart", otherwise the main window
// on "dashboard") arrives with the shell's window commands. Until then the running copy ignores it.
void handle_second_launch(App& app, std::vector<std::string> args, std::string cwd)
{
    (void)app;
    (void)args;
    (void)cwd;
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
    return event_loop();
}

} // namespace app::lib
