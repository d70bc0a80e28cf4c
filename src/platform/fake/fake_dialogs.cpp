/*
 * Both dialog calls go through answer. It journals the call, then throws once if fail_next was
 * called; otherwise it pops the next queued answer, or returns a default DialogAnswer when the
 * queue is empty.
 */
#include "platform/fake/fake_dialogs.hpp"

#include <stdexcept>
#include <utility>

namespace app::platform::fake {

FakeDialogs::FakeDialogs(Journal& journal, const MainThread& main_thread)
    : m_journal(journal)
    , m_main_thread(main_thread)
{
}

DialogAnswer FakeDialogs::save_file(const DialogOptions& options)
{
    return answer("dialog_save", options);
}

DialogAnswer FakeDialogs::open_file(const DialogOptions& options)
{
    return answer("dialog_open", options);
}

void FakeDialogs::push_answer(DialogAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
}

void FakeDialogs::fail_next()
{
    std::lock_guard lock(m_mutex);
    m_fail_next = true;
}

DialogAnswer FakeDialogs::answer(const char* op, const DialogOptions& options)
{
    // Checked before the dialog's own journal line, so "off_pool_thread" comes first in the
    // journal.
    if (m_main_thread.is_main_thread())
        m_journal.record("off_pool_thread", op);
    m_journal.record(op, {}, options.title);
    std::lock_guard lock(m_mutex);
    // exchange clears the flag, so only one dialog throws, and its journal lines are already
    // written.
    if (std::exchange(m_fail_next, false))
        throw std::runtime_error("dialog failed");
    // An empty queue gives a default-constructed answer.
    if (m_answers.empty())
        return {};
    DialogAnswer next = std::move(m_answers.front());
    m_answers.pop_front();
    return next;
}

} // namespace app::platform::fake
