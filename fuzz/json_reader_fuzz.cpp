// Feeds arbitrary bytes to the JSON reader, the record reader (from text and from the parsed value) and
// the writer. Besides crashes and sanitizer reports it checks what must always hold: an accepted
// document writes to text that reads back to the same value, and a failure from text names a position.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "fuzz_entry.hpp"

namespace fuzz_records {

struct Leaf {
    std::string text;
    std::optional<double> ratio;
};

struct Doc {
    std::uint32_t version = 0;
    std::optional<std::int64_t> amount;
    std::vector<Leaf> leaves;
    std::map<std::string, std::uint64_t> counts;
    bool flag = false;
    std::optional<std::string> tail;
};

const app::json::RecordDecl<Leaf>& json_record(app::json::Tag<Leaf>);
const app::json::RecordDecl<Doc>& json_record(app::json::Tag<Doc>);

const app::json::RecordDecl<Leaf>& json_record(app::json::Tag<Leaf>)
{
    static const app::json::RecordDecl<Leaf> decl { "Leaf",
        { app::json::required("text", &Leaf::text), app::json::optional("ratio", &Leaf::ratio) } };
    return decl;
}

const app::json::RecordDecl<Doc>& json_record(app::json::Tag<Doc>)
{
    namespace j = app::json;
    static const j::RecordDecl<Doc> decl { "Doc",
        {
            j::required("version", &Doc::version),
            j::optional("amount", &Doc::amount),
            j::required("leaves", &Doc::leaves),
            j::defaulted("counts", &Doc::counts, std::map<std::string, std::uint64_t> {}),
            j::defaulted("flag", &Doc::flag, false),
            j::optional_trailing("tail", &Doc::tail),
        } };
    return decl;
}

} // namespace fuzz_records

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto value = app::json::parse_value(text);
    if (value) {
        const std::string written = app::json::write_value(*value);
        auto again = app::json::parse_value(written);
        require(again.has_value());
        require(app::json::write_value(*again) == written);
        auto from_value = app::json::read_record<fuzz_records::Doc>(*value);
        if (from_value)
            require(app::json::read_record<fuzz_records::Doc>(app::json::write_record(*from_value)).has_value());
    } else {
        require(value.error().find(" at line ") != std::string::npos);
    }

    auto from_text = app::json::read_record<fuzz_records::Doc>(text);
    if (from_text) {
        // What reads as a record from text is valid JSON, and what it read writes and reads back.
        require(value.has_value());
        require(app::json::read_record<fuzz_records::Doc>(app::json::write_record(*from_text)).has_value());
    } else {
        require(from_text.error().find(" at line ") != std::string::npos);
    }
    return 0;
}
