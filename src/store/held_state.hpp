#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"
#include "store/state_row.hpp"

namespace app::store {

// How row 1 of app_state stands to the state the process holds.
enum class RowFit {
    same, // row 1 holds the text the held state writes (followed by the spaces of its room)
    progress_behind, // row 1 holds the held state with older settlement progress, a read's, saved later
    other, // row 1 holds the state in another form (an older document, a blob): the next save rewrites it
};

// The State document as this process last read, settled or saved it, kept with the store's connection.
//
// Only this process opens the data folder, so the document it last saw in row 1 is still there at the
// next command, and reading and parsing it again (tens of milliseconds once the settings have a long
// history) tells nothing new. It also lets a read leave pure settlement progress unsaved for a while
// without any command seeing less than it would had the read saved: every command starts from the
// held state, which has that progress.
//
// The held state follows the database's transactions: what a `Transaction` loads or saves is held for
// it alone until it commits, and dropped when it rolls back. Whatever else could make it wrong makes the
// store forget it, so the next load reads row 1 again: a change to app_state that the store did not make
// itself (SQLite reports every row a statement of the connection changes, except rows a DELETE without
// a condition clears at once; nothing of ours deletes row 1), a commit by another connection (the
// file's data version moves), or a save inside a transaction not begun through `Transaction`, whose
// end is never told.
class HeldState final : public sql::ConnectionExtension {
public:
    HeldState();

    struct Known {
        State state;
        RowFit fit = RowFit::same;
        std::optional<Instant> row_clock; // `last_clock` as row 1 holds it
        RowLayout layout; // how row 1's text lies around the document
    };

    // What is known of row 1 on `connection` (the connection this extension belongs to), or none.
    // Fails only when the file's data version cannot be read.
    [[nodiscard]] Result<Known*> known(sql::Connection& connection);
    // Holds `known` as what row 1 holds now: for the open transaction until it ends, or at once
    // outside one.
    void remember(sql::Connection& connection, Known known);
    void forget();

    // While the store writes row 1 itself, the change it makes is no news.
    class OwnWrite {
    public:
        explicit OwnWrite(HeldState& held)
            : m_held(held)
        {
            m_held.m_own_write = true;
        }
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;
        ~OwnWrite() { m_held.m_own_write = false; }

    private:
        HeldState& m_held;
    };

    // How far a read's working clock may run ahead of the clock row 1 holds before the read saves its
    // settlement progress, in seconds. Tests set 0 to have every read save.
    [[nodiscard]] std::int64_t progress_save_interval() const { return m_progress_save_interval; }
    void set_progress_save_interval(std::int64_t seconds) { m_progress_save_interval = seconds; }

    void transaction_began() override;
    void transaction_ended(bool committed) override;
    void row_changed(std::string_view table) override;

private:
    struct Entry {
        Known known;
        std::int64_t data_version = 0;
    };
    std::optional<Entry> m_committed;
    std::optional<Entry> m_staged; // what the open transaction loaded or saved
    bool m_in_transaction = false;
    bool m_own_write = false;
    std::int64_t m_progress_save_interval;
};

} // namespace app::store
