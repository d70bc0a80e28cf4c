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
inline constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
inline constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
inline constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicodeCodePoint = "invalid unicode code point";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimitExceeded = "recursion limit exceeded";
inline constexpr std::string_view kControlCharacterInString
    = "control character (\\u0000-\\u001F) found while parsing a string";

// Expectation texts of the built-in field readers.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectU32 = "u32";
inline constexpr std::string_view kExpectU64 = "u64";
inline constexpr std::string_view kExpectI32 = "i32";
inline constexpr std::string_view kExpectI64 = "i64";
inline constexpr std::string_view kExpectF64 = "f64";
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";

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

} // namespace app::json
