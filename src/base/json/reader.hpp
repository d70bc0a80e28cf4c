#pragma once

// The pull interface every field and record reader is written against. It has two sources: JSON text
// (TextReader; errors end with " at line {} column {}") and an already parsed JSON value (ValueWalker;
// errors carry no position). A record or a field reader written once over `Reader&` therefore reads both
// stored text and parsed command arguments with the same keys, kinds and error texts.
//
// Each read consumes exactly one value. Every read either succeeds or returns the one error text that
// ends the whole reading: after a failure the reader is left mid-value and must not be used further.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"

namespace app::json {

enum class Kind { Null, Boolean, Number, String, Sequence, Map };

// A JSON number in its class: an integer without fraction or exponent is Unsigned (0 to 2^64-1) or
// Signed (-2^63 to -1); anything with a fraction or an exponent, and an integer beyond those ranges, is
// Float. A value built by code may hold a non-negative integer as Signed as well.
struct Number {
    enum class Class { Unsigned, Signed, Float };
    Class number_class = Class::Unsigned;
    std::uint64_t unsigned_value = 0; // when Unsigned
    std::int64_t signed_value = 0; // when Signed
    double float_value = 0.0; // when Float
};

class Reader {
public:
    virtual ~Reader() = default;

    // The kind of the next value, consuming nothing. From text, a next value that cannot start fails
    // with its syntax error ("EOF while parsing a value", "expected value", "expected `:`", ...).
    [[nodiscard]] virtual Result<Kind> peek_kind() = 0;

    // Scalars. Any other kind fails with "invalid type: {found}, expected {expected}".
    [[nodiscard]] virtual Result<std::string> read_string(std::string_view expected) = 0;
    [[nodiscard]] virtual Result<bool> read_bool(std::string_view expected) = 0;
    [[nodiscard]] virtual Result<Number> read_number(std::string_view expected) = 0;
    // Consumes the next value and returns true when it is null; otherwise consumes nothing.
    [[nodiscard]] virtual Result<bool> consume_null() = 0;

    // Any value, whole (objects keep one member per key, the last one given, in ascending key order).
    [[nodiscard]] virtual Result<nlohmann::json> read_value() = 0;
    // Consumes any value (the text is still checked for syntax and depth).
    [[nodiscard]] virtual Result<void> skip_value() = 0;

    // Sequences: begin_sequence, then next_element() before each element; it returns false (consuming
    // the closing bracket) when the sequence has ended. A value other than a sequence fails with the
    // invalid-type error.
    [[nodiscard]] virtual Result<void> begin_sequence(std::string_view expected) = 0;
    [[nodiscard]] virtual Result<bool> next_element() = 0;
    // Ends a sequence of which a fixed number of elements was read: the closing bracket must follow.
    // From text another element fails with "trailing characters" ("trailing comma" when only "," and
    // "]" follow); from a value with "invalid length {size}, expected fewer elements in array".
    [[nodiscard]] virtual Result<void> end_sequence_exact() = 0;

    // Objects: begin_map, then next_key() before each member; it returns the key (unescaped), after
    // which exactly one read of the member's value follows, or none (consuming the closing brace).
    // From text keys come in document order, repeats included; from a value in ascending byte order.
    [[nodiscard]] virtual Result<void> begin_map(std::string_view expected) = 0;
    [[nodiscard]] virtual Result<std::optional<std::string>> next_key() = 0;

    // The error "invalid type: {found}, expected {expected}" for the next value, consuming it when it is
    // a scalar (its position is the value's last byte; before the bracket for a sequence or map). A
    // scalar that is not even valid JSON yields its syntax error instead.
    [[nodiscard]] virtual std::string invalid_type(std::string_view expected) = 0;
    // `message` with the position of the last byte consumed (from text), or unchanged (from a value).
    // Field readers use it for failures found after reading their value, such as a range or a format.
    [[nodiscard]] virtual std::string error(std::string_view message) const = 0;

protected:
    Reader() = default;
    Reader(const Reader&) = default;
    Reader& operator=(const Reader&) = default;
};

} // namespace app::json
