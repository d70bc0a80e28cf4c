/*
 * Argument records of the four credential commands, with every field held as a SecretString. Each
 * record has a command_args_decl overload, chosen by its ArgsTag, that maps the page's argument
 * names to these fields.
 */
#pragma once

#include "base/secret_string.hpp"
#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct SetupPrivacyArgs {
    SecretString password;
    SecretString confirmation;
};
const ArgsDecl<SetupPrivacyArgs>& command_args_decl(ArgsTag<SetupPrivacyArgs>);

struct UnlockPrivacyArgs {
    SecretString password;
};
const ArgsDecl<UnlockPrivacyArgs>& command_args_decl(ArgsTag<UnlockPrivacyArgs>);

struct RecoverPrivacyArgs {
    SecretString recovery_code;
    SecretString new_password;
    SecretString confirmation;
};
const ArgsDecl<RecoverPrivacyArgs>& command_args_decl(ArgsTag<RecoverPrivacyArgs>);

struct ChangePrivacyPasswordArgs {
    SecretString current_password;
    SecretString new_password;
    SecretString confirmation;
};
const ArgsDecl<ChangePrivacyPasswordArgs>& command_args_decl(ArgsTag<ChangePrivacyPasswordArgs>);

} // namespace app::lib
