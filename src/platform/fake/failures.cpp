/*
 * Keeps a mutex-guarded list of planned failures. fail_next and fail_always append one-shot and
 * sticky plans, take finds the first plan matching an operation and target, and clear empties the
 * list.
 */
#include "platform/fake/failures.hpp"

#include <utility>

namespace app::platform::fake {

void Failures::fail_next(std::string op, std::string target, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_plans.push_back({ std::move(op), std::move(target), std::move(text), false });
}

void Failures::fail_always(std::string op, std::string target, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_plans.push_back({ std::move(op), std::move(target), std::move(text), true });
}

void Failures::clear()
{
    std::lock_guard lock(m_mutex);
    m_plans.clear();
}

std::optional<std::string> Failures::take(std::string_view op, std::string_view target)
{
    std::lock_guard lock(m_mutex);
    // Earlier plans win, so a one-shot failure planned before a sticky one is seen first.
    for (auto it = m_plans.begin(); it != m_plans.end(); ++it) {
        // A plan with an empty target matches any target; for example a plan ("show", "") answers
        // take("show", "pet").
        if (it->op != op || (!it->target.empty() && it->target != target))
            continue;
        // The text is copied before any erase, because erasing invalidates the iterator it comes
        // from.
        std::string text = it->text;
        if (!it->sticky)
            m_plans.erase(it);
        return text;
    }
    return std::nullopt;
}

} // namespace app::platform::fake
