#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace app::lib {

enum class CommandMode {
    AtOnce, // Runs on the main thread inside the invoke handler and replies before it returns.
    Deferred, // Handed whole to a task of the async runtime, which replies when it ends.
};

struct CommandInfo {
    std::string_view name;
    CommandMode mode;
};

// Every command name with its mode, in the order of commands.def.
inline constexpr std::array kCommands = {
#define APP_COMMAND(name, mode, ...) CommandInfo { #name, CommandMode::mode },
#include "lib/bridge/commands.def"
#undef APP_COMMAND
};

inline constexpr std::size_t kCommandCount = kCommands.size();

// Names outside these lengths cannot be in the table and are turned away before any comparison.
inline constexpr std::size_t kShortestCommandName = 8;
inline constexpr std::size_t kLongestCommandName = 29;

// The position of `name` in kCommands, or none. The match is exact over the whole name and
// case-sensitive: nothing is trimmed and no prefix or abbreviation matches.
[[nodiscard]] std::optional<std::size_t> find_command(std::string_view name);

} // namespace app::lib
