#pragma once

// Handing the user's due reminders to the reminder window as one card.
//
// A claim gives every due reminder that is neither confirmed as shown at its current revision nor held
// by a live lease a lease of 30 seconds under a new delivery id. The shell loads the card by that id
// while it holds it, confirms it once the window really shows it, and releases it when the card goes.
// Three promises follow: a due reminder reaches the window once per revision; a reminder confirmed as
// shown is not offered again until a command changes it (a command raises the revision and drops the
// claim); and a card that is never confirmed frees its reminders for the next card when its lease runs
// out.
//
// Every function runs on the store's connection with the store lock held by the caller and the time
// read by the caller. Claim, confirmation and release each run in one immediate transaction of their
// own and roll it back entirely on a failure; load and listing only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "manual_reminders/manual_records.hpp"
#include "sql/database.hpp"

namespace app::manual_reminders {

// How long a claim holds its reminders for one card.
inline constexpr std::int64_t kDeliveryLeaseSeconds = 30;
// How many reminders the shell's claim asks for per card.
inline constexpr std::uint32_t kShellDeliveryLimit = 3;
// How many reminders a card lists at most: a load lists this many, and a confirmation marks only these.
inline constexpr std::uint32_t kListedDeliveryLimit = 50;

// One card's worth of claimed reminders.
struct ManualDelivery {
    // The delivery id: a version 4 UUID in lower-case hyphenated form, the id of every claim of the card.
    std::string id;
    // How many reminders belong to the delivery; may exceed the reminders listed.
    std::uint32_t total_count = 0;
    // The first reminders of the delivery in listing order (due time, then id), at most the limit.
    std::vector<ManualReminder> reminders;
    // The first listed reminder's claim instants as reminder time text (UTC, ending in "+00:00").
    std::string claimed_at;
    std::string lease_until;

    friend bool operator==(const ManualDelivery&, const ManualDelivery&) = default;
};

// Whether a reminder that was confirmed as shown still belongs to its delivery after the lease ran out.
// The card being shown keeps listing it; a confirmation only marks reminders whose lease is live.
enum class ConfirmedMembers { Count, Skip };

// The delivery as a JSON value: {claimedAt, id, leaseUntil, reminders, totalCount} with the reminders in
// their value form. A JSON value sorts its keys, so this is the order the page receives; the shell also
// compares two such values to see whether a card changed.
[[nodiscard]] nlohmann::json write_manual_delivery_value(const ManualDelivery& delivery);

// Claims every deliverable reminder at `now` (pending, due at or before `now`, not confirmed at its
// current revision, no live lease) under a new delivery id, also those beyond `limit`, and answers the
// card: `limit` reminders at most (0 counts as 1, above 50 as 50) and the number claimed. Answers none
// when nothing is deliverable (the empty transaction still commits). A pending reminder whose due text
// does not parse fails the whole claim with "提醒日期时间无效，请使用含时区的日期时间。"; storage
// failures give "手动提醒存档暂不可用。" or the listing's text, and nothing is claimed.
[[nodiscard]] Result<std::optional<ManualDelivery>> claim_manual_delivery(
    sql::Connection& connection, Instant now, std::uint32_t limit);

// The card of `delivery_id` as it stands at `now`: its members (confirmed ones counting) with at most 50
// listed, or none when it has no member left. Reads only; fails only with the listing's text.
[[nodiscard]] Result<std::optional<ManualDelivery>> load_manual_delivery(
    sql::Connection& connection, std::string_view delivery_id, Instant now);

// Records that the card of `delivery_id` was shown: the reminders it lists (the first 50 members, as
// `load_manual_delivery` lists them) whose lease is still live get their current revision as displayed
// revision and keep their claim. Members beyond the listed ones never reached the page, so they stay
// deliverable for the next card. Answers whether any reminder was marked; an unknown, released or
// run-out delivery answers false. Storage failures give "手动提醒存档暂不可用。" or the listing's text.
[[nodiscard]] Result<bool> ack_manual_delivery(sql::Connection& connection, std::string_view delivery_id, Instant now);

// Drops the claim of `delivery_id` from every reminder that holds it, whatever its status, due time or
// lease; displayed revisions stay. An unknown id changes nothing and succeeds.
[[nodiscard]] Result<void> release_manual_delivery(sql::Connection& connection, std::string_view delivery_id);

// Every reminder, any status, in listing order: the shell words what became of a card's reminders.
[[nodiscard]] Result<std::vector<ManualReminder>> list_manual_reminders_for_shell(sql::Connection& connection);

// The members of `delivery_id` at `now` among `records`, order kept: pending, due (a due text that does
// not parse is no member), claimed by that id at the current revision, and the lease live, or, when
// confirmed members count, confirmed as shown at the claimed revision. Reads no storage.
[[nodiscard]] std::vector<ManualRecord> filter_delivery_records(
    const std::vector<ManualRecord>& records, Instant now, std::string_view delivery_id, ConfirmedMembers confirmed);

// The card of `delivery_id` made of `records` (all of them members, in listing order): none when there
// are none or the first holds no claim; otherwise `limit` reminders at most (0 counts as 1, above 50 as
// 50), the count of all records, and the first record's claim instants.
[[nodiscard]] std::optional<ManualDelivery> build_manual_delivery(
    std::string_view delivery_id, const std::vector<ManualRecord>& records, std::uint32_t limit);

} // namespace app::manual_reminders
