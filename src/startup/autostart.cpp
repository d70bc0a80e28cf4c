/*
 * Decides and changes whether the program starts at log-in, through a platform AutostartStore
 * holding two places: the command and an approval value. A status read decodes the stored command
 * from UTF-16LE, trims it, and compares it with the command built from the running executable's
 * path; an approval value whose first four bytes read as 3 or 7 marks the entry disabled by the
 * system. Changes run under the lock, write or remove the places, then read the status back to
 * confirm that the change took.
 */
#include "startup/autostart.hpp"

#include "base/unicode.hpp"
#include "startup/autostart_json.hpp"

namespace app::startup {

namespace {

using platform::AutostartPlace;
using platform::StoredValue;

std::string os_text(const platform::OsError& error)
{
    // The message followed by the numeric code, such as "No such file or directory (os error 2)".
    return error.message + " (os error " + std::to_string(error.code) + ")";
}

std::string labelled(std::string_view label, const platform::OsError& error)
{
    return std::string(label) + "失败：" + os_text(error);
}

// Trims Unicode white space from both ends of valid UTF-8 text.
std::string trim_white_space(const std::string& text)
{
    std::optional<std::vector<Utf8Char>> chars = decode_utf8(text);
    // Text that is not valid UTF-8 is returned unchanged rather than trimmed.
    if (!chars)
        return text;
    std::size_t first = 0;
    std::size_t last = chars->size();
    while (first < last && is_unicode_white_space((*chars)[first].value))
        ++first;
    while (last > first && is_unicode_white_space((*chars)[last - 1].value))
        --last;
    if (first == last)
        return {};
    // Offsets are byte positions in `text`, so the cut keeps the original bytes from the first to
    // the last character that is not white space; text that is all white space gives an empty
    // string.
    const std::size_t begin = (*chars)[first].offset;
    const std::size_t end = (*chars)[last - 1].offset + (*chars)[last - 1].length;
    return text.substr(begin, end - begin);
}

bool marks_disabled(const std::optional<StoredValue>& approval)
{
    // A missing value, or one shorter than four bytes, never marks the entry disabled; only the
    // first four bytes count, read little-endian.
    if (!approval || approval->bytes.size() < 4)
        return false;
    const std::uint32_t number = std::uint32_t { approval->bytes[0] } | (std::uint32_t { approval->bytes[1] } << 8)
        | (std::uint32_t { approval->bytes[2] } << 16) | (std::uint32_t { approval->bytes[3] } << 24);
    return number == 3 || number == 7;
}

} // namespace

std::string write_autostart_status(const AutostartStatus& status)
{
    return json::write_record(status);
}

Result<std::string> build_autostart_command(const std::filesystem::path& program)
{
    const std::string path = program.string();
    if (path.empty() || !decode_utf8(path))
        return fail(std::string(kBadProgramPathText));
    std::string quoted = "\"";
    for (char c : path) {
        switch (c) {
        case '\0':
        case '\n':
        case '\r':
            return fail(std::string(kBadProgramPathText));
        case '"':
        case '`':
        case '$':
        case '\\':
            // For example `/opt/50% $x` becomes `"/opt/50%% \$x" --autostart`.
            quoted += '\\';
            quoted += c;
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += "\" ";
    quoted += kAutostartFlag;
    return quoted;
}

Autostart::Autostart(platform::AutostartStore& store, const platform::SystemPaths& paths)
    : m_store(store)
    , m_paths(paths)
{
}

Result<AutostartStatus> Autostart::status()
{
    // The guard holds m_lock until the status is read; read_status takes no lock itself, so each
    // of its callers holds it.
    APP_ASSIGN_OR_RETURN(auto guard, m_lock.lock());
    return read_status();
}

Result<std::string> Autostart::expected_command()
{
    auto program = m_paths.executable_path();
    if (!program)
        return fail(std::string(kProgramPathUnknownPrefix) + os_text(program.error()));
    return build_autostart_command(*program);
}

Result<AutostartStatus> Autostart::read_status()
{
    auto command = m_store.read(AutostartPlace::Command);
    if (!command)
        return fail(labelled(kReadLabel, command.error()));
    // No stored command means no entry: the default status, with only `supported` true.
    if (!*command)
        return AutostartStatus {};
    const StoredValue& value = **command;
    // The command must be text whose byte count is even, since each UTF-16LE code unit takes two
    // bytes.
    if ((value.kind != StoredValue::Kind::Text && value.kind != StoredValue::Kind::ExpandableText)
        || value.bytes.size() % 2 != 0)
        return fail(std::string(kBadEntryFormatText));
    std::optional<std::string> text = utf8_from_utf16le(value.bytes);
    if (!text)
        return fail(std::string(kBadEntryEncodingText));
    // A command that is only white space counts as no entry.
    const std::string stored = trim_white_space(*text);
    if (stored.empty())
        return AutostartStatus {};

    // Built only once a non-empty entry exists; failing to learn the program's path fails the
    // whole read.
    APP_ASSIGN_OR_RETURN(std::string expected, expected_command());
    auto approval = m_store.read(AutostartPlace::Approval);
    if (!approval)
        return fail(labelled(kReadLabel, approval.error()));
    // An approval value of any kind other than binary is refused; an absent one leaves the entry
    // enabled.
    if (*approval && (*approval)->kind != StoredValue::Kind::Binary)
        return fail(std::string(kBadApprovalFormatText));

    const bool disabled = marks_disabled(*approval);
    AutostartStatus status;
    status.enabled = !disabled;
    status.disabled_by_system = disabled;
    // Paths on this system are case-sensitive: an entry naming the program in other letter case
    // starts nothing, so only the exact command counts as sound.
    status.needs_repair = stored != expected;
    return status;
}

Result<AutostartStatus> Autostart::set_enabled(bool enabled)
{
    APP_ASSIGN_OR_RETURN(auto guard, m_lock.lock());
    if (enabled) {
        APP_ASSIGN_OR_RETURN(AutostartStatus current, read_status());
        // Already enabled with the exact command: nothing is written and the current status is
        // replied.
        if (current.enabled && !current.needs_repair)
            return current;
        APP_ASSIGN_OR_RETURN(std::string command, expected_command());
        // Writes the command first, then clears the approval value, because the read-back below
        // fails unless the entry reads as enabled.
        if (auto written = m_store.write_command(utf16le_from_utf8(command)); !written)
            return fail(labelled(kSaveLabel, written.error()));
        if (auto removed = m_store.remove(AutostartPlace::Approval); !removed)
            return fail(labelled(kRemoveLabel, removed.error()));
    } else {
        // Switching off removes both places, the command first; the first failure stops the loop.
        for (AutostartPlace place : { AutostartPlace::Command, AutostartPlace::Approval })
            if (auto removed = m_store.remove(place); !removed)
                return fail(labelled(kRemoveLabel, removed.error()));
    }
    APP_ASSIGN_OR_RETURN(AutostartStatus after, read_status());
    // The status read back decides: enabling must leave an enabled entry with the exact command,
    // and disabling must leave it not enabled.
    if (after.enabled != enabled || (enabled && after.needs_repair))
        return fail(std::string(kNotAppliedText));
    return after;
}

} // namespace app::startup
