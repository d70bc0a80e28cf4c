/*
 * Keeps the wallet_entries ledger: rows are appended inside a caller's transaction, read back
 * whole for loading, and read newest first for the page. Appending compares each earn entry that
 * has a day key with the table's newest row, and when its span key picks up where that row's ends,
 * it rewrites the row through the merge statement instead of inserting. The column readers check
 * each value's SQLite storage class before converting it, so a hand-edited row is reported.
 * Amounts are added only through add_amount.
 */
#include "store/wallet_ledger.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "base/time/rfc3339.hpp"
#include "domain/amount.hpp"
#include "sql/rows.hpp"
#include "store/settlement_entry.hpp"
#include "store/wallet_ledger_json.hpp"

namespace app::store {

namespace {

namespace j = app::json;

// The highest id is the newest row; the merge test looks at this one row only, never further back.
constexpr char kNewestRowSql[]
    = "SELECT id,source_key,kind,amount,description,day_key FROM wallet_entries ORDER BY id DESC LIMIT 1";
// Kind, item_id, request_id and day_key are not set here, so a merged row keeps the ones it was
// inserted with.
constexpr char kMergeSql[]
    = "UPDATE wallet_entries SET source_key=?1,amount=?2,description=?3,created_at=?4 WHERE id=?5";
constexpr char kInsertSql[] = "INSERT INTO wallet_entries(source_key,kind,amount,description,created_at,item_id,"
                              "request_id,day_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";
constexpr char kLoadSql[] = "SELECT id,source_key,kind,amount,description,created_at,item_id,request_id,day_key "
                            "FROM wallet_entries ORDER BY id";
// The page reads created_at as the stored text and does not parse it, unlike the full load.
constexpr char kNewestPageSql[] = "SELECT id,kind,amount,description,created_at FROM wallet_entries ORDER BY id DESC "
                                  "LIMIT ?1";

constexpr std::int64_t kMaxAmount = static_cast<std::int64_t>(domain::kMaxAmountMinor);
constexpr std::string_view kSpanSeparator = kEarnSpanSeparator;

// Null falls out of the switch to the shared return, which also answers for a value outside the
// enum.
const char* type_name(sql::Statement::Type type)
{
    switch (type) {
    case sql::Statement::Type::Integer:
        return "integer";
    case sql::Statement::Type::Float:
        return "real";
    case sql::Statement::Type::Text:
        return "text";
    case sql::Statement::Type::Blob:
        return "blob";
    case sql::Statement::Type::Null:
        break;
    }
    return "null";
}

// The schema's constraints keep every column to its type, but a file edited by hand can hold anything;
// such a row is reported rather than read as an empty text or a zero.
Result<void> expect_column(const sql::Statement& statement, int index, sql::Statement::Type type, bool nullable)
{
    // A nullable column also accepts Null; an amount stored as text, for example, reports
    // "wallet_entries.amount: expected integer, found text".
    const sql::Statement::Type found = statement.column_type(index);
    if (found == type || (nullable && found == sql::Statement::Type::Null))
        return {};
    return fail("wallet_entries." + statement.column_name(index) + ": expected " + type_name(type) + ", found "
        + type_name(found));
}

Result<std::string> text_column(const sql::Statement& statement, int index)
{
    APP_TRY(expect_column(statement, index, sql::Statement::Type::Text, false));
    return statement.column_text(index);
}

Result<std::optional<std::string>> optional_text_column(const sql::Statement& statement, int index)
{
    APP_TRY(expect_column(statement, index, sql::Statement::Type::Text, true));
    // The type check has already let Null through, so Null becomes an empty optional here and any
    // other value is text.
    if (statement.column_is_null(index))
        return std::optional<std::string> {};
    return std::optional<std::string> { statement.column_text(index) };
}

Result<std::int64_t> integer_column(const sql::Statement& statement, int index)
{
    APP_TRY(expect_column(statement, index, sql::Statement::Type::Integer, false));
    return statement.column_int64(index);
}

// A span's source key "earn:{rule id}:{start ms}:{end ms}" in its four parts; none for any other shape.
std::optional<std::array<std::string_view, 4>> split_span_key(std::string_view key)
{
    // Traced: "earn:r1:1000:2000" gives "earn", "r1", "1000", "2000" and stops when find returns
    // npos; a fifth part meets the full-array test first, and a key of three parts fails the count
    // test. Parts are split by position only, and none is checked for content.
    std::array<std::string_view, 4> parts;
    std::size_t count = 0;
    for (;;) {
        const std::size_t colon = key.find(':');
        if (count == parts.size())
            return std::nullopt;
        parts[count++] = key.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        key.remove_prefix(colon + 1);
    }
    if (count != parts.size())
        return std::nullopt;
    return parts;
}

// The row's description keeps only its text up to the first separator, or the whole text if it has
// none.
std::string_view before_first_separator(std::string_view text)
{
    return text.substr(0, text.find(kSpanSeparator));
}

std::string_view after_last_separator(std::string_view text)
{
    const std::size_t at = text.rfind(kSpanSeparator);
    return at == std::string_view::npos ? text : text.substr(at + kSpanSeparator.size());
}

struct NewestRow {
    std::int64_t id = 0;
    std::string source_key;
    std::string kind;
    std::int64_t amount = 0;
    std::string description;
    std::optional<std::string> day_key;
};

// An empty table gives none, so the first entry ever written is inserted.
Result<std::optional<NewestRow>> read_newest_row(sql::Connection& connection)
{
    // Every settlement asks for the newest row and then merges or inserts: kept compiled on the connection.
    APP_ASSIGN_OR_RETURN(sql::CachedStatement cached, connection.prepare_cached(kNewestRowSql));
    sql::Statement& statement = *cached;
    APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
    if (!has_row)
        return std::optional<NewestRow> {};
    NewestRow row;
    APP_ASSIGN_OR_RETURN(row.id, integer_column(statement, 0));
    APP_ASSIGN_OR_RETURN(row.source_key, text_column(statement, 1));
    APP_ASSIGN_OR_RETURN(row.kind, text_column(statement, 2));
    APP_ASSIGN_OR_RETURN(row.amount, integer_column(statement, 3));
    APP_ASSIGN_OR_RETURN(row.description, text_column(statement, 4));
    APP_ASSIGN_OR_RETURN(row.day_key, optional_text_column(statement, 5));
    return std::optional<NewestRow> { std::move(row) };
}

// Whether `entry` continues `row`: both earn spans of one rule and one local day, the entry starting
// exactly where the row ends. The span ends are compared as the texts written into the keys.
bool continues(const NewestRow& row, const Entry& entry)
{
    // Called only for an entry that has a day key, so entry.day_key is read without a test; the
    // row's day key must equal it exactly.
    if (row.kind != kEarnKind || !row.day_key || *row.day_key != *entry.day_key)
        return false;
    const auto row_parts = split_span_key(row.source_key);
    const auto entry_parts = split_span_key(entry.source_key);
    // Part 1 is the rule id, and parts 2 and 3 are the span's start and end: row
    // "earn:r1:1000:2000" is continued by entry "earn:r1:2000:3000", but not by
    // "earn:r1:2001:3000" or by "earn:r2:2000:3000".
    return row_parts && entry_parts && (*row_parts)[1] == (*entry_parts)[1] && (*row_parts)[3] == (*entry_parts)[2];
}

Result<void> merge_into(sql::Connection& connection, const NewestRow& row, const Entry& entry)
{
    // The sum is checked first, so an out-of-range amount fails before any statement runs and the
    // row stays as it was.
    APP_ASSIGN_OR_RETURN(std::int64_t amount, add_amount(row.amount, entry.amount));
    // continues has already split both keys, so the optionals are dereferenced directly.
    const auto row_parts = *split_span_key(row.source_key);
    const auto entry_parts = *split_span_key(entry.source_key);
    std::string key = "earn:";
    // The merged span runs from the row's start to the entry's end; the example above gives
    // "earn:r1:1000:3000".
    key.append(row_parts[1]).append(":").append(row_parts[2]).append(":").append(entry_parts[3]);
    std::string description(before_first_separator(row.description));
    // With S as the separator, a row "A S B" and an entry "B S C" make "A S C": the first start
    // and the last end of the description survive.
    description.append(kSpanSeparator).append(after_last_separator(entry.description));

    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kMergeSql));
    statement->bind(1, key)
        .bind(2, amount)
        .bind(3, description)
        .bind(4, format_rfc3339_offset(entry.created_at))
        .bind(5, row.id);
    return statement->run();
}

