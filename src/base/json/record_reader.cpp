#include "base/json/record_reader.hpp"

#include <array>
#include <utility>
#include <vector>

#include "base/json/errors.hpp"

namespace app::json {

RecordShape::RecordShape(
    std::string name, std::vector<std::string> keys, std::vector<FieldKind> kinds, UnknownKeys unknown)
    : m_name(std::move(name))
    , m_keys(std::move(keys))
    , m_kinds(std::move(kinds))
    , m_unknown(unknown)
    , m_expected_struct(struct_expectation(m_name))
    , m_expected_length(struct_length_expectation(m_name, m_keys.size()))
{
}

std::size_t RecordShape::find(std::string_view key) const
{
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return i;
    }
    return m_keys.size();
}

namespace {

// Which keys of one record were met. Records have a few dozen keys at most, so the marks live on the
// stack; a record with more keeps them on the heap.
class SeenKeys {
public:
    explicit SeenKeys(std::size_t count)
    {
        if (count > kInline)
            m_more.resize(count, false);
    }
    [[nodiscard]] bool test(std::size_t index) const { return m_more.empty() ? m_inline[index] : m_more[index]; }
    void set(std::size_t index)
    {
        if (m_more.empty())
            m_inline[index] = true;
        else
            m_more[index] = true;
    }

private:
    static constexpr std::size_t kInline = 64;
    std::array<bool, kInline> m_inline {};
    std::vector<bool> m_more;
};

Result<void> read_object_form(Reader& r, const RecordShape& shape, FieldSink& sink)
{
    const std::size_t count = shape.keys().size();
    SeenKeys seen(count);
    while (true) {
        APP_ASSIGN_OR_RETURN(std::optional<std::string> key, r.next_key());
        if (!key)
            break;
        const std::size_t index = shape.find(*key);
        if (index == count) {
            if (shape.unknown_keys() == UnknownKeys::Skip) {
                APP_TRY(r.skip_value());
                continue;
            }
            return fail(r.error(unknown_field_error(*key, shape.keys())));
        }
        if (seen.test(index))
            return fail(r.error(duplicate_field_error(*key)));
        seen.set(index);
        APP_TRY(sink.read_field(index, r));
    }
    // Only after the whole object: a type error anywhere in it is reported before a missing key.
    for (std::size_t i = 0; i < count; ++i) {
        if (seen.test(i))
            continue;
        if (shape.kinds()[i] == FieldKind::Required)
            return fail(r.error(missing_field_error(shape.keys()[i])));
        sink.set_absent(i);
    }
    return {};
}

Result<void> read_array_form(Reader& r, const RecordShape& shape, FieldSink& sink)
{
    const std::size_t count = shape.keys().size();
    for (std::size_t i = 0; i < count; ++i) {
        APP_ASSIGN_OR_RETURN(bool more, r.next_element());
        if (more) {
            APP_TRY(sink.read_field(i, r));
            continue;
        }
        // The array ended early: fields that may be left off take their default or none; the first
        // one that may not names its position in the length error.
        for (std::size_t j = i; j < count; ++j) {
            const FieldKind kind = shape.kinds()[j];
            if (kind != FieldKind::Defaulted && kind != FieldKind::OptionalTrailing)
                return fail(r.error(invalid_length_error(j, shape.expected_length())));
            sink.set_absent(j);
        }
        return {};
    }
    return r.end_sequence_exact();
}

} // namespace

Result<void> read_record_fields(Reader& r, const RecordShape& shape, FieldSink& sink)
{
    APP_ASSIGN_OR_RETURN(Kind kind, r.peek_kind());
    if (kind == Kind::Map) {
        APP_TRY(r.begin_map(shape.expected_struct()));
        return read_object_form(r, shape, sink);
    }
    if (kind == Kind::Sequence) {
        APP_TRY(r.begin_sequence(shape.expected_struct()));
        return read_array_form(r, shape, sink);
    }
    return fail(r.invalid_type(shape.expected_struct()));
}

} // namespace app::json
