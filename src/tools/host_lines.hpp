#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>

#include "base/result.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::tools {

// The developer host's line protocol (tolv_host.cpp describes it): one command, clock setting or
// dialog answer per input line, and one JSON line out per event and per reply.

// An RFC 3339 instant as the platform's wall time.
[[nodiscard]] Result<platform::WallTime> parse_wall_time(std::string_view text);

// Moves the host's clock to `when`: forwards moves the wall and the monotonic clock together, as time
// passing does; backwards moves the wall clock alone, as a user changing it does.
void set_clock(platform::fake::FakePlatform& fake, platform::WallTime when);

// Writes the events and replies journaled since the last flush to `out`, in journal order. Each
// flush takes only the new entries from the journal, so its cost follows the command just run,
// never the length of the run so far.
class JournalPrinter {
public:
    JournalPrinter(platform::fake::FakePlatform& fake, std::ostream& out);
    void flush();

private:
    platform::fake::FakePlatform& m_fake;
    std::ostream& m_out;
};

// Runs one input line: a command to its reply (draining the main thread's queue meanwhile, so that
// deferred commands that need it can finish), a clock setting or a dialog answer. A line that is not
// understood changes nothing and gives its reason.
[[nodiscard]] Result<void> handle_line(platform::fake::FakePlatform& fake, std::string_view line);

// Reads lines from `in` until its end or until a command ends the application, answering on `out`;
// lines that are not understood, and lines longer than `max_line_bytes`, are reported on `err` and
// skipped. Returns the exit code the application asked for, 0 at the end of input.
[[nodiscard]] int read_lines(platform::fake::FakePlatform& fake, std::istream& in, std::ostream& out, std::ostream& err,
    std::size_t max_line_bytes);

} // namespace app::tools
