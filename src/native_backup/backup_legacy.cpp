// Documents of older schema versions. They are assembled as generic JSON values, whose objects keep
// their keys in ascending byte order, and written compactly from there.

#include <array>
#include <string>
#include <string_view>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "native_backup/backup_document.hpp"
#include "task_statistics/statistics_evidence.hpp"

namespace app::native_backup {

namespace {

// The keys schema 6 added, wherever they stand: state keys, keys of a snapshot kept in a request
// result, the fifth equipment slot, the source of an owned item, and the keys of task occurrences and
// of the task views kept in request results.
constexpr std::array<std::string_view, 21> kSchema6Keys { "economyVersion", "workCoinCutoff", "achievementsStartAt",
    "achievementTimezone", "healthDays", "activeCharacterId", "equipmentByCharacter", "collectionGrants",
    "ownedCharacterIds", "achievements", "clothes", "sourceKind", "sourceId", "availableAt", "expiresAt", "snoozeCount",
    "canSnooze", "ruleVersion", "snoozedAt", "migratedAt", "snoozeRequestId" };

void strip_v6_keys_only(nlohmann::json& value);

// A text under a "result" key is a stored reply: when it is JSON it is stripped like the document and
// written back (its keys now sorted); anything else stays as it is.
void strip_result_text(nlohmann::json& member)
{
    Result<nlohmann::json> parsed = json::parse_value(member.get_ref<const std::string&>());
    if (!parsed)
        return;
    strip_v6_keys(*parsed);
    member = json::write_value(*parsed);
}

void strip_v6_keys_only(nlohmann::json& value)
{
    if (value.is_array()) {
        for (nlohmann::json& element : value)
            strip_v6_keys_only(element);
        return;
    }
    if (!value.is_object())
        return;
    for (std::string_view key : kSchema6Keys)
        value.erase(std::string(key));
    for (auto& [key, member] : value.items()) {
        if (key == "result" && member.is_string())
            strip_result_text(member);
        else
            strip_v6_keys_only(member);
    }
}

void erase_from_object(nlohmann::json& object, std::string_view key, std::initializer_list<std::string_view> keys)
{
    auto found = object.find(std::string(key));
    if (found == object.end() || !found->is_object())
        return;
    for (std::string_view k : keys)
        found->erase(std::string(k));
}

} // namespace

void strip_v6_keys(nlohmann::json& value)
{
    // The statistics keys first (they are newer still), then the schema-6 keys.
    task_statistics::strip_statistics_keys(value);
    strip_v6_keys_only(value);
}

Result<std::string> build_legacy_backup(sql::Connection& connection, std::uint32_t version, Instant exported_at)
{
    APP_ASSIGN_OR_RETURN(std::string text, build_backup_document(connection, exported_at));
    APP_ASSIGN_OR_RETURN(nlohmann::json value, json::parse_value(text));
    value["schemaVersion"] = version;
    if (version != 7) {
        task_statistics::strip_statistics_keys(value);
        if (version < 6)
            strip_v6_keys(value);
    }
    return json::write_value(value);
}

Result<void> downgrade_backup_to_v2(nlohmann::json& document)
{
    strip_v6_keys(document);
    if (auto state = document.find("state"); state != document.end() && state->is_object()) {
        erase_from_object(*state, "pending", { "effectiveTimezone" });
        state->erase("taskEarned");
        state->erase("taskGrowth");
    }
    if (document.is_object()) {
        for (const char* key :
            { "manualReminders", "manualRequests", "taskSchedule", "taskOccurrences", "taskDayPlans" })
            document.erase(key);
    }
    auto requests = document.is_object() ? document.find("requests") : document.end();
    if (requests == document.end() || !requests->is_array())
        return {};
    for (nlohmann::json& request : *requests) {
        if (!request.is_object())
            continue;
        auto result = request.find("result");
        if (result == request.end() || !result->is_string())
            continue;
        // A stored result that is not JSON (a failure text, a damaged row) has no task figures to drop;
        // it stays byte for byte, as the schema-5 and schema-6 strippers keep it.
        Result<nlohmann::json> parsed = json::parse_value(result->get_ref<const std::string&>());
        if (!parsed)
            continue;
        if (auto snapshot = parsed->is_object() ? parsed->find("snapshot") : parsed->end();
            snapshot != parsed->end() && snapshot->is_object()) {
            erase_from_object(*snapshot, "wallet", { "taskEarnedMinor" });
            erase_from_object(*snapshot, "growth", { "workTodayPoints", "taskTodayPoints" });
        }
        *result = json::write_value(*parsed);
    }
    return {};
}

} // namespace app::native_backup
