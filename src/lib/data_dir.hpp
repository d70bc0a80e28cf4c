#pragma once

#include <filesystem>

#include "base/result.hpp"

namespace app::lib {

class App;

// The data folder: "cn.tolvane/assistant" under the user's data folder, or the folder the app was
// told to use instead. Fails with "unknown path" when the user's data folder cannot be found. The
// folder is not created here.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(App& app);

// Creates `dir` and every missing folder above it, each private to the user (0700): the folder
// holds salary figures and the view password's hash. Existing folders keep their modes; an existing
// directory is no error. Fails with the operating system's text, "<message> (os error <code>)".
[[nodiscard]] Result<void> create_data_dir(const std::filesystem::path& dir);

} // namespace app::lib
