// Commands of the collection shop: buying, claiming and wearing items and switching characters.
// Their operations arrive with the collection store; until then each reads its arguments exactly as
// it will and then says it is not available yet.

#include "lib/command_bodies.hpp"
#include "store/app_store.hpp"

namespace app::lib {

Result<std::string> handle_purchase_item(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("itemId"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.boolean("equipAfter"));
    APP_TRY(call.args.string("expectedPriceMinor"));
    APP_TRY(call.args.string("expectedCharacterId"));
    return call.not_yet_available();
}

Result<std::string> handle_equip_item(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("slot"));
    APP_TRY(call.args.optional_string("itemId"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.string("expectedCharacterId"));
    return call.not_yet_available();
}

Result<std::string> handle_claim_item(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("itemId"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.boolean("equipAfter"));
    APP_TRY(call.args.string("expectedCharacterId"));
    return call.not_yet_available();
}

Result<std::string> handle_equip_set(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("itemId"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.string("expectedCharacterId"));
    return call.not_yet_available();
}

Result<std::string> handle_switch_character(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("characterId"));
    APP_TRY(call.args.string("requestId"));
    return call.not_yet_available();
}

} // namespace app::lib
