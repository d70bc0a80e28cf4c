/*
 * Declares the argument record of the command that opens the main window on an optional section.
 */
#pragma once

#include <optional>
#include <string>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct OpenMainArgs {
    std::optional<std::string> section;
};
const ArgsDecl<OpenMainArgs>& command_args_decl(ArgsTag<OpenMainArgs>);

} // namespace app::lib
