// The wallet's ledger as the coin ledger lists it. No clock: the ledger is read as it stands, and the
// reply passes the privacy gate like every list the pages show next to the wallet.

#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/commands/replies.hpp"
#include "lib/commands/services.hpp"
#include "lib/commands/wallet_args.hpp"
#include "store/wallet_ledger.hpp"

namespace app::lib {

const ArgsDecl<ListWalletEntriesArgs>& command_args_decl(ArgsTag<ListWalletEntriesArgs>)
{
    static const ArgsDecl<ListWalletEntriesArgs> decl { {
        arg("limit", &ListWalletEntriesArgs::limit),
    } };
    return decl;
}

Result<std::string> handle_list_wallet_entries(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ListWalletEntriesArgs args, call.args.read<ListWalletEntriesArgs>());
    APP_TRY(privacy_service(app, call));
    // No clock: the ledger is read as it stands. The store clamps the limit to 1..500.
    return reply_through_gate(app, with_store(*store, [&](sql::Connection& connection) {
        return store::query_wallet_entries(connection, args.limit);
    }));
}

} // namespace app::lib
