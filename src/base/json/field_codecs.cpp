/*
 * Reads one JSON number from the Reader and returns it as an unsigned, signed or double result.
 * The integer readers refuse a value outside [min, max] with an invalid-value error and a float
 * with an invalid-type error. Both errors go through r.error, so a text source adds its position.
 * The double reader accepts all three number classes.
 */
#include "base/json/field_codecs.hpp"

namespace app::json {

Result<std::uint64_t> read_unsigned(Reader& r, std::uint64_t max, std::string_view expected)
{
    APP_ASSIGN_OR_RETURN(Number n, r.read_number(expected));
    switch (n.number_class) {
    case Number::Class::Unsigned:
        if (n.unsigned_value > max)
            return fail(r.error(invalid_value_error(found_unsigned(n.unsigned_value), expected)));
        return n.unsigned_value;
    case Number::Class::Signed:
        // A Signed number may also hold a non-negative value. A negative value is refused before
        // the cast, so the cast never wraps.
        if (n.signed_value < 0 || static_cast<std::uint64_t>(n.signed_value) > max)
            return fail(r.error(invalid_value_error(found_signed(n.signed_value), expected)));
        return static_cast<std::uint64_t>(n.signed_value);
    case Number::Class::Float:
        break;
    }
    // Only reached for Float, which includes integers beyond the 64-bit ranges. These get the type
    // error rather than the value error.
    return fail(r.error(invalid_type_error(found_float(n.float_value), expected)));
}

Result<std::int64_t> read_signed(Reader& r, std::int64_t min, std::int64_t max, std::string_view expected)
{
    APP_ASSIGN_OR_RETURN(Number n, r.read_number(expected));
    switch (n.number_class) {
    case Number::Class::Unsigned:
        // Comparing as unsigned keeps values above INT64_MAX from turning negative. For example,
        // 2^63 against INT64_MAX is refused.
        if (n.unsigned_value > static_cast<std::uint64_t>(max))
            return fail(r.error(invalid_value_error(found_unsigned(n.unsigned_value), expected)));
        return static_cast<std::int64_t>(n.unsigned_value);
    case Number::Class::Signed:
        if (n.signed_value < min || n.signed_value > max)
            return fail(r.error(invalid_value_error(found_signed(n.signed_value), expected)));
        return n.signed_value;
    case Number::Class::Float:
        break;
    }
    return fail(r.error(invalid_type_error(found_float(n.float_value), expected)));
}

Result<double> read_float(Reader& r, std::string_view expected)
{
    APP_ASSIGN_OR_RETURN(Number n, r.read_number(expected));
    switch (n.number_class) {
    case Number::Class::Unsigned:
        // Integers above 2^53 round to the nearest double.
        return static_cast<double>(n.unsigned_value);
    case Number::Class::Signed:
        return static_cast<double>(n.signed_value);
    case Number::Class::Float:
        break;
    }
    return n.float_value;
}

} // namespace app::json
