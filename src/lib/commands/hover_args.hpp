/*
 * Argument records of the hover commands; their command_args_decl definitions in hover.cpp name
 * the keys active, source and pinned.
 */
#pragma once

#include <string>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct SetHoverActiveArgs {
    bool active = false;
    std::string source;
};
const ArgsDecl<SetHoverActiveArgs>& command_args_decl(ArgsTag<SetHoverActiveArgs>);

struct PinHoverArgs {
    bool pinned = false;
};
const ArgsDecl<PinHoverArgs>& command_args_decl(ArgsTag<PinHoverArgs>);

} // namespace app::lib
