#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // Without the dot.
};

struct DialogOptions {
    std::string title;
    std::string default_name; // Save dialogs only.
    std::vector<FileFilter> filters;
    std::optional<std::string> parent_window; // Label of the owning window, if it exists.
};

struct DialogAnswer {
    enum class Kind {
        Cancelled,
        Path,
        NotAFile, // The user chose a location that is no local file path.
    };
    Kind kind = Kind::Cancelled;
    std::filesystem::path path; // Set for Kind::Path only.
};

// Native file dialogs. Both calls block the calling thread until the user answers, so they are
// made from a blocking-pool job and never from the main thread, which must keep running the
// dialog itself.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    [[nodiscard]] virtual DialogAnswer save_file(const DialogOptions& options) = 0;
    [[nodiscard]] virtual DialogAnswer open_file(const DialogOptions& options) = 0;
};

} // namespace app::platform
