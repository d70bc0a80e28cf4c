#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app::platform {

// Positions and sizes handed to and from the platform are physical pixels, the unit in which
// monitors, work areas and stored pet placements are compared. Logical sizes appear only in
// WindowOptions, where the window system applies the monitor's scale.
struct PhysPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysPoint&, const PhysPoint&) = default;
};

struct PhysSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysSize&, const PhysSize&) = default;
};

struct PhysRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysRect&, const PhysRect&) = default;

    // Half-open on the right and bottom edges, so two monitors side by side never both claim a point.
    [[nodiscard]] bool contains(PhysPoint p) const
    {
        return std::int64_t { p.x } >= x && std::int64_t { p.x } < std::int64_t { x } + width
            && std::int64_t { p.y } >= y && std::int64_t { p.y } < std::int64_t { y } + height;
    }
};

struct Monitor {
    std::optional<std::string> name; // A connector name; not unique, and some systems give none.
    PhysPoint position;
    PhysSize size;
    PhysRect work_area; // The part not covered by panels and docks.
    double scale = 1.0; // Physical pixels per logical pixel.
    friend bool operator==(const Monitor&, const Monitor&) = default;

    [[nodiscard]] PhysRect bounds() const { return { position.x, position.y, size.width, size.height }; }
};

} // namespace app::platform
