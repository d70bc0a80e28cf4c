/*
 * Stores and applies the pet window's placement. A Placement names the monitor by name and origin
 * and holds the pet's position as fractions of the work area's free room. record_pet_placement
 * derives those fractions from the window, place_pet_window turns them back into pixels on the
 * best-matching monitor, and save_window_preferences writes them through a temporary file and a
 * rename. A drag runs start_pet_drag, the system move and then finish_pet_drag, which clamps the
 * pet onto a work area, records the placement and marks it dirty for the delayed save. Each
 * placement step ends by re-placing the hover panel.
 */
#include "shell/placement.hpp"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/json/float_format.hpp"
#include "base/json/writer.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/placement_json.hpp"
#include "shell/shell.hpp"
#include "shell/window_math.hpp"

namespace app::shell {

namespace {

// The idle-wandering settings file. A missing key means enabled, and unknown keys are skipped.
struct StoredActivitySettings {
    bool enabled = true;
};

const json::RecordDecl<StoredActivitySettings>& json_record(json::Tag<StoredActivitySettings>)
{
    static const json::RecordDecl<StoredActivitySettings> decl { "StoredActivitySettings",
        { json::defaulted("enabled", &StoredActivitySettings::enabled, true) }, json::UnknownKeys::Skip };
    return decl;
}

// Gives nothing when the file cannot be opened or a read error occurs; an empty file gives an
// empty text.
std::optional<std::string> read_whole_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(text).str();
}

// A non-finite fraction falls back to 0.95, the same value the file's defaults use; finite values
// are clamped to 0 through 1.
double clamp_fraction(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.95;
}

std::int32_t saturating_i32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The free room of one axis: the area less the pet, never below zero.
std::uint32_t free_room(std::uint32_t area, std::uint32_t pet)
{
    return area > pet ? area - pet : 0;
}

// The difference is taken in 64 bits, so even the two int32 extremes give 4294967295 instead of
// overflowing.
std::uint64_t axis_distance(std::int32_t a, std::int32_t b)
{
    const std::int64_t d = std::int64_t { a } - std::int64_t { b };
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

// NaN gives 0, and rounded values beyond the int32 range saturate to its ends.
std::int32_t round_i32(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace

// A missing monitor means none was recorded. Missing fractions put the pet 95 percent of the free
// room across and down, near the right and bottom edges of the work area.
const json::RecordDecl<Placement>& json_record(json::Tag<Placement>)
{
    static const json::RecordDecl<Placement> decl { "Placement",
        {
            json::optional("monitor", &Placement::monitor),
            json::defaulted("monitorX", &Placement::monitor_x, 0),
            json::defaulted("monitorY", &Placement::monitor_y, 0),
            json::defaulted("xFraction", &Placement::x_fraction, 0.95),
            json::defaulted("yFraction", &Placement::y_fraction, 0.95),
            json::defaulted("visible", &Placement::visible, true),
        },
        json::UnknownKeys::Skip };
    return decl;
}

// A missing, unreadable or invalid file falls back to the default Placement, and the reason is not
// reported.
Placement read_placement_file(const std::filesystem::path& path)
{
    std::optional<std::string> text = read_whole_file(path);
    if (!text)
        return {};
    Result<Placement> placement = json::read_from_text<Placement>(*text);
    return placement ? *placement : Placement {};
}

// A missing or invalid file means wandering is enabled.
bool read_idle_activity_enabled(const std::filesystem::path& path)
{
    std::optional<std::string> text = read_whole_file(path);
    if (!text)
        return true;
    Result<StoredActivitySettings> settings = json::read_from_text<StoredActivitySettings>(*text);
    return settings ? settings->enabled : true;
}

// The file's JSON is written by hand with a fixed key order; the monitor name goes through
// append_string_literal.
std::string write_placement_file_text(const Placement& placement)
{
    std::string out = "{\n  \"monitor\": ";
    if (placement.monitor)
        json::append_string_literal(out, *placement.monitor);
    else
        out += "null";
    out += ",\n  \"monitorX\": " + std::to_string(placement.monitor_x);
    out += ",\n  \"monitorY\": " + std::to_string(placement.monitor_y);
    out += ",\n  \"xFraction\": " + json::format_double(placement.x_fraction, json::WholeValues::Bare);
    out += ",\n  \"yFraction\": " + json::format_double(placement.y_fraction, json::WholeValues::Bare);
    out += ",\n  \"visible\": ";
    out += placement.visible ? "true" : "false";
    out += "\n}";
    return out;
}

// The text is written to a temporary file beside the target and then renamed over it, so the
// target is replaced in one step. A failure part way leaves the temporary file behind, and the
// next save truncates it.
Result<void> write_preference_file(const std::filesystem::path& path, std::string_view text)
{
    const std::filesystem::path tmp = std::filesystem::path(path).concat(".tmp");
    // The message is built from errno at the moment of the call. Each failure path therefore
    // builds it before close, which could otherwise change errno.
    auto os_error = [] { return fail(std::error_code(errno, std::generic_category()).message()); };
    // Created private to the user, like the databases beside it; an existing temporary file left by
    // an earlier failure is truncated and made private again.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return os_error();
    // The mode given to open only applies on creation and is reduced by the umask, so fchmod also
    // makes an existing temporary file private.
    if (::fchmod(fd, 0600) != 0) {
        auto error = os_error();
        ::close(fd);
        return error;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried, and a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            auto error = os_error();
            ::close(fd);
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    // The rename must never publish a file whose bytes are still only in memory.
    if (::fsync(fd) != 0) {
        auto error = os_error();
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0)
        return os_error();
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return os_error();
    return {};
}

Result<void> save_window_preferences(ShellState& shell)
{
    // The write lock keeps two saves from sharing the temporary file at once. The placement lock
    // is held only while the text is rendered, not during the disk work.
    APP_ASSIGN_OR_RETURN(auto write_guard, shell.preferences_write_lock.lock());
    std::string text;
    {
        APP_ASSIGN_OR_RETURN(auto placement, shell.placement.lock());
        text = write_placement_file_text(*placement);
    }
    return write_preference_file(shell.preferences_path, text);
}

// Among monitors whose name equals the recorded one, the nearest origin by summed axis distance
// wins, and on a tie the first one listed wins. Failing that, the primary monitor is used, then
// the first listed. A list that cannot be read gives nothing.
std::optional<platform::Monitor> choose_placement_monitor(ShellState& shell, const Placement& placement)
{
    const platform::WindowSystem& windows = shell.platform.windows;
    Result<std::vector<platform::Monitor>> monitors = windows.monitors();
    if (!monitors)
        return std::nullopt;
    const platform::Monitor* best = nullptr;
    std::uint64_t best_distance = 0;
    for (const platform::Monitor& m : *monitors) {
        // These are optional comparisons, so a monitor without a name matches a placement that
        // recorded none.
        if (m.name != placement.monitor)
            continue;
        const std::uint64_t distance
            = axis_distance(m.position.x, placement.monitor_x) + axis_distance(m.position.y, placement.monitor_y);
        if (best == nullptr || distance < best_distance) {
            best = &m;
            best_distance = distance;
        }
    }
    if (best != nullptr)
        return *best;
    // An error from reading the primary monitor is treated the same as having no primary monitor.
    if (Result<std::optional<platform::Monitor>> primary = windows.primary_monitor(); primary && *primary)
        return **primary;
    if (!monitors->empty())
        return monitors->front();
    return std::nullopt;
}

Result<void> place_pet_window(ShellState& shell, const Placement& placement)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return fail(std::string(poison_text::kShell));
    const std::optional<platform::Monitor> monitor = choose_placement_monitor(shell, placement);
    if (!monitor) {
        // Nothing to place the pet on (a display being reconfigured): it keeps its spot for now.
        (void)place_hover_window(shell);
        return {};
    }
    // The position below is computed from this scaled size, not from the window's current size.
    const platform::PhysSize size { scaled_u32(kPetWidth, monitor->scale), scaled_u32(kPetHeight, monitor->scale) };
    APP_TRY(windows.set_outer_size(kPetWindow, size));
    const platform::PhysRect& area = monitor->work_area;
    const double fx = clamp_fraction(placement.x_fraction);
    const double fy = clamp_fraction(placement.y_fraction);
    // Example: a work area at x 0 with width 1920 and a pet width of 200 gives a free room of
    // 1720; a fraction of 0.95 puts the pet at x 1634.
    const platform::PhysPoint position {
        saturating_i32(std::int64_t { area.x } + round_i32(fx * free_room(area.width, size.width))),
        saturating_i32(std::int64_t { area.y } + round_i32(fy * free_room(area.height, size.height))),
    };
    APP_TRY(windows.set_outer_position(kPetWindow, position));
    return place_hover_window(shell);
}

Result<void> keep_pet_on_screen(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return {};
    APP_ASSIGN_OR_RETURN(platform::PhysPoint position, windows.outer_position(kPetWindow));
    APP_ASSIGN_OR_RETURN(platform::PhysSize size, windows.outer_size(kPetWindow));
    // With an empty monitor list the pet stays where it is, but the hover panel is still
    // re-placed.
    APP_ASSIGN_OR_RETURN(std::vector<platform::Monitor> monitors, windows.monitors());
    if (!monitors.empty()) {
        const platform::Monitor* best = &monitors.front();
        std::uint64_t best_area = 0;
        const std::int64_t x = position.x;
        const std::int64_t y = position.y;
        for (const platform::Monitor& m : monitors) {
            const platform::PhysRect& a = m.work_area;
            // This is the width of the intersection of the pet and the work area. Example: area 0
            // to 1920 and pet 1800 to 2000 give 120. A gap gives zero or less, which the next step
            // counts as no overlap.
            const std::int64_t ow = std::min<std::int64_t>(std::int64_t { a.x } + a.width, x + size.width)
                - std::max<std::int64_t>(a.x, x);
            const std::int64_t oh = std::min<std::int64_t>(std::int64_t { a.y } + a.height, y + size.height)
                - std::max<std::int64_t>(a.y, y);
            const std::uint64_t overlap
                = static_cast<std::uint64_t>(ow < 1 ? 0 : ow) * static_cast<std::uint64_t>(oh < 1 ? 0 : oh);
            // ">=" so that on equal overlaps the later monitor wins, and a pet that overlaps no work
            // area at all goes to the last one.
            if (overlap >= best_area) {
                best = &m;
                best_area = overlap;
            }
        }
        const platform::PhysRect& area = best->work_area;
        // The pet is moved only when clamp_into changes its position.
        const platform::PhysPoint target { clamp_into(position.x, area.x, area.width, size.width),
            clamp_into(position.y, area.y, area.height, size.height) };
        if (target != position)
            APP_TRY(windows.set_outer_position(kPetWindow, target));
    }
    return place_hover_window(shell);
}

Result<void> record_pet_placement(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return fail(std::string(poison_text::kShell));
    APP_ASSIGN_OR_RETURN(platform::PhysPoint position, windows.outer_position(kPetWindow));
    APP_ASSIGN_OR_RETURN(platform::PhysSize size, windows.outer_size(kPetWindow));
    // Without a current monitor the stored placement is left unchanged, but it is still marked
    // dirty below.
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> current, windows.current_monitor(kPetWindow));
    {
        APP_ASSIGN_OR_RETURN(auto placement, shell.placement.lock());
        if (current) {
            const platform::PhysRect& area = current->work_area;
            // A pet as wide as the work area (or wider) divides by one, never by zero.
            const double room_x = std::max<double>(free_room(area.width, size.width), 1);
            const double room_y = std::max<double>(free_room(area.height, size.height), 1);
            placement->monitor = current->name;
            placement->monitor_x = current->position.x;
            placement->monitor_y = current->position.y;
            // Example: work area x 0 with width 1920, pet width 200 and pet x 860 give 860 / 1720
            // = 0.5. A pet partly outside the area is recorded as sitting at the nearest edge.
            placement->x_fraction = std::clamp(
                static_cast<double>(saturating_i32(std::int64_t { position.x } - area.x)) / room_x, 0.0, 1.0);
            placement->y_fraction = std::clamp(
                static_cast<double>(saturating_i32(std::int64_t { position.y } - area.y)) / room_y, 0.0, 1.0);
        }
    }
    mark_placement_dirty(shell);
    return {};
}

void mark_placement_dirty(ShellState& shell)
{
    // Each mark restarts the session watcher's 650 ms save delay, so a run of changes is saved
    // once. If the lock fails, the mark is dropped without notice.
    if (auto dirty = shell.placement_dirty_since.lock())
        **dirty = shell.platform.clock.now_monotonic();
}

Result<void> start_pet_drag(ShellState& shell)
{
    // Wandering stops without going back to where the walk began, and the idle pause starts over.
    reset_pet_activity(shell, false, true);
    // The flag is set before the move starts. While it is set, the ticker posts finish_pet_drag
    // once the left button is up, and update_hover_window keeps the panel hidden.
    shell.dragging.store(true);
    {
        APP_ASSIGN_OR_RETURN(auto hover, shell.hover.lock());
        hover->pet = hover->pet_focus = hover->panel = false;
        // Stepping the generation drops every hover timer that is still pending.
        ++hover->generation;
    }
    hide_hover_window(shell);
    platform::WindowSystem& windows = shell.platform.windows;
    Result<void> started = windows.has_window(kPetWindow) ? windows.start_system_move(kPetWindow)
                                                          : Result<void>(fail(std::string(poison_text::kShell)));
    // When the system move cannot start, the flag is cleared so no drag is left hanging.
    if (!started)
        shell.dragging.store(false);
    return started;
}

void finish_pet_drag(ShellState& shell)
{
    // Only the first run after release acts, because the flag is cleared below; later posted runs
    // return here.
    if (!shell.dragging.load() || shell.platform.input.left_button_down())
        return;
    (void)keep_pet_on_screen(shell);
    (void)record_pet_placement(shell);
    // The flag is cleared before the hover update, which would otherwise still treat the pet as
    // being dragged.
    shell.dragging.store(false);
    // A pointer resting on the pet where it was let go, or a pinned panel, shows the panel again.
    std::uint64_t generation = 0;
    // The current generation is used so this evaluation is never dropped as stale. If the lock
    // fails, the evaluation is skipped.
    if (auto hover = shell.hover.lock())
        generation = (**hover).generation;
    else
        return;
    (void)update_hover_window(shell, generation);
}

Result<void> reset_pet_position(ShellState& shell)
{
    reset_pet_activity(shell, false, true);
    // A default Placement holds the 0.95 fractions and is visible, so the pet goes near the
    // bottom-right of the primary work area. With no primary monitor, no monitor is recorded.
    Placement placement;
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> primary, shell.platform.windows.primary_monitor());
    if (primary) {
        placement.monitor = primary->name;
        placement.monitor_x = primary->position.x;
        placement.monitor_y = primary->position.y;
    }
    {
        // The new placement is stored before the window is placed, and the pet is then made
        // visible.
        APP_ASSIGN_OR_RETURN(auto stored, shell.placement.lock());
        *stored = placement;
    }
    APP_TRY(place_pet_window(shell, placement));
    return set_pet_visible(shell, true);
}

} // namespace app::shell
