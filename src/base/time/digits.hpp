#pragma once

#include <cstdint>
#include <string>

namespace app::time_detail {

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr unsigned digit_value(char c)
{
    return static_cast<unsigned>(c - '0');
}

// Appends `value` in decimal, zero-padded on the left to `width` digits.
inline void append_padded(std::string& out, std::uint64_t value, int width)
{
    char buffer[24];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = length; i < width; ++i)
        out.push_back('0');
    while (length > 0)
        out.push_back(buffer[--length]);
}

// Years 0000 to 9999 are written with four digits; any other year (only reachable by arithmetic far
// outside the supported range) keeps its sign so it is never mistaken for a year inside it.
inline void append_year(std::string& out, std::int64_t year)
{
    if (year < 0) {
        out.push_back('-');
        append_padded(out, static_cast<std::uint64_t>(-year), 4);
        return;
    }
    if (year > 9999)
        out.push_back('+');
    append_padded(out, static_cast<std::uint64_t>(year), 4);
}

} // namespace app::time_detail
