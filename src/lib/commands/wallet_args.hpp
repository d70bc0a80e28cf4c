/*
 * Argument record of list_wallet_entries, whose decl reads "limit" into its one field.
 */
#pragma once

#include <cstdint>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct ListWalletEntriesArgs {
    std::uint32_t limit = 0;
};
const ArgsDecl<ListWalletEntriesArgs>& command_args_decl(ArgsTag<ListWalletEntriesArgs>);

} // namespace app::lib