Result<void> insert(sql::Connection& connection, const Entry& entry)
{
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kInsertSql));
    statement->bind(1, entry.source_key)
        .bind(2, entry.kind)
        .bind(3, entry.amount)
        .bind(4, entry.description)
        .bind(5, format_rfc3339_offset(entry.created_at))
        .bind_optional(6, entry.item_id)
        .bind_optional(7, entry.request_id)
        .bind_optional(8, entry.day_key);
    return statement->run();
}

} // namespace

Result<std::int64_t> add_amount(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // __builtin_add_overflow (GCC and Clang) reports a wrapped sum before the range test sees it:
    // add_amount(5, -3) is 2, add_amount(3, -5) fails as negative, and INT64_MAX plus 1 fails as
    // overflow.
    if (__builtin_add_overflow(a, b, &sum) || sum < 0 || sum > kMaxAmount)
        return fail(kAmountOutOfRange);
    return sum;
}

std::string amount_text(std::int64_t amount)
{
    return std::to_string(amount);
}

const j::RecordDecl<WalletEntryView>& json_record(j::Tag<WalletEntryView>)
{
    // Built once on the first call; each field is required under its camelCase key.
    static const j::RecordDecl<WalletEntryView> decl { "WalletEntryView",
        {
            j::required("id", &WalletEntryView::id),
            j::required("kind", &WalletEntryView::kind),
            j::required("amountMinor", &WalletEntryView::amount_minor),
            j::required("description", &WalletEntryView::description),
            j::required("createdAt", &WalletEntryView::created_at),
        } };
    return decl;
}

