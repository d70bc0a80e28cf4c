#pragma once

#include <deque>
#include <mutex>

#include "platform/fake/journal.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/main_thread.hpp"

namespace app::platform::fake {

// Dialogs answered from a queue the test fills; an empty queue answers Cancelled. Journals
// "dialog_save <title>" or "dialog_open <title>". A dialog opened on the main thread is journaled
// as "off_pool_thread" as well, since it would freeze the real event loop. `fail_next` makes the next
// dialog throw, as a toolkit failure inside the blocking job would.
class FakeDialogs final : public FileDialogs {
public:
    FakeDialogs(Journal& journal, const MainThread& main_thread);

    [[nodiscard]] DialogAnswer save_file(const DialogOptions& options) override;
    [[nodiscard]] DialogAnswer open_file(const DialogOptions& options) override;

    void push_answer(DialogAnswer answer);
    void fail_next();

private:
    DialogAnswer answer(const char* op, const DialogOptions& options);

    Journal& m_journal;
    const MainThread& m_main_thread;
    std::mutex m_mutex;
    std::deque<DialogAnswer> m_answers;
    bool m_fail_next = false;
};

} // namespace app::platform::fake
