/*
 * Argument records for the pet and companion commands. Each record has a command_args_decl
 * overload, chosen by its ArgsTag type, whose table ties the names the page sends to the record's
 * fields. The fields start at false or zero.
 */
#pragma once

#include <cstdint>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct SetPetVisibleArgs {
    bool visible = false;
};
const ArgsDecl<SetPetVisibleArgs>& command_args_decl(ArgsTag<SetPetVisibleArgs>);

struct RegisterCompanionArgs {
    double movement_scale = 0.0;
};
const ArgsDecl<RegisterCompanionArgs>& command_args_decl(ArgsTag<RegisterCompanionArgs>);

// unregister_companion and companion_heartbeat.
struct CompanionGenerationArgs {
    std::uint64_t generation = 0;
};
const ArgsDecl<CompanionGenerationArgs>& command_args_decl(ArgsTag<CompanionGenerationArgs>);

// Carries the same generation as CompanionGenerationArgs, plus a second number the ready command
// needs.
struct CompanionReadyArgs {
    std::uint64_t generation = 0;
    std::uint64_t ticket = 0;
};
const ArgsDecl<CompanionReadyArgs>& command_args_decl(ArgsTag<CompanionReadyArgs>);

struct SaveIdleActivitySettingsArgs {
    bool enabled = false;
};
const ArgsDecl<SaveIdleActivitySettingsArgs>& command_args_decl(ArgsTag<SaveIdleActivitySettingsArgs>);

} // namespace app::lib