Result<void> append_wallet_entries(sql::Transaction& transaction, const std::vector<Entry>& entries)
{
    sql::Connection& connection = transaction.connection();
    for (const Entry& entry : entries) {
        // Any other entry goes straight to insert without reading the newest row; an inserted
        // purchase becomes the newest row, so a later earn span starts a fresh row rather than
        // merging across it.
        if (entry.kind == kEarnKind && entry.day_key) {
            APP_ASSIGN_OR_RETURN(std::optional<NewestRow> newest, read_newest_row(connection));
            if (newest && continues(*newest, entry)) {
                APP_TRY(merge_into(connection, *newest, entry));
                continue;
            }
        }
        APP_TRY(insert(connection, entry));
    }
    return {};
}

Result<std::vector<Entry>> load_wallet_entries(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kLoadSql));
    // Rows come back in ascending id order; created_at is parsed into an instant, so a text that
    // is not RFC 3339 fails the row.
    return sql::read_rows(statement, [](const sql::Statement& row) -> Result<Entry> {
        Entry entry;
        APP_ASSIGN_OR_RETURN(entry.id, integer_column(row, 0));
        APP_ASSIGN_OR_RETURN(entry.source_key, text_column(row, 1));
        APP_ASSIGN_OR_RETURN(entry.kind, text_column(row, 2));
        APP_ASSIGN_OR_RETURN(entry.amount, integer_column(row, 3));
        APP_ASSIGN_OR_RETURN(entry.description, text_column(row, 4));
        APP_ASSIGN_OR_RETURN(std::string created_at, text_column(row, 5));
        APP_ASSIGN_OR_RETURN(entry.created_at, parse_rfc3339(created_at));
        APP_ASSIGN_OR_RETURN(entry.item_id, optional_text_column(row, 6));
        APP_ASSIGN_OR_RETURN(entry.request_id, optional_text_column(row, 7));
        APP_ASSIGN_OR_RETURN(entry.day_key, optional_text_column(row, 8));
        return entry;
    });
}

Result<std::vector<WalletEntryView>> query_wallet_entries(sql::Connection& connection, std::uint32_t limit)
{
    // For example, a limit of 0 asks for 1 row, 20 asks for 20, and 800 asks for 500.
    const std::uint32_t clamped = limit == 0 ? 1 : (limit > kMaxWalletPage ? kMaxWalletPage : limit);
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kNewestPageSql));
    statement.bind(1, static_cast<std::int64_t>(clamped));
    return sql::read_rows(statement, [](const sql::Statement& row) -> Result<WalletEntryView> {
        WalletEntryView view;
        APP_ASSIGN_OR_RETURN(view.id, integer_column(row, 0));
        APP_ASSIGN_OR_RETURN(view.kind, text_column(row, 1));
        APP_ASSIGN_OR_RETURN(std::int64_t amount, integer_column(row, 2));
        // The amount is stored as an integer and handed out as decimal text.
        view.amount_minor = amount_text(amount);
        APP_ASSIGN_OR_RETURN(view.description, text_column(row, 3));
        APP_ASSIGN_OR_RETURN(view.created_at, text_column(row, 4));
        return view;
    });
}

} // namespace app::store
