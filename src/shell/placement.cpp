#include "shell/placement.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace app::shell {

namespace {

struct StoredActivitySettings {
    bool enabled = true;
};

const json::RecordDecl<StoredActivitySettings>& json_record(json::Tag<StoredActivitySettings>)
{
    static const json::RecordDecl<StoredActivitySettings> decl { "StoredActivitySettings",
        { json::defaulted("enabled", &StoredActivitySettings::enabled, true) }, json::UnknownKeys::Skip };
    return decl;
}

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

Result<platform::Monitor> monitor_for(ShellState& shell, const Placement& placement)
{
    platform::WindowSystem& windows = shell.platform.windows;
    APP_ASSIGN_OR_RETURN(std::vector<platform::Monitor> monitors, windows.monitors());
    for (const platform::Monitor& m : monitors)
        if (placement.monitor && m.name == placement.monitor && m.position.x == placement.monitor_x
            && m.position.y == placement.monitor_y)
            return m;
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> primary, windows.primary_monitor());
    if (primary)
        return *primary;
    if (!monitors.empty())
        return monitors.front();
    // No monitor is reported (a display being reconfigured): a plain 1920 x 1080 screen at the origin.
    platform::Monitor fallback;
    fallback.size = { 1920, 1080 };
    fallback.work_area = { 0, 0, 1920, 1080 };
    return fallback;
}

// Free room for the pet's top-left corner along one axis of a work area.
double free_room(std::uint32_t area, std::uint32_t pet)
{
    return area > pet ? static_cast<double>(area - pet) : 0.0;
}

double clamp_fraction(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.95;
}

} // namespace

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

Placement read_placement_file(const std::filesystem::path& path)
{
    std::optional<std::string> text = read_whole_file(path);
    if (!text)
        return {};
    Result<Placement> placement = json::read_from_text<Placement>(*text);
    if (!placement)
        return {};
    placement->x_fraction = clamp_fraction(placement->x_fraction);
    placement->y_fraction = clamp_fraction(placement->y_fraction);
    return *placement;
}

bool read_idle_activity_enabled(const std::filesystem::path& path)
{
    std::optional<std::string> text = read_whole_file(path);
    if (!text)
        return true;
    Result<StoredActivitySettings> settings = json::read_from_text<StoredActivitySettings>(*text);
    return settings ? settings->enabled : true;
}

Result<void> save_window_preferences(ShellState& shell)
{
    APP_ASSIGN_OR_RETURN(auto write_guard, shell.preferences_write_lock.lock());
    std::string text;
    {
        APP_ASSIGN_OR_RETURN(auto placement, shell.placement.lock());
        json::JsonWriter writer;
        json::write_record(writer, *placement);
        text = std::move(writer).take();
    }
    std::filesystem::path tmp = shell.preferences_path;
    tmp.replace_extension(".json.tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            return fail(std::error_code(errno, std::generic_category()).message());
    }
    std::error_code error;
    // Like the databases beside it, the file is the user's alone.
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    if (error)
        return fail(error.message());
    std::filesystem::rename(tmp, shell.preferences_path, error);
    if (error)
        return fail(error.message());
    return {};
}

Result<void> place_pet_window(ShellState& shell, const Placement& placement)
{
    APP_ASSIGN_OR_RETURN(platform::Monitor monitor, monitor_for(shell, placement));
    const auto pet_w = static_cast<std::uint32_t>(std::lround(kPetWidth * monitor.scale));
    const auto pet_h = static_cast<std::uint32_t>(std::lround(kPetHeight * monitor.scale));
    const platform::PhysRect& area = monitor.work_area;
    const platform::PhysPoint position {
        area.x
            + static_cast<std::int32_t>(
                std::lround(clamp_fraction(placement.x_fraction) * free_room(area.width, pet_w))),
        area.y
            + static_cast<std::int32_t>(
                std::lround(clamp_fraction(placement.y_fraction) * free_room(area.height, pet_h))),
    };
    return shell.platform.windows.set_outer_position(kPetWindow, position);
}

Result<void> record_pet_placement(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    APP_ASSIGN_OR_RETURN(platform::PhysPoint position, windows.outer_position(kPetWindow));
    APP_ASSIGN_OR_RETURN(platform::PhysSize size, windows.outer_size(kPetWindow));
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> current, windows.current_monitor(kPetWindow));
    if (!current) {
        APP_ASSIGN_OR_RETURN(current, windows.primary_monitor());
        if (!current)
            return {};
    }
    const platform::PhysRect& area = current->work_area;
    const double room_x = free_room(area.width, size.width);
    const double room_y = free_room(area.height, size.height);
    {
        APP_ASSIGN_OR_RETURN(auto placement, shell.placement.lock());
        placement->monitor = current->name;
        placement->monitor_x = current->position.x;
        placement->monitor_y = current->position.y;
        placement->x_fraction = room_x > 0 ? clamp_fraction((position.x - area.x) / room_x) : 0.0;
        placement->y_fraction = room_y > 0 ? clamp_fraction((position.y - area.y) / room_y) : 0.0;
    }
    mark_placement_dirty(shell);
    return {};
}

void mark_placement_dirty(ShellState& shell)
{
    if (auto dirty = shell.placement_dirty_since.lock())
        **dirty = shell.platform.clock.now_monotonic();
}

} // namespace app::shell
