// Window frames and monitor work areas are kept between readings; each test shows that a change X
// reports is still seen: a window moved by another client, a work area the window manager moved.
// Runs on an X server of its own, where main() plays the part of a window manager that publishes
// a work area before GTK starts.

// clang-format off
// GoogleTest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// clang-format on

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/gtk/x11_geometry.hpp"

namespace app::platform::gtk {
namespace {

// A second connection to the server: the other client that changes things under the program.
Display* g_other = nullptr;

void publish_work_area(int x, int y, int width, int height)
{
    const std::array<long, 4> area { x, y, width, height };
    XChangeProperty(g_other, DefaultRootWindow(g_other), XInternAtom(g_other, "_NET_WORKAREA", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(area.data()), 4);
    XSync(g_other, False);
}

// The least of a window manager that GDK trusts to publish a work area.
void pretend_window_manager()
{
    const Window root = DefaultRootWindow(g_other);
    const Window check = XCreateSimpleWindow(g_other, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom check_atom = XInternAtom(g_other, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window on : { root, check })
        XChangeProperty(
            g_other, on, check_atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom supported = XInternAtom(g_other, "_NET_WORKAREA", False);
    XChangeProperty(g_other, root, XInternAtom(g_other, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&supported), 1);
    publish_work_area(0, 0, 800, 560);
}

// Runs the GTK loop until `done` holds, for up to three minutes (a loaded machine is slow).
::testing::AssertionResult pump_until(const std::string& what, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure() << "timed out waiting for " << what;
        while (gtk_events_pending() == TRUE)
            gtk_main_iteration_do(FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::testing::AssertionSuccess();
}

bool same(const GdkRectangle& a, int x, int y, int width, int height)
{
    return a.x == x && a.y == y && a.width == width && a.height == height;
}

TEST(WorkAreas, AWorkAreaTheWindowManagerMovesIsReadAgain)
{
    WorkAreas areas;
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(same(areas.of(monitor), 0, 0, 800, 560));
    EXPECT_TRUE(same(areas.of(monitor), 0, 0, 800, 560));
    publish_work_area(0, 40, 800, 520);
    EXPECT_TRUE(pump_until("the new work area", [&] { return same(areas.of(monitor), 0, 40, 800, 520); }));
}

// A shown window of 120x90 whose frame is kept, and another client that moves it.
class FrameExtentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 120, 90);
        frame.watch(window);
        gtk_widget_show(window);
        gdk = gtk_widget_get_window(window);
        ASSERT_NE(gdk, nullptr);
        ASSERT_TRUE(pump_until("the window to map", [&] { return gdk_window_is_viewable(gdk) == TRUE; }));
    }
    void TearDown() override { gtk_widget_destroy(window); }

    // Moved by the other client; GTK has read nothing of it yet.
    void move_by_other(int x, int y)
    {
        XMoveWindow(g_other, gdk_x11_window_get_xid(gdk), x, y);
        XSync(g_other, False);
    }
    bool frame_at(int x, int y) { return same(frame.of(gdk), x, y, 120, 90); }

    GtkWidget* window = nullptr;
    GdkWindow* gdk = nullptr;
    FrameExtents frame;
};

TEST_F(FrameExtentsTest, AWindowAnotherClientMovesIsReadAtItsNewPlace)
{
    move_by_other(300, 200);
    EXPECT_TRUE(pump_until("the moved frame", [&] { return frame_at(300, 200); }));
    move_by_other(20, 30);
    EXPECT_TRUE(pump_until("the frame moved back", [&] { return frame_at(20, 30); }));
}

// While the user drags a window, the window manager's last step may still be on its way when the
// button comes up: the place read then is the one in X, not the one kept from the step before.
TEST_F(FrameExtentsTest, AWindowInTheUsersHandIsReadFromXUntilTheProgramMovesIt)
{
    frame.follow_user_move();
    move_by_other(300, 200);
    EXPECT_TRUE(frame_at(300, 200));
    move_by_other(310, 220);
    EXPECT_TRUE(frame_at(310, 220));

    // The program takes the window back: its frame is kept again until X says it changed.
    frame.moved_by_program();
    EXPECT_TRUE(frame_at(310, 220));
    move_by_other(20, 30);
    EXPECT_TRUE(frame_at(310, 220));
    EXPECT_TRUE(pump_until("the moved frame", [&] { return frame_at(20, 30); }));
}

} // namespace
} // namespace app::platform::gtk

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    app::platform::gtk::g_other = XOpenDisplay(nullptr);
    if (app::platform::gtk::g_other == nullptr) {
        std::fprintf(stderr, "x11_geometry_test: cannot open the display\n");
        return 1;
    }
    app::platform::gtk::pretend_window_manager();
    gdk_set_allowed_backends("x11");
    if (gtk_init_check(&argc, &argv) == FALSE) {
        std::fprintf(stderr, "x11_geometry_test: cannot open the display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
