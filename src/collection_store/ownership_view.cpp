/*
 * Judges ownership from a snapshot's two id lists instead of the stored state. is_unowned_in_view
 * checks character items against the character ids and every other id against the item ids. The
 * other two functions apply that check to a list of ids or to one item.
 */
#include "collection_store/ownership_view.hpp"

#include <algorithm>

namespace app::collection_store {
namespace {

bool listed(const std::vector<std::string>& list, std::string_view id)
{
    // A linear search, so each check costs the length of the list.
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

bool is_unowned_in_view(const OwnedView& owned, std::string_view item_id)
{
    if (auto character = character_of_item_id(item_id))
        return !listed(owned.character_ids, *character);
    return !listed(owned.item_ids, item_id);
}

std::vector<std::string> collect_unowned_ids(const OwnedView& owned, const std::vector<std::string>& ids)
{
    std::vector<std::string> unowned;
    // Duplicates in ids are kept, each reported when unowned.
    for (const std::string& id : ids) {
        if (is_unowned_in_view(owned, id))
            unowned.push_back(id);
    }
    return unowned;
}

std::vector<std::string> missing_parts_for_view(const CatalogItem& item, const std::vector<std::string>& owned_item_ids,
    const std::vector<std::string>& owned_character_ids)
{
    // The view only refers to the two argument lists and lives no longer than this call.
    const OwnedView owned { owned_item_ids, owned_character_ids };
    if (item.kind == "set")
        return collect_unowned_ids(owned, item.component_ids);
    if (is_unowned_in_view(owned, item.id))
        return { item.id };
    return {};
}

} // namespace app::collection_store
