/*
 * Keeps the last known row 1 as a committed entry and a staged one, each stamped with the file's
 * data version. The transaction hooks promote or drop the staged entry, and row_changed drops
 * both.
 */
#include "store/held_state.hpp"

#include <utility>

#include "store/settlement_progress.hpp"

namespace app::store {

namespace {

constexpr std::string_view kStateTable = "app_state";

} // namespace

Result<HeldState::Known*> HeldState::known(sql::Connection& connection)
{
    // Inside a transaction the staged entry wins without a version check.
    if (m_staged)
        return &m_staged->known;
    if (!m_committed)
        return nullptr;
    APP_ASSIGN_OR_RETURN(const std::int64_t version, connection.data_version());
    if (version != m_committed->data_version) {
        m_committed.reset();
        return nullptr;
    }
    return &m_committed->known;
}

void HeldState::remember(sql::Connection& connection, Known known)
{
    Result<std::int64_t> version = connection.data_version();
    // A transaction this extension was not told of would never promote or drop the entry, so
    // nothing is held.
    if (!version || (connection.in_transaction() && !m_in_transaction)) {
        forget();
        return;
    }
    Entry entry { std::move(known), *version };
    if (m_in_transaction)
        m_staged = std::move(entry);
    else
        m_committed = std::move(entry);
}

void HeldState::forget()
{
    m_committed.reset();
    m_staged.reset();
}

void HeldState::transaction_began()
{
    m_in_transaction = true;
    m_staged.reset();
}

void HeldState::transaction_ended(bool committed)
{
    m_in_transaction = false;
    // A rollback drops what the transaction loaded or saved.
    if (committed && m_staged)
        m_committed = std::move(m_staged);
    m_staged.reset();
}

void HeldState::row_changed(std::string_view table)
{
    if (!m_own_write && table == kStateTable)
        forget();
}

HeldState::HeldState()
    : m_progress_save_interval(kProgressSaveIntervalSeconds)
{
}

} // namespace app::store
