#include "platform/fake/fake_main_thread.hpp"

#include <string>
#include <utility>

namespace app::platform::fake {

FakeMainThread::FakeMainThread(Journal& journal, Failures& failures)
    : m_journal(journal)
    , m_failures(failures)
    , m_main_id(std::this_thread::get_id())
{
}

Result<void> FakeMainThread::post(MainClosure closure)
{
    if (auto text = m_failures.take("post", {}))
        return fail(std::move(*text));
    return m_queue.post(std::move(closure));
}

bool FakeMainThread::is_main_thread() const
{
    return std::this_thread::get_id() == m_main_id;
}

void FakeMainThread::request_exit(int code)
{
    m_exit_code = code;
    m_journal.record("exit", {}, std::to_string(code));
    m_queue.close();
}

std::optional<int> FakeMainThread::exit_code() const
{
    return m_exit_code;
}

} // namespace app::platform::fake
