/*
 * The adoption command's arguments: the full settings, read as an object, and the request id.
 */
#pragma once

#include <string>

#include "domain/settings.hpp"
#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct AdoptPetArgs {
    domain::Settings settings;
    std::string request_id;
};
const ArgsDecl<AdoptPetArgs>& command_args_decl(ArgsTag<AdoptPetArgs>);

} // namespace app::lib
