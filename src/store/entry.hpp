#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/time/instant.hpp"

namespace app::store {

// One row of the wallet ledger (table wallet_entries), and one element of a backup's ledger list.
struct Entry {
    std::int64_t id = 0;
    std::string source_key; // unique per row: what produced it ("purchase:{request id}", "task:{occurrence id}", ...)
    std::string kind; // "earn", "purchase" or "task_reward"
    std::int64_t amount = 0; // minor units; a purchase is negative
    std::string description;
    Instant created_at;
    std::optional<std::string> item_id;
    std::optional<std::string> request_id;
    std::optional<std::string> day_key;

    friend bool operator==(const Entry&, const Entry&) = default;
};

} // namespace app::store
