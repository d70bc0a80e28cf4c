#pragma once

#include <string>

namespace app::json {

// Appends `value` as the shortest decimal that reads back to the same double. Whole values in plain
// notation end in ".0". Plain notation is used while the decimal point stands at most 16 digits after the
// first significant digit (up to 1e15: "1000000000000000.0") or at most 4 zeros before it ("0.00001234");
// otherwise exponent notation without "+" or leading zeros ("1e16", "1.5e-7", "5e-324"). Negative zero
// is "-0.0". A non-finite value has no JSON form and is written as null.
//
// `WholeValues::Bare` drops that ".0" ("1", "0", "-0"), for files whose readers take any JSON number
// and want the shortest text that reads back to the same double.
enum class WholeValues { PointZero, Bare };
void append_double(std::string& out, double value, WholeValues whole = WholeValues::PointZero);
[[nodiscard]] std::string format_double(double value, WholeValues whole = WholeValues::PointZero);

} // namespace app::json
