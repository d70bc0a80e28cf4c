/*
 * Argument records of the four settings commands, each paired with the declaration that maps its
 * JSON keys to fields. The apply records add the request id and expected revision that the store's
 * apply operations receive, while the previews carry only the patch and the effective value.
 */
#pragma once

#include <cstdint>
#include <string>

#include "domain/settings.hpp"
#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct PreviewPublicSettingsArgs {
    domain::PublicSettingsPatch patch;
    std::string effective;
};
const ArgsDecl<PreviewPublicSettingsArgs>& command_args_decl(ArgsTag<PreviewPublicSettingsArgs>);

struct ApplyPublicSettingsArgs {
    domain::PublicSettingsPatch patch;
    std::string effective;
    std::string request_id;
    // Filled from expectedRevision and handed unchanged to the store's apply operation together
    // with the request id.
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<ApplyPublicSettingsArgs>& command_args_decl(ArgsTag<ApplyPublicSettingsArgs>);

struct PreviewSalaryChangeArgs {
    domain::SalaryPatch patch;
    std::string effective;
};
const ArgsDecl<PreviewSalaryChangeArgs>& command_args_decl(ArgsTag<PreviewSalaryChangeArgs>);

struct ApplySalaryChangeArgs {
    domain::SalaryPatch patch;
    std::string effective;
    std::string request_id;
    // Read from expectedRevision and passed through to the salary change inside the unlocked
    // protection.
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<ApplySalaryChangeArgs>& command_args_decl(ArgsTag<ApplySalaryChangeArgs>);

} // namespace app::lib
