// tolvane-desktop-assistant: the desktop program. Start-up builds the application context on a
// thread of its own, hands it to the GTK backend, which creates the hidden main window, runs setup
// and then the GTK main loop until the program is asked to quit.

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context/app_context.hpp"
#include "lib/app/allocator.hpp"
#include "lib/app/app.hpp"
#include "lib/app/run.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/gtk_test_control.hpp"

extern const app::context::EmbeddedAssetTable kAppPages;

namespace {

#ifdef APP_DEVELOPMENT_BUILD
constexpr bool kDevelopment = true;
#else
constexpr bool kDevelopment = false;
#endif

// Development builds take --test-control=PATH, the socket the desktop program's tests drive it
// through; it is removed from the arguments so a second launch never hands it over. Release builds
// know no such flag.
std::optional<std::string> take_test_control(std::vector<std::string>& args)
{
    constexpr std::string_view kFlag = "--test-control=";
    std::optional<std::string> path;
    if (!kDevelopment)
        return path;
    std::erase_if(args, [&](const std::string& arg) {
        if (!arg.starts_with(kFlag))
            return false;
        path = arg.substr(kFlag.size());
        return true;
    });
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    app::lib::keep_freed_memory_for_reuse();
    if (!app::platform::gtk::init_toolkit(argc, argv)) {
        std::cerr << app::lib::kStartFailedText << ": cannot open the display\n";
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::optional<std::string> control_path = take_test_control(args);

    app::platform::gtk::GtkPlatform gtk;
    app::platform::gtk::TestControl control(gtk.windows, gtk.tray, gtk.input);
    // The end-to-end tests start the program through WebKit's WebDriver, which passes this flag.
    if (std::find(args.begin(), args.end(), "--automation") != args.end())
        gtk.windows.allow_automation();
    std::optional<app::context::AppContext> context;
    app::lib::App app(gtk.platform());

    app::lib::AppContextStep step;
    step.build = [&context]() -> app::Result<void> {
        auto assets = std::make_shared<const app::context::AssetProvider>(kAppPages);
        APP_ASSIGN_OR_RETURN(app::context::AppContext built, app::context::build_app_context(assets, kDevelopment));
        context.emplace(std::move(built));
        return {};
    };
    step.start = [&gtk, &context, &control, &control_path]() -> app::Result<void> {
        gtk.windows.set_context(*context);
        if (control_path)
            APP_TRY(control.listen(*control_path));
        // The desktop shell builds the other windows and the tray during setup.
        APP_TRY(gtk.windows.create_window(context->main_window));
        return {};
    };
    return app::lib::run(
        app, std::move(args), std::cerr, [&gtk] { return gtk.main_thread.run(); }, step);
}
