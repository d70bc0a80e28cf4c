/*
 * Checks the command table at compile time and searches it at run time. The static_asserts fix the
 * count at 64, keep every name within the bounds that find_command screens with, and forbid
 * duplicates, so returning the first match is unambiguous.
 */
#include "lib/bridge/command_table.hpp"

namespace app::lib {

namespace {

consteval bool lengths_fit_the_bounds()
{
    for (const CommandInfo& command : kCommands) {
        if (command.name.size() < kShortestCommandName || command.name.size() > kLongestCommandName)
            return false;
    }
    return true;
}

consteval bool names_are_unique()
{
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
            if (kCommands[i].name == kCommands[j].name)
                return false;
        }
    }
    return true;
}

// Adding or removing a row in commands.def must change this count too.
static_assert(kCommandCount == 64);
static_assert(lengths_fit_the_bounds(), "a command name outside the length bounds could never match");
static_assert(names_are_unique());

} // namespace

std::optional<std::size_t> find_command(std::string_view name)
{
    // A name of 7 or 30 bytes returns none before any comparison.
    if (name.size() < kShortestCommandName || name.size() > kLongestCommandName)
        return std::nullopt;
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (kCommands[i].name.size() == name.size() && kCommands[i].name == name)
            return i;
    }
    return std::nullopt;
}

} // namespace app::lib
