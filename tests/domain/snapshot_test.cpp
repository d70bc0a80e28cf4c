/*
 * Tests the snapshot's JSON forms. The text writer emits top-level keys in a fixed declared order,
 * the value form comes out with keys sorted, and the reader fills defaults for some absent keys
 * and refuses bad input with exact messages. Helpers rebuild a snapshot's text with keys dropped
 * or replaced, or as a positional array, using kKeys as the declared order, so each reader error
 * can be provoked precisely. Round trips through the text form must give back the same bytes. A
 * last test checks the achievement progress record on its own in object and array form.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "base/time/rfc3339.hpp"
#include "domain/achievement_progress_json.hpp"
#include "domain/schedule_view.hpp"
#include "domain/snapshot.hpp"
#include "domain/snapshot_json.hpp"

namespace app::domain {
namespace {

// The 30 top-level keys in the order the writer emits them. The helpers below walk this list, so
// it defines both the expected text order and the element order of the array form.
const std::vector<std::string> kKeys = { "settings", "pendingSettings", "adopted", "revision", "now", "clock", "date",
    "state", "statusText", "countdownSeconds", "dayWorkSeconds", "dayElapsedSeconds", "monthWorkSeconds",
    "monthElapsedSeconds", "progress", "earnedTodayMinor", "earnedMonthMinor", "perMinuteMinor", "hourlyMinor",
    "dailyTargetMinor", "wallet", "growth", "equipment", "ownedItemIds", "activeCharacterId", "ownedCharacterIds",
    "equipmentByCharacter", "achievements", "calendarWarning", "clockWarning" };

// The reader's texts end with the position of the fault; most cases here care about the message.
std::string message_of(const Result<Snapshot>& read)
{
    if (read)
        return "(read)";
    const std::string& text = read.error();
    // rfind finds the last " at line ", so a message containing that phrase earlier keeps it. If
    // the phrase is absent, npos makes substr keep the whole text.
    return text.substr(0, text.rfind(" at line "));
}

Snapshot rest_day_view()
{
    // Builds a view for 2026-03-07 02:00 UTC under default settings. The dereference assumes the
    // build succeeds.
    return *build_schedule_view(default_settings(), *parse_rfc3339("2026-03-07T02:00:00Z"));
}

// A snapshot with every optional part present.
Snapshot full_snapshot()
{
    // The half second exercises fractional instants in round trips.
    Snapshot s = *build_schedule_view(default_settings(), *parse_rfc3339("2027-03-02T02:00:00.5Z"));
    Settings pending = default_settings();
    pending.salary_minor = "1500000";
    pending.overrides = { DayOverride { "2027-03-03", true, "10:00", std::nullopt, std::nullopt, std::nullopt } };
    s.pending_settings = pending;
    s.adopted = true;
    // This is the largest u64, so a round trip shows the revision keeps every digit.
    s.revision = 18446744073709551615ULL;
    // A negative wallet amount only works if money is kept as text.
    s.wallet = Wallet { "-5", "120", "125", "20" };
    s.growth = Growth { 3, 1250, 3, 8.333333333333334, 2, 1 };
    s.equipment.head = "hat.straw";
    // "tolv" reuses the active equipment, so the map holds two different outfits.
    s.equipment_by_character = { { "cat", Equipment { "skin.cat", std::nullopt, "scarf", std::nullopt, std::nullopt } },
        { "tolv", s.equipment } };
    s.achievements
        = AchievementProgress { *parse_rfc3339("2026-01-05T00:00:00Z"), 4, 2, 3, true, { "water", "lunch" } };
    s.clock_warning = "系统时间早于上次有效时间，新增奖励暂时暂停；不会扣回或重复发放。设置从上次有效时间生效。";
    return s;
}

std::vector<std::string> top_level_keys(const std::string& text)
{
    // Every key of the snapshot object itself is followed by ':' at nesting depth 1.
    std::vector<std::string> keys;
    // Tracks brace and bracket depth outside strings and remembers the last string read in
    // current. A ':' at depth 1 records that string as a key, and a ':' inside a string is skipped
    // because in_string is set. For {"a":{"b":1}}, "a" is taken at depth 1 and "b" is ignored at
    // depth 2. After a backslash the next character is copied raw, so an escaped quote does not
    // end the string.
    int depth = 0;
    bool in_string = false;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                current += text[++i];
            else if (c == '"')
                in_string = false;
            else
                current += c;
            continue;
        }
        if (c == '"') {
            in_string = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ':' && depth == 1) {
            keys.push_back(current);
        }
    }
    return keys;
}

// The array form of a snapshot's text: its values in declared order.
std::string array_form(const Snapshot& snapshot, std::size_t count)
{
    // Values are looked up by name in the value form and written in kKeys order. Positions past
    // the 30 keys are padded with null, so a count of 31 adds one extra trailing element.
    const nlohmann::json value = snapshot_to_json_value(snapshot);
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ",";
        out += i < kKeys.size() ? json::write_value(value.at(kKeys[i])) : "null";
    }
    return out + "]";
}

// The object text of `snapshot` in declared order, with each key of `changes` left out (none) or given
// the replacement text.
std::string edited(const Snapshot& snapshot, const std::map<std::string, std::optional<std::string>>& changes)
{
    // Each value is written from the value form, so nested keys come out sorted. A nullopt change
    // drops the key, and a text replaces the value verbatim, which lets a replacement like
    // null,"foo":1 slip extra keys in after it.
    const nlohmann::json value = snapshot_to_json_value(snapshot);
    std::string out = "{";
    bool first = true;
    for (const std::string& k : kKeys) {
        std::string v = json::write_value(value.at(k));
        if (auto change = changes.find(k); change != changes.end()) {
            if (!change->second)
                continue;
            v = *change->second;
        }
        out += (first ? "\"" : ",\"") + k + "\":" + v;
        first = false;
    }
    return out + "}";
}

TEST(Snapshot, ScheduleViewLeavesTheStoreDefaults)
{
    // The view leaves these store-managed fields at defaults: no pending settings, revision 0, a
    // zero wallet and level 1.
    Snapshot view = rest_day_view();
    EXPECT_FALSE(view.adopted);
    EXPECT_EQ(view.revision, 0U);
    EXPECT_EQ(view.pending_settings, std::nullopt);
    EXPECT_EQ(view.wallet, (Wallet { "0", "0", "0", "0" }));
    EXPECT_EQ(view.growth.level, 1U);
    EXPECT_EQ(view.growth.total_points, 0U);
    EXPECT_EQ(view.growth.progress, 0.0);
    EXPECT_EQ(view.equipment, (Equipment { "skin.lilac", std::nullopt, std::nullopt, std::nullopt, std::nullopt }));
    EXPECT_EQ(view.owned_item_ids, std::vector<std::string> { "skin.lilac" });
    EXPECT_EQ(view.active_character_id, "tolv");
    EXPECT_EQ(view.owned_character_ids,
        (std::vector<std::string> { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell" }));
    EXPECT_TRUE(view.equipment_by_character.empty());
    EXPECT_EQ(view.achievements, AchievementProgress {});
    EXPECT_EQ(view.clock_warning, std::nullopt);
}

TEST(Snapshot, TextFormInDeclaredOrderValueFormSorted)
{
    // The text form follows kKeys. A progress of 0 is written as 0.0, and absent optionals are
    // written as null rather than left out.
    const std::string text = write_snapshot_json(rest_day_view());
    EXPECT_EQ(top_level_keys(text), kKeys);
    EXPECT_TRUE(text.starts_with(R"({"settings":{"petName":"棉棉",)")) << text;
    EXPECT_NE(text.find(R"("pendingSettings":null,"adopted":false,"revision":0,"now":"2026-03-07T02:00:00+00:00",)"),
        std::string::npos);
    EXPECT_NE(text.find(R"("countdownSeconds":null,"dayWorkSeconds":0,)"), std::string::npos);
    EXPECT_NE(text.find(R"("progress":0.0,)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("calendarWarning":null,"clockWarning":null})")) << text;

    // The value form sorts keys at every level, nested settings included, yet parsing the text
    // form gives an equal value.
    const nlohmann::json value = snapshot_to_json_value(full_snapshot());
    std::vector<std::string> sorted = kKeys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(top_level_keys(json::write_value(value)), sorted);
    EXPECT_EQ(sorted.front(), "achievements");
    EXPECT_EQ(sorted.back(), "wallet");
    EXPECT_TRUE(json::write_value(value.at("settings")).starts_with(R"({"alwaysOnTop":true,)"));
    // Both forms carry the same values.
    EXPECT_EQ(*json::parse_value(write_snapshot_json(full_snapshot())), value);
}

TEST(Snapshot, TextRoundTripIsByteIdentical)
{
    // Both a sparse view and a fully populated snapshot must read back equal and rewrite to the
    // same bytes.
    for (const Snapshot& snapshot : { rest_day_view(), full_snapshot() }) {
        const std::string text = write_snapshot_json(snapshot);
        Result<Snapshot> read = read_snapshot(text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, snapshot);
        EXPECT_EQ(write_snapshot_json(*read), text);
    }
}

TEST(Snapshot, AbsentKeysTakeNoneOrTheirDefaults)
{
    const Snapshot full = full_snapshot();
    std::map<std::string, std::optional<std::string>> dropped;
    // Each of these keys may be left out, and the reader fills in none or a default.
    for (const char* key : { "pendingSettings", "countdownSeconds", "calendarWarning", "clockWarning",
             "activeCharacterId", "ownedCharacterIds", "equipmentByCharacter", "achievements" })
        dropped[key] = std::nullopt;
    const std::string text = edited(full, dropped);
    Result<Snapshot> read = read_snapshot(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->pending_settings, std::nullopt);
    EXPECT_EQ(read->countdown_seconds, std::nullopt);
    EXPECT_EQ(read->calendar_warning, std::nullopt);
    EXPECT_EQ(read->clock_warning, std::nullopt);
    EXPECT_EQ(read->active_character_id, "tolv");
    // An absent ownedCharacterIds reads as empty, unlike the five owned characters that a built
    // view carries.
    EXPECT_TRUE(read->owned_character_ids.empty());
    EXPECT_TRUE(read->equipment_by_character.empty());
    EXPECT_EQ(read->achievements, AchievementProgress {});
    // The rewrite restores every key in declared order with the default values filled in.
    const std::string again = write_snapshot_json(*read);
    EXPECT_EQ(top_level_keys(again), kKeys);
    EXPECT_TRUE(again.ends_with(R"("equipmentByCharacter":{},"achievements":{"startsAt":null,"qualifiedDays":0,)"
                                R"("currentStreak":0,"bestStreak":0,"todayQualified":false,)"
                                R"("todayCompletedTemplateIds":[]},"calendarWarning":null,"clockWarning":null})"))
        << again;
}

TEST(Snapshot, ReaderRefusals)
{
    const Snapshot s = full_snapshot();
    // Builds the backtick-quoted, comma-separated list that the reader's unknown-field message
    // ends with.
    std::string all_keys;
    for (const std::string& key : kKeys)
        all_keys += (all_keys.empty() ? "`" : ", `") + key + "`";
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    // With wallet and settings both dropped, settings is reported, so missing keys are named in
    // declared order. The "unknown key" and "repeated key" rows slip their extra key in after
    // clockWarning through the replacement text.
    const Case cases[] = {
        { "null for a defaulted key", edited(s, { { "activeCharacterId", "null" } }),
            "invalid type: null, expected a string" },
        { "missing growth", edited(s, { { "growth", std::nullopt } }), "missing field `growth`" },
        { "first missing key in declared order",
            edited(s, { { "wallet", std::nullopt }, { "settings", std::nullopt } }), "missing field `settings`" },
        { "unknown key", edited(s, { { "clockWarning", R"(null,"foo":1)" } }),
            "unknown field `foo`, expected one of " + all_keys },
        { "repeated key", edited(s, { { "clockWarning", R"(null,"revision":1)" } }), "duplicate field `revision`" },
        { "negative revision", edited(s, { { "revision", "-1" } }), "invalid value: integer `-1`, expected u64" },
        { "fractional revision", edited(s, { { "revision", "1.5" } }),
            "invalid type: floating point `1.5`, expected u64" },
        { "not a record", "true", "invalid type: boolean `true`, expected struct Snapshot" },
        { "23 values", array_form(s, 23), "invalid length 23, expected struct Snapshot with 30 elements" },
        { "24 values", array_form(s, 24), "invalid length 28, expected struct Snapshot with 30 elements" },
        { "28 values", array_form(s, 28), "invalid length 28, expected struct Snapshot with 30 elements" },
        { "29 values", array_form(s, 29), "invalid length 29, expected struct Snapshot with 30 elements" },
        { "31 values", array_form(s, 31), "trailing characters" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_of(read_snapshot(c.text)), c.expected);
    }
    // Here the full error, position included, is compared. The first array element must be a
    // Settings record, so a bare 1 fails at column 2.
    EXPECT_EQ(read_snapshot("[1]").error(), "invalid type: integer `1`, expected struct Settings at line 1 column 2");

    // Thirty values in declared order read back to the same snapshot as the object form.
    Result<Snapshot> from_array = read_snapshot(array_form(s, 30));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(*from_array, s);
}

TEST(Snapshot, ValuesAreKeptAsReadAndWrittenInTheirForms)
{
    const Snapshot s = full_snapshot();
    // An integer 50 reads into the double and is written back as 50.0, and 0 becomes 0.0.
    Snapshot fifty = *read_snapshot(edited(s, { { "progress", "50" } }));
    EXPECT_EQ(fifty.progress, 50.0);
    EXPECT_NE(write_snapshot_json(fifty).find(R"("progress":50.0,)"), std::string::npos);
    Snapshot zero = *read_snapshot(edited(s, { { "progress", "0" } }));
    EXPECT_NE(write_snapshot_json(zero).find(R"("progress":0.0,)"), std::string::npos);

    // A money field is read as the string given, and "abc" is accepted and written back unchanged.
    const std::string odd_money = edited(s, { { "hourlyMinor", R"("abc")" } });
    Snapshot expected = s;
    expected.hourly_minor = "abc";
    EXPECT_EQ(*read_snapshot(odd_money), expected);
    EXPECT_NE(write_snapshot_json(expected).find(R"("hourlyMinor":"abc",)"), std::string::npos);

    // tolv appears twice and the later value "c" is kept, leaving two entries. The cat entry has
    // no clothes key and still reads. When written, cat comes first.
    const std::string outfits_text = R"({"tolv":{"skin":"a","head":null,"neck":null,"face":null,"clothes":null},)"
                                     R"("cat":{"skin":"b","head":null,"neck":null,"face":null},)"
                                     R"("tolv":{"skin":"c","head":null,"neck":null,"face":null}})";
    Snapshot outfits = *read_snapshot(edited(s, { { "equipmentByCharacter", outfits_text } }));
    ASSERT_EQ(outfits.equipment_by_character.size(), 2U);
    EXPECT_EQ(outfits.equipment_by_character.at("tolv").skin, "c");
    EXPECT_NE(write_snapshot_json(outfits).find(R"("equipmentByCharacter":{"cat":{"skin":"b",)"), std::string::npos);
}

TEST(AchievementProgress, ObjectAndArrayForms)
{
    // Reads any supported form of the record, object or array, through the generic record reader.
    auto read = [](std::string_view text) { return json::read_record<AchievementProgress>(text); };
    const AchievementProgress progress { *parse_rfc3339("2026-01-05T00:00:00Z"), 4, 2, 3, true, { "water" } };
    json::JsonWriter writer;
    write_achievement_progress_json(progress, writer);
    const std::string text = std::move(writer).take();
    EXPECT_EQ(text,
        R"({"startsAt":"2026-01-05T00:00:00+00:00","qualifiedDays":4,"currentStreak":2,"bestStreak":3,)"
        R"("todayQualified":true,"todayCompletedTemplateIds":["water"]})");
    EXPECT_EQ(*read(text), progress);
    // The array form with a +08:00 offset names the same instant as the UTC text above, and the
    // writer always uses +00:00.
    EXPECT_EQ(*read(R"(["2026-01-05T08:00:00+08:00",4,2,3,true,["water"]])"), progress);
    // The value form sorts keys alphabetically, unlike the declared order of the text form.
    EXPECT_EQ(json::write_value(achievement_progress_to_json_value(progress)),
        R"({"bestStreak":3,"currentStreak":2,"qualifiedDays":4,"startsAt":"2026-01-05T00:00:00+00:00",)"
        R"("todayCompletedTemplateIds":["water"],"todayQualified":true})");

    // startsAt may be left out and reads as nullopt, but the other keys are required.
    EXPECT_EQ(read(R"({"qualifiedDays":0,"currentStreak":0,"bestStreak":0,"todayQualified":false,)"
                   R"("todayCompletedTemplateIds":[]})")
                  ->starts_at,
        std::nullopt);
    // Only todayQualified is missing, and the message gives its position at the closing brace,
    // column 83.
    EXPECT_EQ(read(R"({"qualifiedDays":0,"currentStreak":0,"bestStreak":0,"todayCompletedTemplateIds":[]})").error(),
        "missing field `todayQualified` at line 1 column 83");
    EXPECT_EQ(read(R"({"best":0})").error(),
        "unknown field `best`, expected one of `startsAt`, `qualifiedDays`, `currentStreak`, `bestStreak`, "
        "`todayQualified`, `todayCompletedTemplateIds` at line 1 column 7");
    EXPECT_EQ(read(R"([null,0,0,0,false])").error(),
        "invalid length 5, expected struct AchievementProgress with 6 elements at line 1 column 18");
    // Counts are u32, so a negative integer is refused with its position.
    EXPECT_EQ(read(R"({"qualifiedDays":-1})").error(), "invalid value: integer `-1`, expected u32 at line 1 column 19");
}

} // namespace
} // namespace app::domain
