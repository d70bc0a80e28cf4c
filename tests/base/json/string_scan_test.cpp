#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/field_codecs.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"

namespace app::json {
namespace {

// The escapes of the writer, one byte at a time: what the word-at-a-time search must agree with.
std::string escaped_byte_by_byte(const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// Every special byte (and the ordinary neighbours of the special ranges) at every offset of strings up
// to three words long, so that each lands at each position of a word, in a word's tail and alone.
TEST(JsonStringScan, EveryBytePositionWritesAndReadsLikeTheByteByByteRules)
{
    const std::vector<std::string> specials
        = { "\"", "\\", "\n", "\t", std::string(1, '\0'), "\x01", "\x1f", " ", "\x7f", "/", "é", "禾", "😀" };
    for (std::size_t length = 0; length <= 24; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string& special : specials) {
                std::string text(length, 'a');
                text.insert(at, special);
                text += special; // a second one right at the end, after the run
                JsonWriter writer;
                writer.value(text);
                ASSERT_EQ(writer.text(), escaped_byte_by_byte(text)) << "length " << length << " at " << at;
                auto read = read_from_text<std::string>(writer.text());
                ASSERT_TRUE(read) << read.error();
                ASSERT_EQ(*read, text) << "length " << length << " at " << at;
            }
        }
    }
}

TEST(JsonStringScan, FaultsInsideLongRunsKeepTheirPositions)
{
    struct Case {
        std::string fault;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "\n", "control character (\\u0000-\\u001F) found while parsing a string" },
        { "\xff", "invalid unicode code point" },
        { "\xc3(", "invalid unicode code point" },
    };
    for (const Case& c : cases) {
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string text = "\"" + std::string(at, 'a') + c.fault + "bcdefghijklmnop\"";
            auto read = read_from_text<std::string>(text);
            ASSERT_FALSE(read);
            // The column counts the bytes up to and including the offending one.
            const std::size_t offending = c.fault == "\xc3(" ? at + 3 : at + 2;
            const std::string line = c.fault == "\n" ? "line 2 column 0" : "line 1 column " + std::to_string(offending);
            EXPECT_EQ(read.error(), c.message + " at " + line) << "at " << at;
        }
    }
}

TEST(JsonStringScan, MapsInAnyKeyOrderReadWithTheLastValueOfARepeatedKey)
{
    struct Case {
        const char* text;
        std::map<std::string, std::uint32_t> expected;
    };
    const std::vector<Case> cases = {
        { R"({"a":1,"b":2,"c":3})", { { "a", 1 }, { "b", 2 }, { "c", 3 } } },
        { R"({"c":3,"a":1,"b":2})", { { "a", 1 }, { "b", 2 }, { "c", 3 } } },
        { R"({"b":1,"a":2,"b":3})", { { "a", 2 }, { "b", 3 } } },
        { R"({"a":1,"b":2,"b":5})", { { "a", 1 }, { "b", 5 } } },
        { R"({"é":1,"z":2})", { { "z", 2 }, { "é", 1 } } },
    };
    for (const Case& c : cases) {
        auto read = read_from_text<std::map<std::string, std::uint32_t>>(c.text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

} // namespace
} // namespace app::json
