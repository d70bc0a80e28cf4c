/*
 * Checks the reminders and journal entries of an imported backup before they are accepted. Size
 * and schema limits come first. Each record is then indexed by id, and each request is checked and
 * filed under the id of its result. Each record's entries are replayed in revision order through
 * apply_manual_command, starting from no reminder, and every step and the final state must match
 * what the backup stores.
 */
#include "manual_reminders/manual_backup_checks.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/time/rfc3339.hpp"
#include "manual_reminders/manual_input.hpp"
#include "manual_reminders/manual_time.hpp"
#include "manual_reminders/manual_transition.hpp"
#include "store/request_id.hpp"

namespace app::manual_reminders {

namespace {

// Backups with more records or requests than these limits are refused before anything is indexed.
constexpr std::size_t kMaxRecords = 20000;
constexpr std::size_t kMaxRequests = 150000;
// Failure text for a journal entry whose updated_at does not parse, distinct from the general
// backup failure.
constexpr const auto& kEntryTimeInvalid = kInvalidManualTime;

tl::unexpected<std::string> invalid()
{
    return fail(std::string(kManualBackupInvalid));
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Accepts only the 8-4-4-4-12 layout: 36 characters, with '-' at offsets 8, 13, 18 and 23 and hex
// digits of either case everywhere else.
bool is_hyphenated(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !is_hex(text[i]))
            return false;
    }
    return true;
}

} // namespace

bool is_reminder_uuid(std::string_view text)
{
    if (text.size() == 32)
        return std::all_of(text.begin(), text.end(), is_hex);
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        return is_hyphenated(text.substr(1, 36));
    if (text.starts_with("urn:uuid:"))
        return is_hyphenated(text.substr(9));
    return is_hyphenated(text);
}

Result<void> validate_backup_manual_reminders(const std::vector<ManualRecord>& records,
    const std::vector<ManualRequest>& requests, std::uint32_t schema_version, Instant now)
{
    // Before schema 5 any record or request fails, while empty lists pass at every version.
    if (records.size() > kMaxRecords || requests.size() > kMaxRequests
        || (schema_version < 5 && (!records.empty() || !requests.empty())))
        return invalid();

    std::map<std::string, const ManualRecord*> by_id;
    for (const ManualRecord& record : records) {
        const ManualReminder& reminder = record.reminder;
        // A record fails on a malformed or duplicate id, on carrying a claim, or on a displayed
        // revision outside 1 to its own revision.
        if (!is_reminder_uuid(reminder.id) || by_id.contains(reminder.id) || record.claim
            || (record.displayed_revision
                && (*record.displayed_revision < 1 || *record.displayed_revision > reminder.revision)))
            return invalid();
        by_id.emplace(reminder.id, &record);
    }

    std::set<std::string> request_ids;
    std::map<std::string, std::vector<const ManualRequest*>> journal;
    for (const ManualRequest& request : requests) {
        APP_TRY(store::validate_request_id(request.id));
        // Request ids must be unique and each result must name a stored record, so every journal
        // key below belongs to some record.
        if (!request_ids.insert(request.id).second || !by_id.contains(request.result.id))
            return invalid();
        if (request.command.input) {
            APP_ASSIGN_OR_RETURN(ManualReminderInput normalised, normalize_manual_input(*request.command.input));
            // A stored input must already be normalised: normalising it again has to give an equal
            // value.
            if (!(normalised == *request.command.input))
                return invalid();
        }
        journal[request.result.id].push_back(&request);
    }

    // Entry times up to 300 seconds after now are tolerated, and anything later fails.
    const Instant limit = now.plus_seconds(300);
    for (const auto& [id, record] : by_id) {
        auto filed = journal.find(id);
        // A record with no journal entry cannot be proven, so it fails.
        if (filed == journal.end())
            return invalid();
        std::vector<const ManualRequest*>& entries = filed->second;
        // The stable sort keeps backup order among entries of equal revision.
        std::stable_sort(entries.begin(), entries.end(),
            [](const ManualRequest* a, const ManualRequest* b) { return a->result.revision < b->result.revision; });
        std::optional<ManualReminder> current;
        for (const ManualRequest* entry : entries) {
            Result<Instant> at = parse_rfc3339(entry->result.updated_at);
            if (!at)
                return fail(std::string(kEntryTimeInvalid));
            if (*at > limit)
                return invalid();
            // Each step replays with the entry's own time and the record's id in place of a fresh
            // UUID, so a create can reproduce the journalled id.
            Result<ManualReminder> produced = apply_manual_command(entry->command, current, *at, id);
            if (!produced || !(*produced == entry->result))
                return invalid();
            current = std::move(*produced);
        }
        if (!current || !(*current == record->reminder))
            return invalid();
    }
    return {};
}

} // namespace app::manual_reminders
