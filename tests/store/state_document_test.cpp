/*
 * Tests how the State document is saved to and loaded from the app_state table, and how the JSON
 * readers for State and its nested records accept or refuse text. Helper functions build documents
 * as strings: minimal_state has only the required keys, wallet_state sets chosen totals and a pet
 * name, and populated_state fills every optional member. The fixture can overwrite the stored text
 * directly, so load_state sees documents that save_state would never write. The checks cover the
 * order of errors, defaults for absent members, array and object forms, instant formatting and key
 * order.
 */
#include <gtest/gtest.h>

#include "store/open_store.hpp"
#include "store/state_json.hpp"
#include "store/state_store.hpp"
#include "store_test_steps.hpp"
#include "store_test_support.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using testing::query_text;

// wallet_state swaps the pet name in by searching this text, so that name must appear in it only
// once.
constexpr char kSettings[] = R"({"petName":"棉棉","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
                             R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
                             R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
                             R"("alwaysOnTop":true,"reduceMotion":false})";
constexpr char kEquipment[] = R"({"skin":"skin.lilac","head":null,"neck":null,"face":null,"clothes":null})";

// The ten keys a stored state may not leave out, with `extra` spliced in before the closing brace.
std::string minimal_state(const std::string& extra = "", const std::string& balance = "0")
{
    return std::string(R"({"deviceId":"d","settings":)") + kSettings + R"(,"revision":0,"rules":[],"balance":)"
        + balance + R"(,"earned":0,"spent":0,"growthSeconds":{},"equipment":)" + kEquipment + R"(,"owned":{})" + extra
        + "}";
}

// 1'772'409'600 seconds is 2026-03-02T00:00:00Z, as the expected text of the round-trip test
// shows.
Instant at(std::int64_t seconds, std::int64_t nanos = 0)
{
    return Instant::from_unix(seconds, nanos);
}

