#pragma once

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"

namespace app::json {

// Reads from a JSON value already in memory (parsed command arguments, a value built by code). Its errors
// carry no position. Object members come in ascending byte order of their keys, each key once, so a
// record read from a value meets no duplicate keys. The value must outlive the walker.
class ValueWalker final : public Reader {
public:
    explicit ValueWalker(const nlohmann::json& value);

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

private:
    struct Frame {
        const nlohmann::json* container;
        std::size_t index; // arrays
        nlohmann::json::object_t::const_iterator member; // objects
    };
    [[nodiscard]] const nlohmann::json& take();

    const nlohmann::json* m_next;
    std::vector<Frame> m_frames;
};

} // namespace app::json
