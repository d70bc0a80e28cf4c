#pragma once

#include <filesystem>

// WebKit's own type, declared here so that this header needs no WebKit headers.
using WebKitSettings = struct _WebKitSettings; // NOLINT(bugprone-reserved-identifier)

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

// Whether WebKit paints the pages on the CPU, from the value of WEBKIT_SKIA_ENABLE_CPU_RENDERING
// (`cpu_rendering`, null when unset): WebKit does for any value but "0". The value is the one that
// prefer_cpu_painting_without_gpu set on a machine without a GPU, or the user's own either way. There
// every frame a window draws costs about as much as a busy page's, so the pages hold the pet's poses
// a few times a second instead of easing them at the display's rate.
[[nodiscard]] bool paints_pages_on_cpu(const char* cpu_rendering);

// Where the CPU draws OpenGL, an area of a page that scrolls by itself (the main window's content
// beside its side bar) is painted with the page instead of kept as a layer of its own. Every frame
// then composites one window-sized layer less: the dashboard's frame once a second costs about an
// eighth less. Scrolling is then painted by the page's own thread, which pages this light do not
// notice. A machine with a GPU keeps composited scrolling.
void paint_scrolling_with_the_page_without_gpu(WebKitSettings* settings);

} // namespace app::platform::gtk
