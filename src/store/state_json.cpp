/*
 * Declares, for each state record, which JSON key maps to which member and whether that key is
 * required, optional, defaulted or optional_trailing. Every text, value and reader entry point
 * goes through the generic record machinery in app::json. Each declaration is a function-local
 * static, built once on first use and returned by reference, so the entry points and any
 * containing record share it. State relies on the other declarations for its nested members, and
 * on a private codec for its rules, whose text comes from write_rule_json. The order of keys in
 * each list is the order the text writers emit.
 */
#include "store/state_json.hpp"

#include "base/time/instant_json.hpp"
#include "domain/settings_json.hpp"
#include "domain/wallet_records.hpp"

namespace app::store {

namespace j = app::json;

const j::RecordDecl<HealthDay>& json_record(j::Tag<HealthDay>)
{
    // evidence is required even when empty, so a day without completed occurrences still carries
    // the key. planCreatedAt is a plain optional, so in the array form it must still stand, as
    // null.
    static const j::RecordDecl<HealthDay> decl { "HealthDay",
        {
            j::required("date", &HealthDay::date),
            j::required("timezone", &HealthDay::timezone),
            j::required("ruleId", &HealthDay::rule_id),
            j::required("working", &HealthDay::working),
            j::required("observedAt", &HealthDay::observed_at, InstantCodec {}),
            j::optional("planCreatedAt", &HealthDay::plan_created_at, InstantCodec {}),
            j::required("evidence", &HealthDay::evidence),
        } };
    return decl;
}

const j::RecordDecl<CollectionGrant>& json_record(j::Tag<CollectionGrant>)
{
    // All seven keys are required, so an object must carry every key and an array must hold
    // exactly seven values.
    static const j::RecordDecl<CollectionGrant> decl { "CollectionGrant",
        {
            j::required("itemId", &CollectionGrant::item_id),
            j::required("componentIds", &CollectionGrant::component_ids),
            j::required("priceMinor", &CollectionGrant::price_minor),
            j::required("acquiredAt", &CollectionGrant::acquired_at, InstantCodec {}),
            j::required("requestId", &CollectionGrant::request_id),
            j::required("source", &CollectionGrant::source),
            j::required("catalogVersion", &CollectionGrant::catalog_version),
        } };
    return decl;
}

const j::RecordDecl<Owned>& json_record(j::Tag<Owned>)
{
    // requestId is a plain optional and sourceId a trailing one, so the array form counts price,
    // acquiredAt and requestId as its minimum of 3. The defaulted sourceKind makes 4, and sourceId
    // makes 5.
    static const j::RecordDecl<Owned> decl { "Owned",
        {
            j::required("price", &Owned::price),
            j::required("acquiredAt", &Owned::acquired_at, InstantCodec {}),
            j::optional("requestId", &Owned::request_id),
            j::defaulted("sourceKind", &Owned::source_kind, std::string()),
            j::optional_trailing("sourceId", &Owned::source_id),
        } };
    return decl;
}

const j::RecordDecl<Pending>& json_record(j::Tag<Pending>)
{
    // Only effectiveTimezone may be left off the end. An array written before the zone was kept
    // holds 2 values; a newer one holds 3.
    static const j::RecordDecl<Pending> decl { "Pending",
        {
            j::required("settings", &Pending::settings),
            j::required("effectiveAt", &Pending::effective_at, InstantCodec {}),
            j::optional_trailing("effectiveTimezone", &Pending::effective_timezone),
        } };
    return decl;
}

const j::RecordDecl<Rule>& json_record(j::Tag<Rule>)
{
    // The two defaulted keys stand last, which lets the array form stop after the four required
    // values and still read the legacy policy and an empty snapshot.
    static const j::RecordDecl<Rule> decl { "Rule",
        {
            j::required("id", &Rule::id),
            j::required("startsAt", &Rule::starts_at, InstantCodec {}),
            j::required("settings", &Rule::settings),
            j::required("calendarPatches", &Rule::calendar_patches),
            j::defaulted("calendarPolicy", &Rule::calendar_policy, std::string(kLegacyCalendarPolicy)),
            j::defaulted("calendarSnapshot", &Rule::calendar_snapshot, std::vector<domain::DayOverride>()),
        } };
    return decl;
}

namespace {

// The rules of a state are written from the text each rule keeps (see RuleList), and read like any
// list of records.
struct RuleListCodec {
    using Rules = std::vector<Rule>;

