// Commands of the collection shop: buying, claiming and wearing items and switching characters.
// Their operations arrive with the collection store; until then each reads its arguments exactly as
// it will and then says it is not available yet.

#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "store/app_store.hpp"

namespace app::lib {

Result<std::string> handle_purchase_item(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.read<PurchaseItemArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_equip_item(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.read<EquipItemArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_claim_item(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.read<ClaimItemArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_equip_set(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.read<EquipSetArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_switch_character(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.read<SwitchCharacterArgs>());
    return call.not_yet_available();
}

} // namespace app::lib
