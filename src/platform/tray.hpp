#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app::platform {

struct RgbaIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows top to bottom.
};

struct TrayMenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
};

struct TrayOptions {
    std::string id;
    std::string tooltip;
    std::optional<RgbaIcon> icon; // None: the application's default icon.
    std::vector<TrayMenuItem> items;
    bool menu_on_left_click = false;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    Kind kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
};

// Both handlers run on the main thread.
using TrayIconHandler = std::function<void(const TrayIconEvent& event)>;
using TrayMenuHandler = std::function<void(const std::string& item_id)>;

// The notification-area icon and its menu. Main thread only. Every action it offers must also be
// reachable without it, since some desktops have no tray.
class Tray {
public:
    virtual ~Tray() = default;

    [[nodiscard]] virtual Result<void> create(
        const TrayOptions& options, TrayIconHandler on_icon, TrayMenuHandler on_menu)
        = 0;
    [[nodiscard]] virtual Result<void> set_item_text(std::string_view item_id, std::string_view text) = 0;
};

} // namespace app::platform
