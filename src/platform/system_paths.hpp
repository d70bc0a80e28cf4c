#pragma once

#include <filesystem>
#include <string_view>

#include <tl/expected.hpp>

#include "base/result.hpp"
#include "platform/os_error.hpp"

namespace app::platform {

inline constexpr std::string_view kUnknownPathText = "unknown path";

class SystemPaths {
public:
    virtual ~SystemPaths() = default;

    // The user's per-user application-data folder (not created); fails with kUnknownPathText.
    [[nodiscard]] virtual Result<std::filesystem::path> app_data_root() const = 0;
    // The running program's own file.
    [[nodiscard]] virtual tl::expected<std::filesystem::path, OsError> executable_path() const = 0;
};

} // namespace app::platform
