/*
 * Argument record for switching autostart, with its key declaration.
 */
#pragma once

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct SetStartupEnabledArgs {
    bool enabled = false;
};
const ArgsDecl<SetStartupEnabledArgs>& command_args_decl(ArgsTag<SetStartupEnabledArgs>);

} // namespace app::lib
