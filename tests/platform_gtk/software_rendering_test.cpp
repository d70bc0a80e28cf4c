// Which machines the program treats as drawing OpenGL on the CPU, and that the painting settings it
// chooses there never replace the user's own.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/gtk/software_rendering.hpp"

namespace app::platform::gtk {
namespace {

namespace fs = std::filesystem;

class SoftwareRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        dri = fs::path(::testing::TempDir()) / ("dri-" + std::to_string(::getpid()));
        fs::remove_all(dri);
        fs::create_directories(dri);
    }
    void TearDown() override { fs::remove_all(dri); }

    void add(const char* name) const { std::ofstream(dri / name).put('\n'); }

    fs::path dri;
};

TEST_F(SoftwareRendering, OnlyARenderNodeMeansAGpuUnlessMesaIsToldOtherwise)
{
    EXPECT_TRUE(draws_in_software(dri / "missing", nullptr));
    EXPECT_TRUE(draws_in_software(dri, nullptr));
    add("card0"); // a display controller alone draws nothing
    EXPECT_TRUE(draws_in_software(dri, nullptr));
    add("renderD128");
    EXPECT_FALSE(draws_in_software(dri, nullptr));
    for (const char* yes : { "1", "true", "y", "yes" })
        EXPECT_TRUE(draws_in_software(dri, yes)) << yes;
    for (const char* no : { "0", "false", "", "no" })
        EXPECT_FALSE(draws_in_software(dri, no)) << no;
}

TEST(SoftwareRenderingEnvironment, PagesArePaintedOnTheCpuForAnyValueButZero)
{
    EXPECT_FALSE(paints_pages_on_cpu(nullptr));
    EXPECT_FALSE(paints_pages_on_cpu("0"));
    for (const char* yes : { "1", "yes" })
        EXPECT_TRUE(paints_pages_on_cpu(yes)) << yes;
}

TEST(SoftwareRenderingEnvironment, AValueTheUserSetStays)
{
    // The test machines have no GPU, like the machines this choice is for.
    if (!draws_in_software("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")))
        GTEST_SKIP() << "this machine has a GPU render node";
    ASSERT_EQ(setenv("LP_NUM_THREADS", "5", 1), 0);
    ASSERT_EQ(unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), 0);
    prefer_cpu_painting_without_gpu();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");
    EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1");
    ASSERT_EQ(unsetenv("LP_NUM_THREADS"), 0);
    prefer_cpu_painting_without_gpu();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "2");
}

} // namespace
} // namespace app::platform::gtk
