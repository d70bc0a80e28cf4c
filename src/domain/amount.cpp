#include "domain/amount.hpp"

namespace app::domain {

namespace {

constexpr std::size_t kMaxAmountDigits = 16;

} // namespace

Result<std::uint64_t> parse_minor_amount(std::string_view text)
{
    // The form is checked on bytes before any arithmetic, so no text can overflow the reading:
    // 16 digits stay below 10^16, far inside 64 bits.
    const bool canonical = !text.empty() && text.size() <= kMaxAmountDigits
        && text.find_first_not_of("0123456789") == std::string_view::npos && !(text.size() >= 2 && text.front() == '0');
    if (!canonical)
        return fail("金额必须为规范的非负整数分。");

    std::uint64_t value = 0;
    for (const char digit : text)
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > kMaxAmountMinor)
        return fail("金额超出范围。");
    return value;
}

std::string default_zero_amount()
{
    return "0";
}

} // namespace app::domain
