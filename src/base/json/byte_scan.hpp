#pragma once

// Finding the next byte that needs attention in a JSON string, eight bytes at a time. Stored documents
// are mostly plain ASCII text between quotes (dates, ids, keys), so the reader and the writer spend most
// of their time looking for the one byte that ends such a run.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace app::json::detail {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Masks with the high bit set in flagged bytes. Only the lowest flagged byte is certain (a borrow may
// flag bytes above it), which is all a search needs: the lowest bit of an OR of such masks marks the
// first byte that meets any of the conditions.
constexpr std::uint64_t bytes_below(std::uint64_t word, std::uint64_t n) // n at most 128
{
    return (word - kEveryByte * n) & ~word & kHighBits;
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char c)
{
    const std::uint64_t x = word ^ (kEveryByte * c);
    return (x - kEveryByte) & ~x & kHighBits;
}

inline std::uint64_t load_word(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Index of the first byte at or after `from` for which `flags` (a mask function as above) marks a byte,
// or for which `is_stop` holds in the bytes too few for a whole word; text.size() when there is none.
template<typename Flags, typename IsStop>
std::size_t find_first(std::string_view text, std::size_t from, Flags flags, IsStop is_stop)
{
    std::size_t i = from;
    const char* data = text.data();
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= text.size(); i += 8) {
            if (const std::uint64_t mask = flags(load_word(data + i)); mask != 0)
                return i + static_cast<std::size_t>(std::countr_zero(mask)) / 8;
        }
    }
    for (; i < text.size(); ++i) {
        if (is_stop(static_cast<unsigned char>(data[i])))
            return i;
    }
    return i;
}

// Index of the first byte at or after `from` that is a quote, a backslash or a control character (the
// bytes a written string must escape), or text.size() when there is none.
inline std::size_t find_escape_byte(std::string_view text, std::size_t from)
{
    return find_first(
        text, from, [](std::uint64_t w) { return bytes_below(w, 0x20) | bytes_equal(w, '"') | bytes_equal(w, '\\'); },
        [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; });
}

// Index of the first byte at or after `from` that ends a plain ASCII run inside a JSON string: a
// quote, a backslash, a control character or a byte of a multi-byte UTF-8 sequence; text.size() when
// there is none.
inline std::size_t find_string_stop(std::string_view text, std::size_t from)
{
    return find_first(
        text, from,
        [](std::uint64_t w) {
            return (w & kHighBits) | bytes_below(w, 0x20) | bytes_equal(w, '"') | bytes_equal(w, '\\');
        },
        [](unsigned char c) { return c < 0x20 || c >= 0x80 || c == '"' || c == '\\'; });
}

} // namespace app::json::detail
