/*
 * Decides whether OpenGL on this machine is drawn by the CPU, and if so tunes WebKit for it:
 * environment variables set before the toolkit starts, and one feature of a view's settings turned
 * off. Both tuning functions repeat the same check of "/dev/dri" and LIBGL_ALWAYS_SOFTWARE, so
 * they agree as long as neither changes between the calls. paints_pages_on_cpu only reads the
 * variable that the first one may have set.
 */
#include "platform/gtk/software_rendering.hpp"

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <webkit2/webkit2.h>

namespace app::platform::gtk {

namespace {

// Mesa reads its boolean variables this way: anything but these means no.
bool mesa_true(const char* value)
{
    if (value == nullptr)
        return false;
    constexpr std::array<std::string_view, 4> kTrue { "1", "true", "y", "yes" };
    for (std::string_view yes : kTrue) {
        // The match is exact and case-sensitive, so "TRUE" or " 1" counts as no.
        if (value == yes)
            return true;
    }
    return false;
}

bool has_render_node(const std::filesystem::path& dri_dir)
{
    std::error_code error;
    // A missing or unreadable directory sets `error` and ends the loop at once, so it counts as no
    // render node, and so as drawing in software.
    for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

} // namespace

bool draws_in_software(const std::filesystem::path& dri_dir, const char* always_software)
{
    // The variable alone is enough: a render node does not outweigh it.
    return mesa_true(always_software) || !has_render_node(dri_dir);
}

void prefer_cpu_painting_without_gpu()
{
    if (!draws_in_software("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")))
        return;
    // setenv with overwrite 0 keeps a value the user chose. It runs before the toolkit, so before
    // any thread that could read the environment.
    (void)setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0); // NOLINT(concurrency-mt-unsafe)
    (void)setenv("LP_NUM_THREADS", "2", 0); // NOLINT(concurrency-mt-unsafe)
}

bool paints_pages_on_cpu(const char* cpu_rendering)
{
    // Only the exact text "0" turns it off, so an empty value counts as on.
    return cpu_rendering != nullptr && std::string_view(cpu_rendering) != "0";
}

void paint_scrolling_with_the_page_without_gpu(WebKitSettings* settings)
{
    if (!draws_in_software("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")))
        return;
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        // If no feature has this identifier, the settings stay as they were. The feature pointers
        // belong to the list, which is released only after the loop.
        if (std::string_view(webkit_feature_get_identifier(feature)) == "AsyncOverflowScrolling")
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

} // namespace app::platform::gtk
