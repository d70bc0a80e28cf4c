#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app::platform {

enum class InstanceRole {
    Primary, // This process runs the application.
    Secondary, // Another copy runs; the command line has been handed to it and this one should end.
};

// Receives a later launch's arguments (without the program name) and working directory, on the
// main thread of the running copy.
using SecondLaunchHandler = std::function<void(std::vector<std::string> args, std::string cwd)>;

class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    [[nodiscard]] virtual Result<InstanceRole> acquire(
        std::string_view app_id, std::vector<std::string> args, SecondLaunchHandler on_second_launch)
        = 0;
};

} // namespace app::platform
