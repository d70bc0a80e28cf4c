#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app::store {

// How the text of row 1 of app_state lies around the State document.
//
// SQLite rewrites a row in place, and then only the pages whose bytes changed, when the new value is
// exactly as long as the old one. The document's head (the settings, the pending change, the revision
// and the settlement marks) comes before its rules, which a long history of settings changes makes
// megabytes long; after the rules come the wallet, the day's growth and health. So the row keeps two
// rooms of spaces: one after the head, so that the rules start at the same byte while the head changes
// within it, and one after the document, so that the row keeps its length while the document grows
// within it. A save then writes the pages of the head, and the pages from the first changed byte after
// the head on (a rule appended, the wallet), instead of every page. JSON allows white space between
// members and after a document, so every reader of the row reads the same document.
struct RowLayout {
    std::size_t rules_at = 0; // where the document's "rules" member starts in the row; 0 for none kept
    std::size_t length = 0; // the bytes of the row, the spaces after the document included
};

struct LaidOutRow {
    std::string text;
    RowLayout layout;
};

// `written` (a State document as the store's writer writes it) laid out in a row: in `before` while
// it fits there, else with fresh rooms. A document without a top-level "rules" member gets the room
// after it only.
[[nodiscard]] LaidOutRow lay_out_row(std::string_view written, RowLayout before);

// The layout of `row` when it is `written` laid out as `lay_out_row` lays it out, or none.
[[nodiscard]] std::optional<RowLayout> layout_of_row(std::string_view row, std::string_view written);

} // namespace app::store
