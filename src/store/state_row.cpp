#include "store/state_row.hpp"

#include <algorithm>

namespace app::store {

namespace {

constexpr std::string_view kRulesMember = "\"rules\":";
// The rooms grow in steps: a quarter more than their text, rounded up to whole steps. A room is kept
// while its text fits and it is at most twice a fresh one, so a document that shrank a lot is laid out
// afresh instead of dragging spaces along for ever.
constexpr std::size_t kHeadStep = 512;
constexpr std::size_t kRowStep = 4096;

std::size_t room_for(std::size_t text_length, std::size_t kept, std::size_t step)
{
    const std::size_t fresh = (text_length + text_length / 4 + step) / step * step;
    return text_length <= kept && kept <= 2 * fresh ? kept : fresh;
}

// Where the top-level "rules" member of the JSON object `text` starts, or none. Only the head before
// it is scanned; strings are skipped whole, so a text inside them that looks like the member is not
// taken for it.
std::optional<std::size_t> rules_member_at(std::string_view text)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (depth == 1 && text.substr(i).starts_with(kRulesMember))
                return i;
            // Skip the string, escapes included.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return std::nullopt;
}

} // namespace

LaidOutRow lay_out_row(std::string_view written, RowLayout before)
{
    const std::size_t head = rules_member_at(written).value_or(0);
    // A head without a room of its own (a row in another form) is given a fresh one.
    const std::size_t rules_at = head == 0 ? 0 : room_for(head, before.rules_at, kHeadStep);
    const std::size_t document = rules_at + (written.size() - head);
    const std::size_t length = room_for(document, before.length, kRowStep);
    std::string row;
    row.reserve(length);
    row.append(written.substr(0, head));
    row.append(rules_at - head, ' ');
    row.append(written.substr(head));
    row.append(length - row.size(), ' ');
    return LaidOutRow { std::move(row), RowLayout { rules_at, length } };
}

std::optional<RowLayout> layout_of_row(std::string_view row, std::string_view written)
{
    const std::optional<std::size_t> rules_at = rules_member_at(row);
    if (!rules_at)
        return std::nullopt;
    const RowLayout layout { *rules_at, row.size() };
    if (lay_out_row(written, layout).text != row)
        return std::nullopt;
    return layout;
}

} // namespace app::store
