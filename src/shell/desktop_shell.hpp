#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "platform/platform.hpp"

// The desktop shell: the pet, hover, reminder and main windows, the tray, the session hook and the
// worker threads, all over the platform interface. Start-up (`lib`) builds it once the databases are
// open.

namespace app::shell {

// NOT YET BUILT: the preference files, `ShellState`, the pet, hover and reminder windows, the tray,
// the session hook and the worker threads. Succeeds without doing anything until they arrive.
[[nodiscard]] Result<void> setup_desktop_shell(platform::Platform& platform, const std::filesystem::path& data_dir);

// NOT YET BUILT: opening the main window on `section` arrives with the shell's window commands.
// Succeeds without doing anything until then.
[[nodiscard]] Result<void> open_main_window(platform::Platform& platform, std::string_view section);

} // namespace app::shell