// Every optional member gets a non-default value, including sub-second instants and the largest
// uint64 in task_growth. A round trip that dropped or rounded anything then shows up as
// inequality.
State populated_state()
{
    State state = default_state();
    state.settings.overrides.push_back(
        domain::DayOverride { "2026-03-03", true, "10:00", std::nullopt, "13:00", "19:00" });
    Pending pending { state.settings, at(1'775'059'200), "Asia/Shanghai" };
    pending.settings.pet_name = "团子";
    state.pending = pending;
    state.revision = 3;
    state.adopted_at = at(1'772'409'600);
    state.settled_through = at(1'772'413'200, 500'000'000);
    state.last_clock = at(1'772'413'200, 1'000);
    // One rule uses the national policy with a snapshot day and a March patch, and the other uses
    // the legacy policy with neither, so both shapes get written.
    Rule rule { "6f1c2a3b-0000-4000-8000-000000000001", at(1'772'409'600, 123'456'789), state.settings, {},
        kNationalCalendarPolicy, { domain::DayOverride { "2026-04-05", false, {}, {}, {}, {} } } };
    rule.calendar_patches.emplace("2026-03", state.settings);
    state.rules = { rule, Rule { "legacy-rule", at(1'772'500'000), state.settings, {}, kLegacyCalendarPolicy, {} } };
    state.balance = 700;
    state.earned = 1000;
    state.spent = 300;
    state.growth_seconds = { { "2026-03-02", 28'800 }, { "2026-03-03", 60 } };
    state.task_earned = 200;
    state.task_growth = { { "2026-03-02", 18'446'744'073'709'551'615ULL } };
    state.equipment.head = "head.bow";
    state.owned.emplace("skin.lilac", Owned { 0, at(1'772'409'600), std::nullopt, "initial", std::nullopt });
    state.owned.emplace("head.bow", Owned { 300, at(1'772'413'000), "r-1", "collection", "r-1" });
    state.work_coin_cutoff = at(1'772'409'600);
    state.achievements_start_at = at(1'772'409'600);
    state.achievement_timezone = "Asia/Shanghai";
    state.health_days.emplace("2026-03-02",
        HealthDay { "2026-03-02", "Asia/Shanghai", rule.id, true, at(1'772'413'200, 900'000'000), std::nullopt,
            { { "water", "occ-1" } } });
    state.active_character_id = "cat";
    state.equipment_by_character.emplace("tolv", state.equipment);
    state.collection_grants.emplace(
        "r-1", CollectionGrant { "head.bow", { "head.bow" }, 300, at(1'772'413'000), "r-1", "purchase", 1 });
    state.statistics_started_at = at(1'772'409'600);
    return state;
}

class StateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = testing::open_test_store(m_dir.file("tolv-assistant.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_db.emplace(std::move(*opened));
    }

    // Overwrites row 1 with raw text and bypasses save_state.
    void store_text(const std::string& text)
    {
        auto statement = m_db->prepare("UPDATE app_state SET json=?1 WHERE id=1");
        ASSERT_TRUE(statement);
        ASSERT_TRUE(statement->bind(1, std::string_view(text)).run());
    }

    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_db;
};

TEST_F(StateStoreTest, SaveThenLoadRoundTripsAFullyPopulatedState)
{
    State state = populated_state();
    // Saving twice must still leave one row, so a save replaces row 1 rather than adding a row.
    ASSERT_TRUE(save_state(*m_db, state));
    ASSERT_TRUE(save_state(*m_db, state));
    EXPECT_EQ(query_text(*m_db, "SELECT COUNT(*) FROM app_state"), "1");
    auto loaded = load_state(*m_db);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, state);
    std::string text = query_text(*m_db, "SELECT json FROM app_state");
    // Fractions are written in groups of three digits: 500'000'000 ns becomes .500, 1'000 ns
    // becomes .000001, and 123'456'789 ns needs all nine.
    EXPECT_NE(text.find(R"("settledThrough":"2026-03-02T01:00:00.500Z","lastClock":"2026-03-02T01:00:00.000001Z")"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("startsAt":"2026-03-02T00:00:00.123456789Z")"), std::string::npos);
}

// A stored document with the given totals (taskEarned left out when empty) and pet name.
std::string wallet_state(const std::string& balance, const std::string& earned, const std::string& spent,
    const std::string& task_earned = "", const std::string& pet_name = "棉棉")
{
    std::string settings = kSettings;
    // Only the first occurrence is replaced, the one inside settings.
    settings.replace(settings.find("棉棉"), std::string("棉棉").size(), pet_name);
    return std::string(R"({"deviceId":"d","settings":)") + settings + R"(,"revision":0,"rules":[],"balance":)" + balance
        + R"(,"earned":)" + earned + R"(,"spent":)" + spent + R"(,"growthSeconds":{},"equipment":)" + kEquipment
        + R"(,"owned":{})" + (task_earned.empty() ? "" : R"(,"taskEarned":)" + task_earned) + "}";
}

TEST_F(StateStoreTest, LoadChecksReadingThenSettingsThenWallet)
{
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // Columns count from 1 and point at the last character read. The closing quote of "5" sits at
    // its 0-based start plus 3.
    const std::string quoted = wallet_state("\"5\"", "5", "0");
    // The unknown key is named along with every accepted key in declared order. The column is the
    // closing quote of "extra", at its start plus 7.
    const std::string extra = minimal_state(R"(,"extra":1)");
    // Each wallet case breaks one rule: a total above 9'000'000'000'000'000, a negative balance
    // although 0 - 1 adds up, balance 1 against 0 - 0, and task earnings of 1 above earnings of 0.
    const std::string wallet_text = "本地钱包汇总不一致，请恢复有效备份。";
    // The settings case has both a balance of -1 and an empty pet name. The settings message wins,
    // so settings are checked before the wallet.
    const Case cases[] = {
        { "quoted money", quoted,
            "本地存档损坏：invalid type: string \"5\", expected i64 at line 1 column "
                + std::to_string(quoted.find("\"5\"") + 3) },
        { "extra key", extra,
            "本地存档损坏：unknown field `extra`, expected one of `deviceId`, `settings`, `pending`, `revision`, "
            "`adoptedAt`, `settledThrough`, `lastClock`, `rules`, `balance`, `earned`, `spent`, `growthSeconds`, "
            "`taskEarned`, `taskGrowth`, `equipment`, `owned`, `economyVersion`, `workCoinCutoff`, "
            "`achievementsStartAt`, `achievementTimezone`, `healthDays`, `activeCharacterId`, "
            "`equipmentByCharacter`, `collectionGrants`, `statisticsStartedAt` at line 1 column "
                + std::to_string(extra.find("\"extra\"") + 7) },
        { "settings before wallet", wallet_state("-1", "0", "0", "5", ""), "宠物名字需为 1 至 24 个可见字符。" },
        { "total above the cap", wallet_state("9000000000000001", "9000000000000001", "0"), wallet_text },
        { "negative balance", wallet_state("-1", "0", "1"), wallet_text },
        { "sum differs", wallet_state("1", "0", "0"), wallet_text },
        { "task earnings above earnings", wallet_state("0", "0", "0", "1"), wallet_text },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_text(c.text);
        auto loaded = load_state(*m_db);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), c.error);
    }

    // The cap itself is accepted, even with task earnings equal to all earnings.
    store_text(wallet_state("9000000000000000", "9000000000000000", "0", "9000000000000000"));
    auto at_cap = load_state(*m_db);
    EXPECT_TRUE(at_cap) << at_cap.error();

    // Every row one by one: SQLite does not report rows a DELETE without a condition clears at once.
    ASSERT_TRUE(m_db->execute_batch("DELETE FROM app_state WHERE id=1"));
    // With the row gone, loading fails with the database's no-row text instead of returning a
    // default state.
    auto missing = load_state(*m_db);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "query returned no rows");
}

TEST(StateReader, OptionalMembersTakeTheirDefaults)
{
    // With only the required keys present, every optional instant and pending stay unset, numbers
    // are zero and activeCharacterId is tolv.
    auto state = read_state(minimal_state());
    ASSERT_TRUE(state) << state.error();
    EXPECT_FALSE(state->pending || state->adopted_at || state->settled_through || state->last_clock
        || state->work_coin_cutoff || state->achievements_start_at || state->achievement_timezone
        || state->statistics_started_at);
    EXPECT_EQ(state->task_earned, 0);
    EXPECT_EQ(state->economy_version, 0u);
    EXPECT_EQ(state->active_character_id, "tolv");
    EXPECT_TRUE(state->task_growth.empty() && state->health_days.empty() && state->equipment_by_character.empty()
        && state->collection_grants.empty());

    // null is accepted for an optional member such as workCoinCutoff. Members with plain defaults
    // refuse it, although they may be left out. The 29 characters compared cover the message up to
    // the expected type.
    EXPECT_TRUE(read_state(minimal_state(R"(,"workCoinCutoff":null)")));
    for (const char* key : { "taskEarned", "activeCharacterId" }) {
        auto refused = read_state(minimal_state(std::string(",\"") + key + "\":null"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().substr(0, 29), "invalid type: null, expected ");
    }
}

TEST(StateReader, ReportsTheFirstMissingRequiredKeyInDeclaredOrder)
{
    std::string text = minimal_state();
    std::string without_revision_and_rules = text;
    // Removes the 24 characters of revision and rules together. Only revision, the earlier key, is
    // named, at the last column, which is the closing brace.
    without_revision_and_rules.erase(without_revision_and_rules.find(R"("revision":0,"rules":[],)"), 24);
    auto refused = read_state(without_revision_and_rules);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
        "missing field `revision` at line 1 column " + std::to_string(without_revision_and_rules.size()));

    std::string without_owned = text;
    // Removes the 11 characters of ,"owned":{}; the error again points at the final brace.
    without_owned.erase(without_owned.find(R"(,"owned":{})"), 11);
    refused = read_state(without_owned);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "missing field `owned` at line 1 column " + std::to_string(without_owned.size()));
}

TEST(StateReader, ArrayFormNeedsTheFirstSixteenValues)
{
    // The first sixteen members in declared order, deviceId through owned, given as nulls, zeros
    // and empties. economyVersion and every later member take their defaults.
    std::vector<std::string> values = { R"("d")", kSettings, "null", "0", "null", "null", "null", "[]", "0", "0", "0",
        "{}", "0", "{}", kEquipment, "{}" };
    auto array_of = [&](std::size_t count) {
        std::string text = "[";
        for (std::size_t i = 0; i < count; ++i)
            text += (i ? "," : "") + values[i];
        return text + "]";
    };
    auto sixteen = read_state(array_of(16));
    ASSERT_TRUE(sixteen) << sixteen.error();
    EXPECT_EQ(sixteen->economy_version, 0u);
    EXPECT_EQ(sixteen->active_character_id, "tolv");

    struct Case {
        std::size_t count;
        std::size_t reported;
    };
    // Fifteen values report length 15, but twelve report 14, so the length named is not always the
    // count given. The column is always the closing bracket.
    for (Case c : { Case { 15, 15 }, Case { 12, 14 } }) {
        std::string text = array_of(c.count);
        auto refused = read_state(text);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(),
            "invalid length " + std::to_string(c.reported)
                + ", expected struct State with 25 elements at line 1 column " + std::to_string(text.size()));
    }
}

TEST(StateReader, NestedRecordsReadTheirDefaultsAndRefusals)
{
    // A four-value rule array is enough: calendarPolicy becomes legacy and calendarSnapshot stays
    // empty.
    std::string rule_array = std::string(R"(["r","2026-03-02T00:00:00Z",)") + kSettings + ",{}]";
    auto rule = read_rule(rule_array);
    ASSERT_TRUE(rule) << rule.error();
    EXPECT_EQ(rule->calendar_policy, "legacy");
    EXPECT_TRUE(rule->calendar_snapshot.empty());

    // The object form without calendarPatches is refused at its closing brace.
    std::string rule_without_patches
        = std::string(R"({"id":"r","startsAt":"2026-03-02T00:00:00Z","settings":)") + kSettings + "}";
    auto refused = read_rule(rule_without_patches);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
        "missing field `calendarPatches` at line 1 column " + std::to_string(rule_without_patches.size()));

    // The two-value array leaves effective_timezone unset. Midnight of 1 April at +08:00 is kept
    // as 1'774'972'800, which is 16:00 UTC on 31 March.
    auto pending = read_pending(std::string("[") + kSettings + R"(,"2026-04-01T00:00:00+08:00"])");
    ASSERT_TRUE(pending) << pending.error();
    EXPECT_FALSE(pending->effective_timezone);
    EXPECT_EQ(pending->effective_at, at(1'774'972'800));

    // The third value is requestId, given as null. sourceKind becomes an empty string and both ids
    // stay unset. With two values the array is refused at column 26, its closing bracket.
    auto owned = read_owned(R"([5,"2026-03-02T00:00:00Z",null])");
    ASSERT_TRUE(owned) << owned.error();
    EXPECT_EQ(owned->source_kind, "");
    EXPECT_FALSE(owned->source_id || owned->request_id);
    auto short_owned = read_owned(R"([5,"2026-03-02T00:00:00Z"])");
    ASSERT_FALSE(short_owned);
    EXPECT_EQ(short_owned.error(), "invalid length 2, expected struct Owned with 5 elements at line 1 column 26");
    // An explicit null for sourceKind is refused at column 64, the last letter of null.
    auto null_kind = read_owned(R"({"price":5,"acquiredAt":"2026-03-02T00:00:00Z","sourceKind":null})");
    ASSERT_FALSE(null_kind);
    EXPECT_EQ(null_kind.error(), "invalid type: null, expected a string at line 1 column 64");

    // Swaps the 10 characters of "rules":[] for a rule that has an unknown key x and no settings.
    // The unknown key is reported, checked with find because the column depends on the longer
    // text.
    auto extra = read_state(minimal_state().replace(minimal_state().find(R"("rules":[])"), 10,
        std::string(R"("rules":[{"id":"r","startsAt":"2026-03-02T00:00:00Z","calendarPatches":{},"x":1}])")));
    ASSERT_FALSE(extra);
    EXPECT_NE(extra.error().find("unknown field `x`, expected one of `id`, `startsAt`, `settings`, `calendarPatches`, "
                                 "`calendarPolicy`, `calendarSnapshot` at line 1 column "),
        std::string::npos)
        << extra.error();
}

TEST(StateReader, InstantsAreKeptInUtcAndWrittenWithTheFewestFractionDigits)
{
    // Mixed offsets and fractions go in. They come out in UTC and in declared key order, whatever
    // the input order, with .5 widened to .500.
    std::string text = minimal_state(R"(,"adoptedAt":"2026-03-02T09:30:00+08:00","lastClock":"2026-03-02T01:30:00.5Z",)"
                                     R"("settledThrough":"2026-03-02T01:30:00.000001Z")");
    auto state = read_state(text);
    ASSERT_TRUE(state) << state.error();
    std::string written = write_state_json(*state);
    EXPECT_NE(written.find(R"("adoptedAt":"2026-03-02T01:30:00Z","settledThrough":"2026-03-02T01:30:00.000001Z",)"
                           R"("lastClock":"2026-03-02T01:30:00.500Z")"),
        std::string::npos)
        << written;

    // A date without a time is refused with premature end of input.
    auto date_only = read_state(minimal_state(R"(,"adoptedAt":"2026-03-02")"));
    ASSERT_FALSE(date_only);
    EXPECT_EQ(date_only.error().substr(0, 22), "premature end of input");
}

TEST(StateJson, ValueFormSortsKeysAndTextFormKeepsDeclaredOrder)
{
    State state = populated_state();
    // The value form is an nlohmann::json object, whose keys iterate sorted, so
    // achievementTimezone comes first. The text writers keep declared order instead, as the two
    // Owned strings show. Reading the value form back must give the same State.
    nlohmann::json value = state_to_json_value(state);
    EXPECT_EQ(value.begin().key(), "achievementTimezone");
    EXPECT_EQ(value["owned"]["head.bow"]["sourceId"], "r-1");
    EXPECT_EQ(json::write_value(owned_to_json_value(state.owned.at("skin.lilac"))),
        R"({"acquiredAt":"2026-03-02T00:00:00Z","price":0,"requestId":null,"sourceId":null,"sourceKind":"initial"})");
    EXPECT_EQ(write_owned_json(state.owned.at("skin.lilac")),
        R"({"price":0,"acquiredAt":"2026-03-02T00:00:00Z","requestId":null,"sourceKind":"initial","sourceId":null})");
    auto from_value = json::read_record<State>(value);
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, state);
}

} // namespace
} // namespace app::store
