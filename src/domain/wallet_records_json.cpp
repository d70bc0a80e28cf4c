/*
 * Declares the keys of Wallet, Growth and Equipment and builds their readers, text writers, value
 * writers and key lookups on those declarations through the generic record helpers. Each
 * declaration is a function-local static built on first use. Both the readers and the key lookups
 * read the same declaration, so a key added to a declaration is at once readable, written and
 * found by its lookup.
 */
#include "domain/wallet_records_json.hpp"

#include "base/json/errors.hpp"
#include "domain/amount.hpp"

namespace app::domain {

namespace j = app::json;

const j::RecordDecl<Wallet>& json_record(j::Tag<Wallet>)
{
    // Task earnings came later than the other totals; older snapshots lack them.
    static const j::RecordDecl<Wallet> decl { "Wallet",
        {
            j::required("balanceMinor", &Wallet::balance_minor),
            j::required("earnedMinor", &Wallet::earned_minor),
            j::required("spentMinor", &Wallet::spent_minor),
            j::defaulted("taskEarnedMinor", &Wallet::task_earned_minor, default_zero_amount()),
        } };
    return decl;
}

const j::RecordDecl<Growth>& json_record(j::Tag<Growth>)
{
    // The split of today's points into work and care tasks came later; older snapshots lack it.
    static const j::RecordDecl<Growth> decl { "Growth",
        {
            j::required("todayPoints", &Growth::today_points),
            j::required("totalPoints", &Growth::total_points),
            j::required("level", &Growth::level),
            j::required("progress", &Growth::progress),
            j::defaulted("workTodayPoints", &Growth::work_today_points, std::uint64_t { 0 }),
            j::defaulted("taskTodayPoints", &Growth::task_today_points, std::uint64_t { 0 }),
        } };
    return decl;
}

const j::RecordDecl<Equipment>& json_record(j::Tag<Equipment>)
{
    // The clothes slot came last, so only it may be missing from the end of an array.
    static const j::RecordDecl<Equipment> decl { "Equipment",
        {
            j::required("skin", &Equipment::skin),
            j::optional("head", &Equipment::head),
            j::optional("neck", &Equipment::neck),
            j::optional("face", &Equipment::face),
            j::optional_trailing("clothes", &Equipment::clothes),
        } };
    return decl;
}

namespace {

// Looks up a key in the record's declared shape and returns its index; this serves callers that
// route one key at a time to a field without reading the whole record.
template<typename T> Result<std::size_t> visit_field(std::string_view key)
{
    const j::RecordShape& shape = json_record(j::Tag<T> {}).shape();
    const std::size_t index = shape.find(key);
    // find signals a miss by returning one past the last index, so the size of the key list is the
    // not-found value. For example, on Wallet "spentMinor" gives 2, while "spent" gives the error
    // listing all four keys.
    if (index == shape.keys().size())
        return fail(j::unknown_field_error(key, shape.keys()));
    return index;
}

} // namespace

// The three readers share one generic path, so strictness, key order and array length follow from
// the declarations above and are not coded here.
Result<Wallet> read_wallet(j::Reader& reader)
{
    return j::read_record<Wallet>(reader);
}
Result<Growth> read_growth(j::Reader& reader)
{
    return j::read_record<Growth>(reader);
}
Result<Equipment> read_equipment(j::Reader& reader)
{
    return j::read_record<Equipment>(reader);
}

void write_wallet_json(const Wallet& wallet, j::JsonWriter& writer)
{
    j::write_record(writer, wallet);
}
void write_growth_json(const Growth& growth, j::JsonWriter& writer)
{
    j::write_record(writer, growth);
}
void write_equipment_json(const Equipment& equipment, j::JsonWriter& writer)
{
    j::write_record(writer, equipment);
}

// Builds a value and not text, so a caller can merge it into a larger reply before serialising.
nlohmann::json wallet_to_json_value(const Wallet& wallet)
{
    return j::record_to_value(wallet);
}
nlohmann::json growth_to_json_value(const Growth& growth)
{
    return j::record_to_value(growth);
}
nlohmann::json equipment_to_json_value(const Equipment& equipment)
{
    return j::record_to_value(equipment);
}

Result<std::size_t> visit_wallet_field(std::string_view key)
{
    return visit_field<Wallet>(key);
}
Result<std::size_t> visit_growth_field(std::string_view key)
{
    return visit_field<Growth>(key);
}
Result<std::size_t> visit_equipment_field(std::string_view key)
{
    return visit_field<Equipment>(key);
}

} // namespace app::domain
