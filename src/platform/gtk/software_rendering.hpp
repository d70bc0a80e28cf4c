#pragma once

#include <filesystem>

namespace app::platform::gtk {

// Whether OpenGL on this machine is drawn by the CPU (Mesa's llvmpipe): there is no GPU render node
// under `dri_dir`, or Mesa is told to draw in software (`always_software` is the value of
// LIBGL_ALWAYS_SOFTWARE, null when unset).
[[nodiscard]] bool draws_in_software(const std::filesystem::path& dri_dir, const char* always_software);

// Call before the toolkit starts, so that the web processes inherit it. Where the CPU draws OpenGL,
// WebKit paints its pages with Skia on the CPU rather than through GL, and Mesa's rasteriser runs
// on two threads rather than one per core. Both cut what the pages' small frames cost (a countdown
// moving, a pose of the pet) by about half. A value the user set stays; a machine with a GPU is left
// as it is.
void prefer_cpu_painting_without_gpu();

} // namespace app::platform::gtk
