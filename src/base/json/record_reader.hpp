#pragma once

// The one algorithm of record reading, shared by every declared record and both sources. Records are
// declared with record.hpp; this header is what that declaration runs on.

#include <cstddef>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/result.hpp"

namespace app::json {

enum class FieldKind {
    // Absent: "missing field `{key}`"; null: the invalid-type error "null". Must stand in the array form.
    Required,
    // Absent or null: none. In the array form it must stand, as null when none.
    Optional,
    // Like Optional, and the array form may also leave it off at the end.
    OptionalTrailing,
    // Absent: the default, in both forms; null: the invalid-type error "null".
    Defaulted,
};

// Keys of the object form that the record does not define: refused with the unknown-field error, or
// read and skipped (only for documents whose format expects foreign keys).
enum class UnknownKeys { Refuse, Skip };

// What the algorithm needs to know of a record: its name for the error texts, and its keys with their
// kinds in declared order.
class RecordShape {
public:
    RecordShape(std::string name, std::vector<std::string> keys, std::vector<FieldKind> kinds, UnknownKeys unknown);

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] const std::vector<std::string>& keys() const { return m_keys; }
    [[nodiscard]] const std::vector<FieldKind>& kinds() const { return m_kinds; }
    [[nodiscard]] UnknownKeys unknown_keys() const { return m_unknown; }
    // "struct {name}" and "struct {name} with {count} elements".
    [[nodiscard]] const std::string& expected_struct() const { return m_expected_struct; }
    [[nodiscard]] const std::string& expected_length() const { return m_expected_length; }
    // Index of `key` in declared order, or keys().size() when the record does not define it.
    [[nodiscard]] std::size_t find(std::string_view key) const;

private:
    std::string m_name;
    std::vector<std::string> m_keys;
    std::vector<FieldKind> m_kinds;
    UnknownKeys m_unknown;
    std::string m_expected_struct;
    std::string m_expected_length;
};

// Receives the fields of one record as the algorithm meets them.
class FieldSink {
public:
    // Reads the value of field `index` (exactly one value) into the record being built.
    [[nodiscard]] virtual Result<void> read_field(std::size_t index, Reader& r) = 0;
    // Field `index` did not occur and is not required: sets its default or none.
    virtual void set_absent(std::size_t index) = 0;

protected:
    FieldSink() = default;
    FieldSink(const FieldSink&) = default;
    FieldSink& operator=(const FieldSink&) = default;
    ~FieldSink() = default;
};

// Reads one record, in object form or array form, from the next value of `r`:
// - object form: keys in the order the source gives them; an undefined key fails with the unknown-field
//   error (its value unread), a repeated key with "duplicate field `{key}`", a field's failure ends the
//   reading; after the closing brace the first required key in declared order that did not occur fails
//   with "missing field `{key}`", and the other absent keys take their default or none;
// - array form: values in declared order; when the array ends early, the first left-off field that has
//   no default (Defaulted or OptionalTrailing) fails with "invalid length {its index}, expected struct
//   {Name} with {N} elements"; one value too many fails as Reader::end_sequence_exact says;
// - anything else: "invalid type: {found}, expected struct {Name}".
[[nodiscard]] Result<void> read_record_fields(Reader& r, const RecordShape& shape, FieldSink& sink);

} // namespace app::json
