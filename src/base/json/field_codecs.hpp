#pragma once

// How one C++ type is read from and written to JSON. `FieldCodec<T>` has four static functions:
//
//     static Result<T> read(Reader& r);                  // reads exactly one value
//     static void write(JsonWriter& w, const T& v);      // writes one value
//     static nlohmann::json to_value(const T& v);        // the same as a JSON value
//     static ValueShape shape();                         // what it writes, for describing records
//
// Built in: std::string ("a string"), bool ("a boolean"), std::uint32_t ("u32"), std::uint64_t ("u64"),
// std::int8_t ("i8"), std::int32_t ("i32"), std::int64_t ("i64"), double ("f64"; any number, integers converted),
// std::vector<T> ("a sequence"; elements in order), std::map<std::string, T> ("a map"; any string key,
// ascending byte order, the last value of a repeated key wins), std::optional<T> (null reads as none
// and none writes as null), nlohmann::json (any value, kept whole) and every declared record (record.hpp).
//
// An integer field refuses a float ("invalid type: floating point `1.0`, expected u32", also for an
// integer beyond the 64-bit ranges, which reads as a float) and an integer outside its range
// ("invalid value: integer `-1`, expected u32").
//
// A type of your own (an enum spelled as a string, an amount kept as text) gets a codec by specializing
// FieldCodec, or a single field gets one by passing a codec object to its declaration (record.hpp):
//
//     struct SalaryBasisCodec {
//         static app::Result<SalaryBasis> read(app::json::Reader& r)
//         {
//             APP_ASSIGN_OR_RETURN(auto text, r.read_string(app::json::kExpectString));
//             if (auto basis = parse_salary_basis(text)) return *basis;
//             return app::fail(r.error("薪资口径无效。")); // positioned at the string's last byte
//         }
//         static void write(app::json::JsonWriter& w, SalaryBasis b) { w.value(to_text(b)); }
//         static nlohmann::json to_value(SalaryBasis b) { return to_text(b); }
//         static app::json::ValueShape shape() { return app::json::scalar_shape(app::json::ValueKind::String); }
//     };

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/errors.hpp"
#include "base/json/reader.hpp"
#include "base/json/value_shape.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"

namespace app::json {

template<typename T> struct FieldCodec; // no generic form: every readable type has a specialization

// Integer and float readers with the range and type rules above; `expected` names the field's type.
[[nodiscard]] Result<std::uint64_t> read_unsigned(Reader& r, std::uint64_t max, std::string_view expected);
[[nodiscard]] Result<std::int64_t> read_signed(
    Reader& r, std::int64_t min, std::int64_t max, std::string_view expected);
[[nodiscard]] Result<double> read_float(Reader& r, std::string_view expected);

template<> struct FieldCodec<std::string> {
    static Result<std::string> read(Reader& r) { return r.read_string(kExpectString); }
    static void write(JsonWriter& w, const std::string& v) { w.value(v); }
    static nlohmann::json to_value(const std::string& v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::String); }
};

template<> struct FieldCodec<bool> {
    static Result<bool> read(Reader& r) { return r.read_bool(kExpectBoolean); }
    static void write(JsonWriter& w, bool v) { w.value(v); }
    static nlohmann::json to_value(bool v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Boolean); }
};

template<> struct FieldCodec<std::uint32_t> {
    static Result<std::uint32_t> read(Reader& r)
    {
        return read_unsigned(r, UINT32_MAX, kExpectU32).map([](std::uint64_t v) {
            return static_cast<std::uint32_t>(v);
        });
    }
    static void write(JsonWriter& w, std::uint32_t v) { w.value(v); }
    static nlohmann::json to_value(std::uint32_t v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Integer); }
};

template<> struct FieldCodec<std::uint64_t> {
    static Result<std::uint64_t> read(Reader& r) { return read_unsigned(r, UINT64_MAX, kExpectU64); }
    static void write(JsonWriter& w, std::uint64_t v) { w.value(v); }
    static nlohmann::json to_value(std::uint64_t v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Integer); }
};

template<> struct FieldCodec<std::int32_t> {
    static Result<std::int32_t> read(Reader& r)
    {
        return read_signed(r, INT32_MIN, INT32_MAX, kExpectI32).map([](std::int64_t v) {
            return static_cast<std::int32_t>(v);
        });
    }
    static void write(JsonWriter& w, std::int32_t v) { w.value(v); }
    static nlohmann::json to_value(std::int32_t v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Integer); }
};

