/*
 * Keeps rules behind shared pointers to entries, so copies of a list share each rule until `edit`
 * splits one off. Each entry caches its JSON text under its own mutex; `edit` clears that cache
 * for an entry it changes in place, and a fresh copy starts with none.
 */
#include "store/rule_list.hpp"

#include <cassert>
#include <utility>

namespace app::store {

RuleList::RuleList(std::initializer_list<Rule> rules)
{
    m_entries.reserve(rules.size());
    for (const Rule& rule : rules)
        m_entries.push_back(std::make_shared<Entry>(rule));
}

RuleList::RuleList(std::vector<Rule> rules)
{
    m_entries.reserve(rules.size());
    for (Rule& rule : rules)
        m_entries.push_back(std::make_shared<Entry>(std::move(rule)));
}

const Rule& RuleList::operator[](std::size_t index) const
{
    assert(index < m_entries.size());
    return m_entries[index]->rule;
}

void RuleList::push_back(Rule rule)
{
    m_entries.push_back(std::make_shared<Entry>(std::move(rule)));
}

Rule& RuleList::edit(std::size_t index)
{
    assert(index < m_entries.size());
    // A use count of one means no other list copy holds this entry. Clearing the text stops
    // written_text from returning JSON of the old rule.
    if (m_entries[index].use_count() == 1) {
        // Only this list holds the rule, and entries are made mutable (see push_back), so it may change
        // in place; the text it kept no longer says what it is.
        auto& entry = const_cast<Entry&>(*m_entries[index]);
        entry.text.reset();
        return entry.rule;
    }
    // The other lists keep the old entry and its text; only this list points at the copy.
    auto copy = std::make_shared<Entry>(m_entries[index]->rule);
    Rule& rule = copy->rule;
    m_entries[index] = std::move(copy);
    return rule;
}

void RuleList::truncate(std::size_t count)
{
    // When count is at least the size, the list is left unchanged.
    if (count < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(count), m_entries.end());
}

std::string_view RuleList::written_text(std::size_t index, std::string (*write)(const Rule&)) const
{
    const Entry& entry = *m_entries[index];
    const std::lock_guard lock(entry.written);
    // The first caller writes the text under the lock, and later callers get the kept text. The
    // view points into the entry.
    if (!entry.text)
        entry.text = write(entry.rule);
    return *entry.text;
}

bool operator==(const RuleList& a, const RuleList& b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    for (std::size_t i = 0; i < a.m_entries.size(); ++i) {
        // Entries that are the same pointer count as equal without comparing their rules.
        if (a.m_entries[i] != b.m_entries[i] && !(a.m_entries[i]->rule == b.m_entries[i]->rule))
            return false;
    }
    return true;
}

} // namespace app::store
