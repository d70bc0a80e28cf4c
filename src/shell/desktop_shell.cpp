/*
 * Both entry points of the desktop shell ignore their arguments and return success without acting.
 */
#include "shell/desktop_shell.hpp"

namespace app::shell {

Result<void> setup_desktop_shell(platform::Platform& platform, const std::filesystem::path& data_dir)
{
    (void)platform;
    (void)data_dir;
    return {};
}

Result<void> open_main_window(platform::Platform& platform, std::string_view section)
{
    (void)platform;
    (void)section;
    return {};
}

} // namespace app::shell
