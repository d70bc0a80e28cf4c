/*
 * Formats a double as the shortest decimal that reads back to the same value. It takes the
 * mantissa digits and exponent from to_chars in scientific form. It then lays them out in plain
 * notation for exponents -5 to 15, and in exponent notation otherwise. A non-finite value becomes
 * null. format_double returns what append_double appends.
 */
#include "base/json/float_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace app::json {

void append_double(std::string& out, double value, WholeValues whole)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The shortest round-trip digits come from to_chars in scientific form ("d.ddde±x"); the layout of
    // plain or exponent notation is ours.
    std::array<char, 64> buf {};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    (void)ec; // 64 bytes always hold a double in scientific form.
    std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));

    // The sign is written first so that the parsing below sees a bare mantissa. Negative zero
    // therefore gives "-0.0".
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e_pos = text.find('e');
    std::string digits;
    // The digits are the mantissa without its point. For example, "1.234e-05" gives "1234" with
    // exponent -5.
    digits += text[0];
    if (e_pos > 1)
        digits.append(text.substr(2, e_pos - 2));
    int exponent = 0;
    std::string_view exp_text = text.substr(e_pos + 1);
    if (!exp_text.empty() && exp_text.front() == '+')
        exp_text.remove_prefix(1);
    // Leading zeros and a minus sign parse directly: "-05" gives -5.
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    const auto count = static_cast<int>(digits.size());
    if (exponent >= -5 && exponent < 16) {
        if (exponent >= 0) {
            const int int_digits = exponent + 1;
            // For 1e15: digits "1", exponent 15, int_digits 16, giving "1" plus 15 zeros. For
            // 1234.5: count 5 exceeds int_digits 4, giving "1234.5".
            if (count <= int_digits) {
                out += digits;
                out.append(static_cast<std::size_t>(int_digits - count), '0');
                if (whole == WholeValues::PointZero)
                    out += ".0";
            } else {
                out.append(digits, 0, static_cast<std::size_t>(int_digits));
                out += '.';
                out.append(digits, static_cast<std::size_t>(int_digits));
            }
        } else {
            // For exponent -5 and digits "1234", this writes "0." plus four zeros plus the digits:
            // "0.00001234".
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return;
    }
    // For 1.5e-7 this gives "1.5e-7". to_string writes no "+" and no leading zeros.
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exponent);
}

std::string format_double(double value, WholeValues whole)
{
    std::string out;
    append_double(out, value, whole);
    return out;
}

} // namespace app::json