    // Reads a plain list of rule records with the ordinary list codec, then builds the RuleList
    // from those records.
    [[nodiscard]] static Result<RuleList> read(j::Reader& reader)
    {
        APP_ASSIGN_OR_RETURN(Rules rules, j::FieldCodec<Rules>::read(reader));
        return RuleList(std::move(rules));
    }
    static void write(j::JsonWriter& writer, const RuleList& rules)
    {
        writer.begin_array();
        // Each element is the raw text the list returns from written_text, which receives
        // write_rule_json to produce a rule's text. The rule is not written afresh through the
        // writer.
        for (std::size_t i = 0; i < rules.size(); ++i)
            writer.raw_value(rules.written_text(i, &write_rule_json));
        writer.end_array();
    }
    [[nodiscard]] static nlohmann::json to_value(const RuleList& rules)
    {
        // The value form ignores the kept text and converts each rule through rule_to_json_value,
        // so its keys follow the value writer's byte order.
        nlohmann::json out = nlohmann::json::array();
        for (const Rule& rule : rules)
            out.push_back(rule_to_json_value(rule));
        return out;
    }
    // Reports the shape of a plain list of rules, which is what read accepts and write produces.
    [[nodiscard]] static j::ValueShape shape() { return j::FieldCodec<Rules>::shape(); }
};

} // namespace

const j::RecordDecl<State>& json_record(j::Tag<State>)
{
    using Growth = std::map<std::string, std::uint64_t>;
    // taskEarned and taskGrowth are defaulted but stand before the required equipment and owned,
    // so an array must hold the first 16 values, with those two included. The nine keys after
    // owned are defaulted or trailing, so an array may stop anywhere from 16 up to 25 values.
    static const j::RecordDecl<State> decl { "State",
        {
            j::required("deviceId", &State::device_id),
            j::required("settings", &State::settings),
            j::optional("pending", &State::pending),
            j::required("revision", &State::revision),
            j::optional("adoptedAt", &State::adopted_at, InstantCodec {}),
            j::optional("settledThrough", &State::settled_through, InstantCodec {}),
            j::optional("lastClock", &State::last_clock, InstantCodec {}),
            j::required("rules", &State::rules, RuleListCodec {}),
            j::required("balance", &State::balance),
            j::required("earned", &State::earned),
            j::required("spent", &State::spent),
            j::required("growthSeconds", &State::growth_seconds),
            j::defaulted("taskEarned", &State::task_earned, std::int64_t { 0 }),
            j::defaulted("taskGrowth", &State::task_growth, Growth()),
            j::required("equipment", &State::equipment),
            j::required("owned", &State::owned),
            j::defaulted("economyVersion", &State::economy_version, std::uint32_t { 0 }),
            j::optional_trailing("workCoinCutoff", &State::work_coin_cutoff, InstantCodec {}),
            j::optional_trailing("achievementsStartAt", &State::achievements_start_at, InstantCodec {}),
            j::optional_trailing("achievementTimezone", &State::achievement_timezone),
            j::defaulted("healthDays", &State::health_days, std::map<std::string, HealthDay>()),
            j::defaulted("activeCharacterId", &State::active_character_id, std::string(kDefaultCharacterId)),
            j::defaulted(
                "equipmentByCharacter", &State::equipment_by_character, std::map<std::string, domain::Equipment>()),
            j::defaulted("collectionGrants", &State::collection_grants, std::map<std::string, CollectionGrant>()),
            j::optional_trailing("statisticsStartedAt", &State::statistics_started_at, InstantCodec {}),
        } };
    return decl;
}

std::string write_state_json(const State& state)
{
    return j::write_record(state);
}
// Writes into a writer that is already in use, so the state can be written as a member of a larger
// document.
void write_state_json(const State& state, j::JsonWriter& writer)
{
    j::write_record(writer, state);
}
nlohmann::json state_to_json_value(const State& state)
{
    return j::record_to_value(state);
}
// Reads the record at the reader's current position; the text overload below also requires that
// only white space follows.
Result<State> read_state(j::Reader& reader)
{
    return j::read_record<State>(reader);
}
Result<State> read_state(std::string_view text)
{
    return j::read_from_text<State>(text);
}

std::string write_rule_json(const Rule& rule)
{
    // This is the same text that RuleListCodec hands to written_text for each rule of a state.
    return j::write_record(rule);
}
nlohmann::json rule_to_json_value(const Rule& rule)
{
    return j::record_to_value(rule);
}
Result<Rule> read_rule(j::Reader& reader)
{
    return j::read_record<Rule>(reader);
}
Result<Rule> read_rule(std::string_view text)
{
    return j::read_from_text<Rule>(text);
}

std::string write_pending_json(const Pending& pending)
{
    return j::write_record(pending);
}
nlohmann::json pending_to_json_value(const Pending& pending)
{
    return j::record_to_value(pending);
}
Result<Pending> read_pending(j::Reader& reader)
{
    return j::read_record<Pending>(reader);
}
Result<Pending> read_pending(std::string_view text)
{
    return j::read_from_text<Pending>(text);
}

std::string write_owned_json(const Owned& owned)
{
    return j::write_record(owned);
}
nlohmann::json owned_to_json_value(const Owned& owned)
{
    return j::record_to_value(owned);
}
Result<Owned> read_owned(j::Reader& reader)
{
    return j::read_record<Owned>(reader);
}
Result<Owned> read_owned(std::string_view text)
{
    return j::read_from_text<Owned>(text);
}

std::string write_health_day_json(const HealthDay& day)
{
    return j::write_record(day);
}
nlohmann::json health_day_to_json_value(const HealthDay& day)
{
    return j::record_to_value(day);
}
// Health days and collection grants are read only through a reader already positioned at the
// record.
Result<HealthDay> read_health_day(j::Reader& reader)
{
    return j::read_record<HealthDay>(reader);
}

std::string write_collection_grant_json(const CollectionGrant& grant)
{
    return j::write_record(grant);
}
nlohmann::json collection_grant_to_json_value(const CollectionGrant& grant)
{
    return j::record_to_value(grant);
}
Result<CollectionGrant> read_collection_grant(j::Reader& reader)
{
    return j::read_record<CollectionGrant>(reader);
}

} // namespace app::store
