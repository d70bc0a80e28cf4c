/*
 * Declares the Entry record once and routes every writer and reader through the generic JSON
 * record helpers, so all forms share one key list.
 */
#include "store/entry_json.hpp"

#include "base/time/instant_json.hpp"

namespace app::store {

namespace j = app::json;

const j::RecordDecl<Entry>& json_record(j::Tag<Entry>)
{
    // Built on the first call only. The order of the fields below is the order the keys are
    // written and the array form is read.
    static const j::RecordDecl<Entry> decl { "Entry",
        {
            j::required("id", &Entry::id),
            j::required("sourceKey", &Entry::source_key),
            j::required("kind", &Entry::kind),
            j::required("amount", &Entry::amount),
            j::required("description", &Entry::description),
            j::required("createdAt", &Entry::created_at, InstantCodec {}),
            j::optional("itemId", &Entry::item_id),
            j::optional("requestId", &Entry::request_id),
            j::optional("dayKey", &Entry::day_key),
        } };
    return decl;
}

std::string write_entry_json(const Entry& entry)
{
    return j::write_record(entry);
}
void write_entry_json(const Entry& entry, j::JsonWriter& writer)
{
    j::write_record(writer, entry);
}
nlohmann::json entry_to_json_value(const Entry& entry)
{
    return j::record_to_value(entry);
}
Result<Entry> read_entry(j::Reader& reader)
{
    return j::read_record<Entry>(reader);
}
Result<Entry> read_entry(std::string_view text)
{
    return j::read_from_text<Entry>(text);
}

} // namespace app::store