// A small signed number (a facing of -1 or 1), read within the i8 range.
template<> struct FieldCodec<std::int8_t> {
    static Result<std::int8_t> read(Reader& r)
    {
        return read_signed(r, INT8_MIN, INT8_MAX, kExpectI8).map([](std::int64_t v) {
            return static_cast<std::int8_t>(v);
        });
    }
    static void write(JsonWriter& w, std::int8_t v) { w.value(v); }
    static nlohmann::json to_value(std::int8_t v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Integer); }
};

template<> struct FieldCodec<std::int64_t> {
    static Result<std::int64_t> read(Reader& r) { return read_signed(r, INT64_MIN, INT64_MAX, kExpectI64); }
    static void write(JsonWriter& w, std::int64_t v) { w.value(v); }
    static nlohmann::json to_value(std::int64_t v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Integer); }
};

template<> struct FieldCodec<double> {
    static Result<double> read(Reader& r) { return read_float(r, kExpectF64); }
    static void write(JsonWriter& w, double v) { w.value(v); }
    static nlohmann::json to_value(double v) { return v; }
    static ValueShape shape() { return scalar_shape(ValueKind::Number); }
};

template<> struct FieldCodec<nlohmann::json> {
    static Result<nlohmann::json> read(Reader& r) { return r.read_value(); }
    static void write(JsonWriter& w, const nlohmann::json& v) { w.value(v); }
    static nlohmann::json to_value(const nlohmann::json& v) { return v; }
    // Any value, null included.
    static ValueShape shape() { return nullable_shape(scalar_shape(ValueKind::Any)); }
};

template<typename T> struct FieldCodec<std::optional<T>> {
    static Result<std::optional<T>> read(Reader& r)
    {
        APP_ASSIGN_OR_RETURN(bool is_null, r.consume_null());
        if (is_null)
            return std::optional<T>();
        APP_ASSIGN_OR_RETURN(T value, FieldCodec<T>::read(r));
        return std::optional<T>(std::move(value));
    }
    static void write(JsonWriter& w, const std::optional<T>& v)
    {
        if (v)
            FieldCodec<T>::write(w, *v);
        else
            w.null();
    }
    static nlohmann::json to_value(const std::optional<T>& v) { return v ? FieldCodec<T>::to_value(*v) : nullptr; }
    static ValueShape shape() { return nullable_shape(FieldCodec<T>::shape()); }
};

template<typename T> struct FieldCodec<std::vector<T>> {
    static Result<std::vector<T>> read(Reader& r)
    {
        std::vector<T> out;
        APP_TRY(r.begin_sequence(kExpectSequence));
        while (true) {
            APP_ASSIGN_OR_RETURN(bool more, r.next_element());
            if (!more)
                return out;
            APP_ASSIGN_OR_RETURN(T element, FieldCodec<T>::read(r));
            out.push_back(std::move(element));
        }
    }
    static void write(JsonWriter& w, const std::vector<T>& v)
    {
        w.begin_array();
        for (const T& element : v)
            FieldCodec<T>::write(w, element);
        w.end_array();
    }
    static nlohmann::json to_value(const std::vector<T>& v)
    {
        nlohmann::json out = nlohmann::json::array();
        for (const T& element : v)
            out.push_back(FieldCodec<T>::to_value(element));
        return out;
    }
    static ValueShape shape() { return array_shape(FieldCodec<T>::shape()); }
};

template<typename T> struct FieldCodec<std::map<std::string, T>> {
    static Result<std::map<std::string, T>> read(Reader& r)
    {
        std::map<std::string, T> out;
        APP_TRY(r.begin_map(kExpectMap));
        while (true) {
            APP_ASSIGN_OR_RETURN(std::optional<std::string> key, r.next_key());
            if (!key)
                return out;
            APP_ASSIGN_OR_RETURN(T value, FieldCodec<T>::read(r));
            // Written maps list their keys in ascending order, so a key usually goes after the last one
            // and needs no search; any other key is placed (or replaces an earlier value) as usual.
            if (out.empty() || out.rbegin()->first < *key)
                out.emplace_hint(out.end(), std::move(*key), std::move(value));
            else
                out.insert_or_assign(std::move(*key), std::move(value));
        }
    }
    static void write(JsonWriter& w, const std::map<std::string, T>& v)
    {
        w.begin_object();
        for (const auto& [key, value] : v) {
            w.key(key);
            FieldCodec<T>::write(w, value);
        }
        w.end_object();
    }
    static nlohmann::json to_value(const std::map<std::string, T>& v)
    {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, value] : v)
            out[key] = FieldCodec<T>::to_value(value);
        return out;
    }
    static ValueShape shape() { return map_shape(FieldCodec<T>::shape()); }
};

} // namespace app::json
