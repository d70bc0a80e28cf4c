/*
 * Declares once which JSON key binds to which Snapshot member, and routes every snapshot reader
 * and writer through the generic record helpers with that one declaration. The order of the
 * entries fixes the order of keys in the written text and the position of each value in the array
 * form. Nested records such as settings, wallet, growth, equipment and achievements are read and
 * written through their own json_record overloads, which these entries reach by member type.
 */
#include "domain/snapshot_json.hpp"

#include "domain/settings_json.hpp"

namespace app::domain {

const json::RecordDecl<Snapshot>& json_record(json::Tag<Snapshot>)
{
    namespace j = json;
    using Outfits = std::map<std::string, Equipment>;
    // A function-local static, built on first call and then shared, so the returned reference
    // stays valid for the whole run; moving an entry moves its slot in the array form, and arrays
    // already stored would then read into the wrong members.
    static const j::RecordDecl<Snapshot> decl {
        "Snapshot",
        {
            j::required("settings", &Snapshot::settings),
            j::optional("pendingSettings", &Snapshot::pending_settings),
            j::required("adopted", &Snapshot::adopted),
            j::required("revision", &Snapshot::revision),
            j::required("now", &Snapshot::now),
            j::required("clock", &Snapshot::clock),
            j::required("date", &Snapshot::date),
            j::required("state", &Snapshot::state),
            j::required("statusText", &Snapshot::status_text),
            j::optional("countdownSeconds", &Snapshot::countdown_seconds),
            j::required("dayWorkSeconds", &Snapshot::day_work_seconds),
            j::required("dayElapsedSeconds", &Snapshot::day_elapsed_seconds),
            j::required("monthWorkSeconds", &Snapshot::month_work_seconds),
            j::required("monthElapsedSeconds", &Snapshot::month_elapsed_seconds),
            j::required("progress", &Snapshot::progress),
            j::required("earnedTodayMinor", &Snapshot::earned_today_minor),
            j::required("earnedMonthMinor", &Snapshot::earned_month_minor),
            j::required("perMinuteMinor", &Snapshot::per_minute_minor),
            j::required("hourlyMinor", &Snapshot::hourly_minor),
            j::required("dailyTargetMinor", &Snapshot::daily_target_minor),
            j::required("wallet", &Snapshot::wallet),
            j::required("growth", &Snapshot::growth),
            j::required("equipment", &Snapshot::equipment),
            j::required("ownedItemIds", &Snapshot::owned_item_ids),
            // Snapshots stored before characters and achievements existed lack these four keys.
            j::defaulted("activeCharacterId", &Snapshot::active_character_id, std::string("tolv")),
            j::defaulted("ownedCharacterIds", &Snapshot::owned_character_ids, std::vector<std::string> {}),
            j::defaulted("equipmentByCharacter", &Snapshot::equipment_by_character, Outfits {}),
            j::defaulted("achievements", &Snapshot::achievements, AchievementProgress {}),
            j::optional("calendarWarning", &Snapshot::calendar_warning),
            j::optional("clockWarning", &Snapshot::clock_warning),
        },
    };
    return decl;
}

// Appends into a writer the caller already holds, so a containing record can nest the snapshot
// inside its own object.
void write_snapshot_json(const Snapshot& snapshot, json::JsonWriter& writer)
{
    json::write_record(writer, snapshot);
}

// Same declaration and key order as the appending form, returned as a fresh string.
std::string write_snapshot_json(const Snapshot& snapshot)
{
    return json::write_record(snapshot);
}

nlohmann::json snapshot_to_json_value(const Snapshot& snapshot)
{
    return json::record_to_value(snapshot);
}

Result<Snapshot> read_snapshot(json::Reader& reader)
{
    return json::read_record<Snapshot>(reader);
}

// Unlike the reader overload, this one takes the whole text, so anything after the snapshot makes
// the read fail.
Result<Snapshot> read_snapshot(std::string_view text)
{
    return json::read_record<Snapshot>(text);
}

} // namespace app::domain
