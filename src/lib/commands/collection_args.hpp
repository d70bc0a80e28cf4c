/*
 * Argument records of the closet's commands. Each record has a command_args_decl overload,
 * selected by ArgsTag<T> and defined in collection.cpp, that names the JSON key of every field for
 * call.args.read<T>(); the request ids and expected character ids go on to the collection
 * operations unchanged.
 */
#pragma once

#include <optional>
#include <string>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct PurchaseItemArgs {
    std::string item_id;
    std::string request_id;
    bool equip_after = false;
    // Handed to acquire as an engaged optional, so a purchase always states the price it expects;
    // a claim passes std::nullopt in its place.
    std::string expected_price_minor;
    std::string expected_character_id;
};
const ArgsDecl<PurchaseItemArgs>& command_args_decl(ArgsTag<PurchaseItemArgs>);

struct EquipItemArgs {
    std::string slot;
    // May be absent; equip_slot_item receives the optional as it is.
    std::optional<std::string> item_id;
    std::string request_id;
    std::string expected_character_id;
};
const ArgsDecl<EquipItemArgs>& command_args_decl(ArgsTag<EquipItemArgs>);

struct ClaimItemArgs {
    std::string item_id;
    std::string request_id;
    bool equip_after = false;
    std::string expected_character_id;
};
const ArgsDecl<ClaimItemArgs>& command_args_decl(ArgsTag<ClaimItemArgs>);

struct EquipSetArgs {
    std::string item_id;
    std::string request_id;
    std::string expected_character_id;
};
const ArgsDecl<EquipSetArgs>& command_args_decl(ArgsTag<EquipSetArgs>);

struct SwitchCharacterArgs {
    // Not checked here: handle_switch_character prefixes "character." to form the catalogue item
    // id it wears.
    std::string character_id;
    std::string request_id;
};
const ArgsDecl<SwitchCharacterArgs>& command_args_decl(ArgsTag<SwitchCharacterArgs>);

} // namespace app::lib
