#include "lib/app/run.hpp"

#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <utility>

#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "shell/shell.hpp"

namespace app::lib {

namespace {

// A second launch shows the main window on "dashboard", unless the session started it at log-in.
// Before setup has built the shell there is nothing to show.
void handle_second_launch(App& app, const std::vector<std::string>& args)
{
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell::handle_second_launch(*shell_state, args);
}

constexpr std::size_t kContextStack = std::size_t { 8 } * 1024 * 1024;

struct ContextThread {
    const AppContextStep* step = nullptr;
    Result<void> outcome;
};

void* build_context_on_thread(void* raw)
{
    auto* thread = static_cast<ContextThread*>(raw);
    thread->outcome = thread->step->build ? thread->step->build() : Result<void>();
    return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and joins it at once. Returns the
// exit status to end with, or none to go on.
std::optional<int> produce_app_context(const AppContextStep& step, std::ostream& err)
{
    ContextThread thread { &step, {} };
    pthread_attr_t attributes;
    pthread_t id {};
    bool created = pthread_attr_init(&attributes) == 0;
    created = created && pthread_attr_setstacksize(&attributes, kContextStack) == 0
        && pthread_create(&id, &attributes, &build_context_on_thread, &thread) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) {
        err << kContextThreadFailedText << '\n';
        return EXIT_FAILURE;
    }
    pthread_join(id, nullptr);
    if (!thread.outcome) {
        err << kContextFailedText << ": " << thread.outcome.error() << '\n';
        return kContextFailedStatus;
    }
    if (step.start) {
        if (Result<void> started = step.start(); !started) {
            err << kStartFailedText << ": " << started.error() << '\n';
            return EXIT_FAILURE;
        }
    }
    return std::nullopt;
}

} // namespace

int run(App& app, std::vector<std::string> args, std::ostream& err, const EventLoop& event_loop,
    const AppContextStep& context)
{
    platform::Platform& platform = app.platform();

    Result<platform::InstanceRole> role = platform.instance.acquire(
        kAppId, std::move(args), [&app](const std::vector<std::string>& later_args, const std::string& /*cwd*/) {
            handle_second_launch(app, later_args);
        });
    if (!role) {
        err << kStartFailedText << ": " << role.error() << '\n';
        return EXIT_FAILURE;
    }
    if (*role == platform::InstanceRole::Secondary)
        return EXIT_SUCCESS;

    platform.bridge.set_invoke_handler(
        [&app](platform::Invocation invocation) { return invoke_handler(app, std::move(invocation)); });

    if (std::optional<int> ended = produce_app_context(context, err))
        return *ended;

    // Setup runs before the loop delivers any page command, so every command finds the services.
    if (Result<void> setup = setup_app(app); !setup) {
        err << kSetupFailedPrefix << setup.error() << '\n';
        return EXIT_FAILURE;
    }
    const int code = event_loop();
    // No timer of the shell may run once the services it uses start to go.
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell_state->stop_timers();
    save_settlement_progress(app);
    return code;
}

} // namespace app::lib
