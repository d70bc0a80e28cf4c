#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace app::domain {

// The largest amount of minor units (1/100 yuan) any text or total may carry.
inline constexpr std::uint64_t kMaxAmountMinor = 9'000'000'000'000'000;

// Reads an amount text: 1 to 16 ASCII digits, no leading zero unless the text is "0", at most
// kMaxAmountMinor. Amounts travel as text so that no page ever rounds them through a float.
// Fails with "金额必须为规范的非负整数分。" for the form and "金额超出范围。" for the value.
[[nodiscard]] Result<std::uint64_t> parse_minor_amount(std::string_view text);

// The amount text "0": what a wallet's task earnings read as when an older record lacks them.
std::string default_zero_amount();

} // namespace app::domain
