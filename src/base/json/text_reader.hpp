#pragma once

#include <cstddef>
#include <string_view>

#include "base/json/reader.hpp"

namespace app::json {

// Reads JSON text (UTF-8; white space is only space, tab, line feed and carriage return). Errors end
// with " at line {L} column {C}": L is 1 + the line feeds before the failure, C the byte column of the
// offending byte (the last byte of a scalar for type and value errors, the closing bracket for missing
// fields and short arrays, the end of the last line at end of input). Arrays and objects nest at most
// 127 deep across the whole text, nested record readers included; opening a 128th level fails with
// "recursion limit exceeded". The text must outlive the reader.
class TextReader final : public Reader {
public:
    explicit TextReader(std::string_view text);

    [[nodiscard]] Result<Kind> peek_kind() override;
    [[nodiscard]] Result<std::string> read_string(std::string_view expected) override;
    [[nodiscard]] Result<bool> read_bool(std::string_view expected) override;
    [[nodiscard]] Result<Number> read_number(std::string_view expected) override;
    [[nodiscard]] Result<bool> consume_null() override;
    [[nodiscard]] Result<nlohmann::json> read_value() override;
    [[nodiscard]] Result<void> skip_value() override;
    [[nodiscard]] Result<void> begin_sequence(std::string_view expected) override;
    [[nodiscard]] Result<bool> next_element() override;
    [[nodiscard]] Result<void> end_sequence_exact() override;
    [[nodiscard]] Result<void> begin_map(std::string_view expected) override;
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] std::string invalid_type(std::string_view expected) override;
    [[nodiscard]] std::string error(std::string_view message) const override;

    // Ends a document: only white space may follow its value, else "trailing characters".
    [[nodiscard]] Result<void> finish();

    // The error text for `message` at byte offset `end` (the count of bytes up to and including the
    // offending byte).
    [[nodiscard]] std::string error_at(std::string_view message, std::size_t end) const;

private:
    [[nodiscard]] Result<void> prepare_value();
    [[nodiscard]] Result<void> open_container();
    [[nodiscard]] Result<std::string> scan_string();
    [[nodiscard]] Result<Number> scan_number();
    [[nodiscard]] Result<void> scan_literal(std::string_view literal);
    [[nodiscard]] Result<nlohmann::json> parse_any();
    void skip_white_space();
    [[nodiscard]] std::string peek_error(std::string_view message) const;

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;
    // A key was read and its ":" is still to come before the member's value.
    bool m_after_key = false;
    // The innermost open container has had no element or member yet.
    bool m_first = false;
};

} // namespace app::json
