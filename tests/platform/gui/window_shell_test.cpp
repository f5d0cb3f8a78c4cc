/*
 * Checks that run_native, with no X11 or Wayland display available, returns a WindowSystem
 * ShellError saying GLFW could not be initialised, and never calls the factory that creates the
 * App.
 */
#include "platform/gui/window_shell.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kst::gui {
namespace {

TEST(WindowShell, WithoutADisplayItReturnsAnErrorInsteadOfCreatingTheApplication) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The factory only records that it ran; the test expects it never to be called.
    bool created = false;
    const auto result = run_native("Kestrane", [&created](CreationContext&) -> std::unique_ptr<App> {
        created = true;
        return nullptr;
    });
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(created);
    EXPECT_EQ(result.error().kind, ShellError::Kind::WindowSystem);
    EXPECT_TRUE(result.error().debug().starts_with("WindowSystem { message: \"cannot initialise GLFW: ")) << result.error().debug();
}

}  // namespace
}  // namespace kst::gui
