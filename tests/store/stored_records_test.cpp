/*
 * Checks the JSON readers and writers for stored records: wallet entries, health days and
 * collection grants. A record is read either from an object keyed by member name or from a
 * positional array. Each failure must give the reader's exact error text, including line and
 * column. expect_cases runs a table of texts through one reader, and the write checks compare
 * against the compact object form that the writers produce.
 */
#include <gtest/gtest.h>

#include "store/entry.hpp"
#include "store/entry_json.hpp"
#include "store/state_json.hpp"

namespace app::store {
namespace {

// One input text and the error it must give; a null error means the text must read.
struct Case {
    const char* text;
    const char* error; // nullptr: reads
};

// Read is any callable that takes the text and returns a result with a bool test and error();
// SCOPED_TRACE tags each failure with its input.
template<typename Read> void expect_cases(const std::vector<Case>& cases, Read read)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = read(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(result) << result.error();
        } else {
            // An ASSERT failure returns from expect_cases, so the later cases of that table are
            // not run.
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.error);
        }
    }
}

TEST(EntryReader, RequiredKeysKindsAndLengths)
{
    // The array form needs all nine members in order, and eight fails on length. A quoted amount
    // fails on type, and 9223372036854775808, one past the i64 maximum, fails on value. In the
    // last case the error sits at column 91, the end of the createdAt value without a time part,
    // so it comes before the extra "x" member.
    expect_cases(
        {
            { R"({"id":1,"sourceKey":"k","kind":"gift","amount":-500,"description":"d","createdAt":"2026-03-02T01:00:00Z"})",
                nullptr },
            { R"([1,"k","earn",5,"d","2026-03-02T01:00:00Z",null,null,null])", nullptr },
            { R"([1,"k","earn",5,"d","2026-03-02T01:00:00Z",null,null])",
                "invalid length 8, expected struct Entry with 9 elements at line 1 column 53" },
            { R"({"id":1,"sourceKey":"k","amount":5,"description":"d"})", "missing field `kind` at line 1 column 53" },
            { R"({"id":1,"sourceKey":"k","kind":"earn","amount":"500","description":"d","createdAt":"2026-03-02T01:00:00Z"})",
                "invalid type: string \"500\", expected i64 at line 1 column 52" },
            { R"({"id":1,"sourceKey":"k","kind":"earn","amount":9223372036854775808,"description":"d","createdAt":"2026-03-02T01:00:00Z"})",
                "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 66" },
            { R"({"id":1,"sourceKey":"k","kind":"earn","amount":1,"description":"d","createdAt":"2026-03-02","x":1})",
                "premature end of input at line 1 column 91" },
        },
        [](const char* text) { return read_entry(text); });

    // An instant with an offset is accepted and written back in UTC with Z, so 09:00+08:00 becomes
    // 01:00Z; the array's nulls are written as explicit null members.
    auto shifted = read_entry(R"([1,"k","earn",5,"d","2026-03-02T09:00:00+08:00",null,"r",null])");
    ASSERT_TRUE(shifted) << shifted.error();
    EXPECT_EQ(write_entry_json(*shifted),
        R"({"id":1,"sourceKey":"k","kind":"earn","amount":5,"description":"d","createdAt":"2026-03-02T01:00:00Z",)"
        R"("itemId":null,"requestId":"r","dayKey":null})");
}

TEST(AchievementRecords, HealthDayAndCollectionGrantForms)
{
    // HealthDay has seven members; its object form rejects an unknown name and lists the accepted
    // ones in member order.
    auto day_from = [](const char* text) { return json::read_from_text<HealthDay>(text); };
    expect_cases(
        {
            { R"({"date":"2026-03-02","timezone":"Asia/Shanghai","ruleId":"r","working":true,"observedAt":"2026-03-02T10:00:00Z","evidence":{"water":"o1"}})",
                nullptr },
            { R"(["2026-03-02","Asia/Shanghai","r",true,"2026-03-02T10:00:00Z",null,{}])", nullptr },
            { R"(["2026-03-02","Asia/Shanghai","r",true,"2026-03-02T10:00:00Z",null])",
                "invalid length 6, expected struct HealthDay with 7 elements at line 1 column 67" },
            { R"({"date":"2026-03-02","zone":"x"})",
                "unknown field `zone`, expected one of `date`, `timezone`, `ruleId`, `working`, `observedAt`, "
                "`planCreatedAt`, `evidence` at line 1 column 27" },
        },
        day_from);

    // Only the array form is used here: a negative price of -1 reads, six elements fail on length,
    // and the last member is a u32, so 4294967296 fails on value.
    auto grant_from = [](const char* text) { return json::read_from_text<CollectionGrant>(text); };
    expect_cases(
        {
            { R"(["set.x",["a","b"],-1,"2026-03-02T10:00:00Z","r","purchase",1])", nullptr },
            { R"(["set.x",["a","b"],0,"2026-03-02T10:00:00Z","r","claim"])",
                "invalid length 6, expected struct CollectionGrant with 7 elements at line 1 column 56" },
            { R"(["set.x",["a"],0,"2026-03-02T10:00:00Z","r","claim",4294967296])",
                "invalid value: integer `4294967296`, expected u32 at line 1 column 62" },
        },
        grant_from);

    // The aggregate's member order matches the written object's order, and 1'772'445'600 Unix
    // seconds is written as the 10:00:00Z instant shown.
    CollectionGrant grant { "set.x", { "a" }, 300, Instant::from_unix(1'772'445'600), "r", "purchase", 1 };
    EXPECT_EQ(write_collection_grant_json(grant),
        R"({"itemId":"set.x","componentIds":["a"],"priceMinor":300,"acquiredAt":"2026-03-02T10:00:00Z",)"
        R"("requestId":"r","source":"purchase","catalogVersion":1})");
}

} // namespace
} // namespace app::store
