/*
 * Keeps the shared, mutex-guarded list of journal entries and renders them as the space-joined
 * lines tests compare. lines() and lines_of() format a snapshot copied by entries(), so other
 * threads can keep recording while formatting runs.
 */
#include "platform/fake/journal.hpp"

#include <algorithm>
#include <utility>

namespace app::platform::fake {

std::string JournalEntry::line() const
{
    std::string out = op;
    // An empty target or detail is skipped, so "show pet" has no trailing spaces and "emit" with
    // both parts empty is just "emit".
    for (const std::string* part : { &target, &detail }) {
        if (!part->empty()) {
            out += ' ';
            out += *part;
        }
    }
    return out;
}

void Journal::record(std::string op, std::string target, std::string detail)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({ std::move(op), std::move(target), std::move(detail) });
}

std::vector<JournalEntry> Journal::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<JournalEntry> Journal::take_entries()
{
    std::vector<JournalEntry> taken;
    std::lock_guard lock(m_mutex);
    // Swapping with an empty vector under the lock hands over the entries and empties the journal
    // in one step, so no entry is lost or returned twice.
    taken.swap(m_entries);
    return taken;
}

std::vector<std::string> Journal::lines() const
{
    std::vector<std::string> out;
    for (const JournalEntry& entry : entries())
        out.push_back(entry.line());
    return out;
}

std::vector<std::string> Journal::lines_of(std::initializer_list<std::string_view> ops) const
{
    std::vector<std::string> out;
    for (const JournalEntry& entry : entries()) {
        if (std::find(ops.begin(), ops.end(), entry.op) != ops.end())
            out.push_back(entry.line());
    }
    return out;
}

void Journal::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace app::platform::fake
