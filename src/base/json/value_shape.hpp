#pragma once

// What a written JSON value looks like, taken from the same codecs and record declarations that write
// it, so that a program on the other side of the wire (the pages' typed contract) can be checked
// against the writers themselves rather than against a second list kept by hand.
//
// Every field codec says what it writes through `static ValueShape shape()`; a record declaration
// gathers its fields' shapes into a `RecordDescription` (record.hpp). A codec of your own adds one:
//
//     struct SalaryBasisCodec {
//         ...
//         static app::json::ValueShape shape() { return app::json::scalar_shape(app::json::ValueKind::String); }
//     };

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::json {

// The JSON kind of a value as another program sees it.
enum class ValueKind { String, Integer, Number, Boolean, Object, Array, Any };

[[nodiscard]] constexpr std::string_view kind_name(ValueKind kind)
{
    switch (kind) {
    case ValueKind::String:
        return "string";
    case ValueKind::Integer:
        return "integer";
    case ValueKind::Number:
        return "number";
    case ValueKind::Boolean:
        return "boolean";
    case ValueKind::Object:
        return "object";
    case ValueKind::Array:
        return "array";
    case ValueKind::Any:
        break;
    }
    return "any";
}

struct RecordDescription;

// The shape of one written value.
struct ValueShape {
    ValueKind kind = ValueKind::Any;
    // Null may stand instead of the value.
    bool nullable = false;
    // The declared record the value is written by (kind Object), reached through a function so that
    // records may name each other whatever order their declarations are built in.
    const RecordDescription& (*record)() = nullptr;
    // The shape of every element of an array, or of every value of a map (an object with any keys).
    std::shared_ptr<const ValueShape> element;
};

// One key of a written record.
struct FieldDescription {
    std::string key;
    ValueShape value;
    // Written records may leave the key out (instead of writing null).
    bool optional = false;
};

// A declared record as it is written: its name and its keys in writing order.
struct RecordDescription {
    std::string name;
    std::vector<FieldDescription> fields;
};

[[nodiscard]] inline ValueShape scalar_shape(ValueKind kind)
{
    return ValueShape { kind, false, nullptr, nullptr };
}

[[nodiscard]] inline ValueShape array_shape(ValueShape element)
{
    return ValueShape { ValueKind::Array, false, nullptr, std::make_shared<const ValueShape>(std::move(element)) };
}

// An object whose keys are data (a map), every value of the shape `value`.
[[nodiscard]] inline ValueShape map_shape(ValueShape value)
{
    return ValueShape { ValueKind::Object, false, nullptr, std::make_shared<const ValueShape>(std::move(value)) };
}

[[nodiscard]] inline ValueShape nullable_shape(ValueShape shape)
{
    shape.nullable = true;
    return shape;
}

} // namespace app::json
