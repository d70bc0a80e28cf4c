#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/rule.hpp"

namespace app::store {

// The dated rules of a state, in the order they were added. Every settings change made now adds a
// rule with its own copy of the holiday calendar, so after a long history of edits the rules are most
// of the State document. Copies of a state therefore share their rules: a copy costs a pointer per
// rule, and a rule is copied only when it is changed (`edit`). Each rule also keeps the JSON text it
// was written as, so saving a state writes the text of an unchanged rule again instead of the rule.
//
// Reading gives `const Rule&` only; the members that change the list say so by their names.
class RuleList {
    struct Entry;

public:
    // A random-access iterator over the rules, read-only.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Rule;
        using difference_type = std::ptrdiff_t;
        using pointer = const Rule*;
        using reference = const Rule&;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        const_iterator& operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --m_at;
            return before;
        }
        const_iterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        friend class RuleList;
        using Base = std::vector<std::shared_ptr<const Entry>>::const_iterator;
        explicit const_iterator(Base at)
            : m_at(at)
        {
        }
        Base m_at;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using value_type = Rule;
    using size_type = std::size_t;

    RuleList() = default;
    RuleList(std::initializer_list<Rule> rules);
    explicit RuleList(std::vector<Rule> rules);

    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    const Rule& operator[](std::size_t index) const;
    const Rule& front() const { return (*this)[0]; }
    const Rule& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(m_entries.begin()); }
    const_iterator end() const { return const_iterator(m_entries.end()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void push_back(Rule rule);
    // The rule at `index`, to change: it stops being shared with other copies of the list first, and
    // the text it kept is dropped. The reference stays valid until the rule leaves the list.
    Rule& edit(std::size_t index);
    // Keeps the first `count` rules and drops the rest.
    void truncate(std::size_t count);
    void clear() { m_entries.clear(); }

    // The JSON text of the rule at `index` as `write` writes it. It is written on the first call only
    // and kept with the rule; `write` must always be the same function.
    [[nodiscard]] std::string_view written_text(std::size_t index, std::string (*write)(const Rule&)) const;

    // Rules equal one by one; shared rules are equal without looking at them.
    friend bool operator==(const RuleList& a, const RuleList& b);

private:
    std::vector<std::shared_ptr<const Entry>> m_entries;
};

struct RuleList::Entry {
    explicit Entry(Rule r)
        : rule(std::move(r))
    {
    }
    Rule rule;
    // The rule's text, written when first asked for. A list shared by several states may be written by
    // several threads, hence the lock.
    mutable std::mutex written;
    mutable std::optional<std::string> text;
};

inline RuleList::const_iterator::reference RuleList::const_iterator::operator*() const
{
    return (*m_at)->rule;
}

} // namespace app::store
