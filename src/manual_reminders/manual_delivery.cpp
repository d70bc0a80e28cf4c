#include "manual_reminders/manual_delivery.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/uuid.hpp"
#include "manual_reminders/manual_delivery_json.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "manual_reminders/manual_time.hpp"

namespace app::manual_reminders {

namespace {

std::uint32_t clamp_limit(std::uint32_t limit)
{
    return std::clamp<std::uint32_t>(limit, 1, kListedDeliveryLimit);
}

bool lease_live(const DeliveryClaim& claim, Instant now)
{
    return now < claim.lease_until;
}

// Whether a claim at `now` may take `record`. Only a pending record's due text is parsed, and one that
// does not parse is a failure: the claim cannot tell whether it is due, and taking or skipping it
// silently would both break the promise that a due reminder reaches the window.
Result<bool> deliverable(const ManualRecord& record, Instant now)
{
    const ManualReminder& reminder = record.reminder;
    if (reminder.status != kStatusPending)
        return false;
    APP_ASSIGN_OR_RETURN(Instant due, parse_manual_time(reminder.due_at));
    if (due > now)
        return false;
    if (record.displayed_revision && *record.displayed_revision == reminder.revision)
        return false;
    return !record.claim || !lease_live(*record.claim, now);
}

bool member_of(const ManualRecord& record, Instant now, std::string_view delivery_id, ConfirmedMembers confirmed)
{
    const ManualReminder& reminder = record.reminder;
    if (reminder.status != kStatusPending)
        return false;
    auto due = parse_manual_time(reminder.due_at);
    if (!due || *due > now)
        return false;
    if (!record.claim || record.claim->id != delivery_id || record.claim->revision != reminder.revision)
        return false;
    if (lease_live(*record.claim, now))
        return true;
    return confirmed == ConfirmedMembers::Count && record.displayed_revision
        && *record.displayed_revision == record.claim->revision;
}

Result<sql::Transaction> begin(sql::Connection& connection)
{
    auto transaction = sql::Transaction::begin_immediate(connection);
    if (!transaction)
        return fail(manual_store_sql_error(transaction.error()));
    return std::move(*transaction);
}

Result<void> commit(sql::Transaction& transaction)
{
    if (auto committed = transaction.commit(); !committed)
        return fail(manual_store_sql_error(committed.error()));
    return {};
}

} // namespace

const json::RecordDecl<ManualDelivery>& json_record(json::Tag<ManualDelivery>)
{
    namespace j = app::json;
    static const j::RecordDecl<ManualDelivery> decl { "ManualDelivery",
        {
            j::required("claimedAt", &ManualDelivery::claimed_at),
            j::required("id", &ManualDelivery::id),
            j::required("leaseUntil", &ManualDelivery::lease_until),
            j::required("reminders", &ManualDelivery::reminders),
            j::required("totalCount", &ManualDelivery::total_count),
        } };
    return decl;
}

nlohmann::json write_manual_delivery_value(const ManualDelivery& delivery)
{
    return json::record_to_value(delivery);
}

Result<std::optional<ManualDelivery>> claim_manual_delivery(
    sql::Connection& connection, Instant now, std::uint32_t limit)
{
    // Every return before the commit leaves through the transaction's destructor, which rolls back, so
    // no claim of a failed call survives.
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, begin(connection));
    APP_ASSIGN_OR_RETURN(std::vector<ManualRecord> records, list_manual_records(connection));

    std::vector<ManualRecord> kept;
    for (ManualRecord& record : records) {
        APP_ASSIGN_OR_RETURN(bool take, deliverable(record, now));
        if (take)
            kept.push_back(std::move(record));
    }

