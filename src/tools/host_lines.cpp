/*
 * Drives the fake platform from text lines: each input line is parsed as a JSON object and either
 * moves the fake clock, queues a file-dialog answer, or invokes a command through the fake bridge
 * and pumps the main thread until the call finishes. read_lines reads bounded lines, reports bad
 * ones with their line number on the error stream, and after each handled line has JournalPrinter
 * print the emits and replies journaled meanwhile, one JSON object per line. The loop stops at end
 * of input or once the main thread holds an exit code.
 */
#include "tools/host_lines.hpp"

#include <chrono>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "base/secret_string.hpp"
#include "base/time/rfc3339.hpp"

namespace app::tools {

namespace {

using platform::fake::FakePlatform;
using platform::fake::JournalEntry;

// One journal entry as its protocol line; window operations and the like are not part of the
// protocol and print nothing.
void print(std::ostream& out, const JournalEntry& entry)
{
    json::JsonWriter line;
    line.begin_object();
    if (entry.op == "emit") {
        // "<event> <payload>"
        const std::size_t space = entry.detail.find(' ');
        line.key("event");
        line.value(std::string_view(entry.detail).substr(0, space));
        line.key("window");
        line.value(entry.target);
        line.key("payload");
        // Written raw: the payload text is inserted unquoted, so it must already be JSON.
        line.raw_value(std::string_view(entry.detail).substr(space + 1));
    } else if (entry.op == "reply") {
        // "ok <json>" or "err <text>"
        const std::string_view detail = entry.detail;
        if (detail.starts_with("ok ")) {
            line.key("ok");
            line.raw_value(detail.substr(3));
        } else {
            line.key("err");
            // Text after "err " becomes a JSON string, unlike the ok branch, whose text is
            // inserted as raw JSON.
            line.value(detail.substr(4));
        }
    } else {
        return;
    }
    line.end_object();
    out << line.text() << '\n';
}

void call_command(FakePlatform& fake, std::string window, const std::string& cmd, std::string args_json)
{
    // The call's result is not read here; its reply reaches the output through the journal.
    // Draining the main thread before each 5 ms wait lets commands that post work to it complete.
    auto call = fake.bridge.invoke(std::move(window), cmd, std::move(args_json));
    while (true) {
        fake.main_thread.run_until_idle();
        if (call->wait(std::chrono::milliseconds(5)))
            return;
    }
}

enum class LineRead { Line, TooLong, End };

// Reads one line without its newline, keeping at most `limit` bytes of it: a longer line is read
// to its end and dropped, so a huge input line costs no more memory than the limit.
LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t limit)
{
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool read_any = false;
    bool too_long = false;
    // Reads bytes straight from the stream buffer. With limit 4, "abcdef\n" keeps "abcd", consumes
    // the rest through the newline and returns TooLong; a last line without a newline still
    // returns Line, and an empty line returns Line with no bytes.
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        read_any = true;
        if (c == '\n')
            break;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
    if (too_long) {
        wipe_string(line); // It may hold a typed password.
        line = std::string();
        return LineRead::TooLong;
    }
    return read_any ? LineRead::Line : LineRead::End;
}

} // namespace

Result<platform::WallTime> parse_wall_time(std::string_view text)
{
    APP_ASSIGN_OR_RETURN(Instant instant, parse_rfc3339(text));
    const auto since_epoch
        = std::chrono::seconds(instant.unix_seconds()) + std::chrono::nanoseconds(instant.subsecond_nanos());
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(since_epoch));
}

void set_clock(FakePlatform& fake, platform::WallTime when)
{
    const auto now = fake.clock.now_utc();
    // Example: now 10:00:00.000 and `when` 10:00:05.0004 advances 5000 ms, then set_utc adds the
    // remaining 0.4 ms to the wall clock only.
    if (when > now)
        fake.clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(when - now));
    // Whatever advance() could not express below a millisecond, and every move backwards.
    fake.clock.set_utc(when);
}

JournalPrinter::JournalPrinter(FakePlatform& fake, std::ostream& out)
    : m_fake(fake)
    , m_out(out)
{
}

void JournalPrinter::flush()
{
    // take_entries removes what it returns, so no entry is printed twice.
    for (const JournalEntry& entry : m_fake.journal.take_entries())
        print(m_out, entry);
    m_out.flush();
}

Result<void> handle_line(FakePlatform& fake, std::string_view line)
{
    APP_ASSIGN_OR_RETURN(nlohmann::json request, json::parse_value(line));
    if (!request.is_object())
        return fail("expected an object");
    // A clock line is handled before any other key, so a line with both "clock" and "cmd" only
    // moves the clock.
    if (auto clock = request.find("clock"); clock != request.end()) {
        if (!clock->is_string())
            return fail("\"clock\" must be an RFC 3339 string");
        APP_ASSIGN_OR_RETURN(platform::WallTime when, parse_wall_time(clock->get_ref<const std::string&>()));
        set_clock(fake, when);
        return {};
    }
    if (auto dialog = request.find("dialog"); dialog != request.end()) {
        // The answer of the next file dialog: a chosen path, or null for a cancelled one.
        platform::DialogAnswer answer;
        if (dialog->is_string()) {
            answer.kind = platform::DialogAnswer::Kind::Path;
            answer.path = dialog->get_ref<const std::string&>();
        } else if (!dialog->is_null()) {
            return fail("\"dialog\" must be a path string or null");
        }
        fake.dialogs.push_answer(std::move(answer));
        return {};
    }
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string())
        return fail("expected \"cmd\" (a string), \"clock\" or \"dialog\"");
    std::string window = "main";
    if (auto found = request.find("window"); found != request.end()) {
        if (!found->is_string())
            return fail("\"window\" must be a string");
        window = found->get<std::string>();
    }
    auto args = request.find("args");
    // Any JSON value given as "args" is passed on as written, not only objects; a missing one
    // becomes an empty object.
    const std::string args_json = args == request.end() ? "{}" : json::write_value(*args);
    call_command(fake, std::move(window), cmd->get<std::string>(), args_json);
    return {};
}

int read_lines(FakePlatform& fake, std::istream& in, std::ostream& out, std::ostream& err, std::size_t max_line_bytes)
{
    JournalPrinter printer(fake, out);
    printer.flush(); // Anything start-up sent.
    std::string line;
    // `number` counts every input line, blank and skipped ones too, so reported numbers match the
    // input; the exit code is checked before each read.
    for (std::size_t number = 1; !fake.main_thread.exit_code(); ++number) {
        const LineRead read = read_bounded_line(in, line, max_line_bytes);
        if (read == LineRead::End)
            break;
        if (read == LineRead::TooLong) {
            err << "tolv-host: line " << number << ": longer than " << max_line_bytes << " bytes, skipped\n";
            continue;
        }
        // Whitespace-only lines are skipped without a flush.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (Result<void> handled = handle_line(fake, line); !handled)
            err << "tolv-host: line " << number << ": " << handled.error() << '\n';
        printer.flush();
    }
    return fake.main_thread.exit_code().value_or(0);
}

} // namespace app::tools
