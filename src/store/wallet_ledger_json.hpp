#pragma once

#include "base/json/record.hpp"
#include "store/wallet_ledger.hpp"

namespace app::store {

// JSON keys "id", "kind", "amountMinor", "description", "createdAt" in that order; the id is a JSON
// integer, the amount decimal text.
const json::RecordDecl<WalletEntryView>& json_record(json::Tag<WalletEntryView>);

} // namespace app::store