    const std::string delivery_id = new_uuid_v4();
    // Everything deliverable is claimed, not only what the card lists: the card counts them all, and
    // its page lists up to 50 of them.
    for (ManualRecord& record : kept) {
        record.claim = DeliveryClaim {
            delivery_id,
            record.reminder.revision,
            now,
            now.plus_seconds(kDeliveryLeaseSeconds),
        };
        APP_TRY(upsert_manual_record(transaction, record));
    }
    std::optional<ManualDelivery> delivery = build_manual_delivery(delivery_id, kept, limit);
    APP_TRY(commit(transaction));
    return delivery;
}

Result<std::optional<ManualDelivery>> load_manual_delivery(
    sql::Connection& connection, std::string_view delivery_id, Instant now)
{
    APP_ASSIGN_OR_RETURN(std::vector<ManualRecord> records, list_manual_records(connection));
    const std::vector<ManualRecord> members
        = filter_delivery_records(records, now, delivery_id, ConfirmedMembers::Count);
    return build_manual_delivery(delivery_id, members, kListedDeliveryLimit);
}

Result<bool> ack_manual_delivery(sql::Connection& connection, std::string_view delivery_id, Instant now)
{
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, begin(connection));
    APP_ASSIGN_OR_RETURN(std::vector<ManualRecord> records, list_manual_records(connection));

    // Only what the page was given counts as shown: the members as a load lists them, cut to the first
    // 50. Marking the members beyond them would hide reminders the user never saw; left unmarked, they
    // are offered again on the next card once this card's lease runs out or it is released.
    std::vector<ManualRecord> listed = filter_delivery_records(records, now, delivery_id, ConfirmedMembers::Count);
    if (listed.size() > kListedDeliveryLimit)
        listed.resize(kListedDeliveryLimit);
    std::vector<ManualRecord> marked = filter_delivery_records(listed, now, delivery_id, ConfirmedMembers::Skip);

    for (ManualRecord& record : marked) {
        record.displayed_revision = record.reminder.revision;
        APP_TRY(upsert_manual_record(transaction, record));
    }
    APP_TRY(commit(transaction));
    return !marked.empty();
}

Result<void> release_manual_delivery(sql::Connection& connection, std::string_view delivery_id)
{
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, begin(connection));
    APP_ASSIGN_OR_RETURN(std::vector<ManualRecord> records, list_manual_records(connection));
    for (ManualRecord& record : records) {
        if (!record.claim || record.claim->id != delivery_id)
            continue;
        record.claim.reset();
        APP_TRY(upsert_manual_record(transaction, record));
    }
    return commit(transaction);
}

Result<std::vector<ManualReminder>> list_manual_reminders_for_shell(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(std::vector<ManualRecord> records, list_manual_records(connection));
    std::vector<ManualReminder> reminders;
    reminders.reserve(records.size());
    for (ManualRecord& record : records)
        reminders.push_back(std::move(record.reminder));
    return reminders;
}

std::vector<ManualRecord> filter_delivery_records(
    const std::vector<ManualRecord>& records, Instant now, std::string_view delivery_id, ConfirmedMembers confirmed)
{
    std::vector<ManualRecord> members;
    for (const ManualRecord& record : records) {
        if (member_of(record, now, delivery_id, confirmed))
            members.push_back(record);
    }
    return members;
}

std::optional<ManualDelivery> build_manual_delivery(
    std::string_view delivery_id, const std::vector<ManualRecord>& records, std::uint32_t limit)
{
    if (records.empty() || !records.front().claim)
        return std::nullopt;
    const DeliveryClaim& claim = *records.front().claim;
    const std::size_t listed = std::min<std::size_t>(records.size(), clamp_limit(limit));

    ManualDelivery delivery;
    delivery.id = std::string(delivery_id);
    delivery.total_count = static_cast<std::uint32_t>(records.size());
    delivery.reminders.reserve(listed);
    for (std::size_t index = 0; index < listed; ++index)
        delivery.reminders.push_back(records[index].reminder);
    delivery.claimed_at = manual_time_text(claim.claimed_at);
    delivery.lease_until = manual_time_text(claim.lease_until);
    return delivery;
}

} // namespace app::manual_reminders
