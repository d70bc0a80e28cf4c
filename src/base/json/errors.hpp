#pragma once

// The texts of every JSON reader error. Callers show them to the user unchanged (often behind their own
// prefix), so each one is fixed byte for byte; build them only through these functions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace app::json {

// Syntax errors of JSON text. A reader from text appends " at line {} column {}" to them.
inline constexpr char kEofWhileParsingList[] = "EOF while parsing a list";
inline constexpr char kEofWhileParsingObject[] = "EOF while parsing an object";
inline constexpr char kEofWhileParsingString[] = "EOF while parsing a string";
inline constexpr char kEofWhileParsingValue[] = "EOF while parsing a value";
inline constexpr char kExpectedColon[] = "expected `:`";
inline constexpr char kExpectedListCommaOrEnd[] = "expected `,` or `]`";
inline constexpr char kExpectedObjectCommaOrEnd[] = "expected `,` or `}`";
inline constexpr char kExpectedIdent[] = "expected ident";
inline constexpr char kExpectedValue[] = "expected value";
inline constexpr char kInvalidEscape[] = "invalid escape";
inline constexpr char kInvalidNumber[] = "invalid number";
inline constexpr char kNumberOutOfRange[] = "number out of range";
inline constexpr char kInvalidUnicodeCodePoint[] = "invalid unicode code point";
inline constexpr char kKeyMustBeAString[] = "key must be a string";
inline constexpr char kLoneLeadingSurrogate[] = "lone leading surrogate in hex escape";
inline constexpr char kUnexpectedEndOfHexEscape[] = "unexpected end of hex escape";
inline constexpr char kTrailingComma[] = "trailing comma";
inline constexpr char kTrailingCharacters[] = "trailing characters";
inline constexpr char kRecursionLimitExceeded[] = "recursion limit exceeded";
inline constexpr char kControlCharacterInString[] = "control character (\\u0000-\\u001F) found while parsing a string";

// Expectation texts of the built-in field readers.
inline constexpr char kExpectString[] = "a string";
inline constexpr char kExpectBoolean[] = "a boolean";
inline constexpr char kExpectSequence[] = "a sequence";
inline constexpr char kExpectMap[] = "a map";
inline constexpr char kExpectU32[] = "u32";
inline constexpr char kExpectU64[] = "u64";
inline constexpr char kExpectI8[] = "i8";
inline constexpr char kExpectI32[] = "i32";
inline constexpr char kExpectI64[] = "i64";
inline constexpr char kExpectF64[] = "f64";
inline constexpr char kExpectFewerElements[] = "fewer elements in array";

// "unknown field `{key}`, expected {list}": the list names `keys` in declared order, each in backquotes:
// "one of `a`, `b`, `c`" for three or more, "`a` or `b`" for two, "`a`" for one.
[[nodiscard]] std::string unknown_field_error(std::string_view key, std::span<const std::string> keys);
// The "{list}" part of the unknown-field error alone, so a record can build it once.
[[nodiscard]] std::string expected_keys_text(std::span<const std::string> keys);
[[nodiscard]] std::string duplicate_field_error(std::string_view key);
[[nodiscard]] std::string missing_field_error(std::string_view key);
// "invalid type: {found}, expected {expected}".
[[nodiscard]] std::string invalid_type_error(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}".
[[nodiscard]] std::string invalid_value_error(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}".
[[nodiscard]] std::string invalid_length_error(std::size_t length, std::string_view expected);
// "struct {name}" and "struct {name} with {count} elements".
[[nodiscard]] std::string struct_expectation(std::string_view name);
[[nodiscard]] std::string struct_length_expectation(std::string_view name, std::size_t count);

// The "found" part of the invalid-type and invalid-value errors:
// "null", "boolean `true`", "integer `5`", "floating point `2.0`" (written as the writer writes floats),
// "string \"text\"" (with \" \\ \n \r \t escaped and other control characters as \u{1b}),
// "sequence" and "map".
[[nodiscard]] std::string found_null();
[[nodiscard]] std::string found_boolean(bool value);
[[nodiscard]] std::string found_unsigned(std::uint64_t value);
[[nodiscard]] std::string found_signed(std::int64_t value);
[[nodiscard]] std::string found_float(double value);
[[nodiscard]] std::string found_string(std::string_view value);
[[nodiscard]] std::string found_sequence();
[[nodiscard]] std::string found_map();
// The found text of any value (a value walker's view of what it met).
[[nodiscard]] std::string describe_found(const nlohmann::json& value);
// The found text of a value that must not be repeated (a typed secret): its kind alone, "null",
// "boolean", "integer", "floating point", "string", "sequence" or "map".
[[nodiscard]] std::string describe_found_kind(const nlohmann::json& value);

} // namespace app::json
