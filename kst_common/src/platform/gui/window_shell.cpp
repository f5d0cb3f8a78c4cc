#include "platform/gui/window_shell.h"

#include <algorithm>
#include <cfloat>
#include <optional>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "platform/gui/fonts.h"
#include "platform/gui/gl_textures.h"
#include "platform/gui/widget_memory_text.h"
#include "platform/log/log.h"
#include "platform/text_escape.h"

namespace kst::gui {
namespace {

constexpr std::string_view kTarget = "kst_common::platform::gui";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;
constexpr std::chrono::duration<double> kLongestWait = std::chrono::seconds(1);
// ImGui settles the effects of an input (a popup opening, a hover moving)
// within a couple of frames, so that many follow each input at once.
constexpr int kFramesAfterInput = 2;
constexpr float kClearGrey = 0.1F;

// Set by the GLFW callbacks below, which only note that input came (and
// whether the pointer is over the window). ImGui's own callbacks, installed
// after them, call them in turn.
bool input_seen = false;
bool pointer_inside = false;
// Whether a pointer button was down in the frame before.
bool button_held_before = false;

void note_input() { input_seen = true; }
void note_cursor(GLFWwindow*, double, double) { note_input(); }
void note_button(GLFWwindow*, int, int, int) { note_input(); }
void note_scroll(GLFWwindow*, double, double) { note_input(); }
void note_key(GLFWwindow*, int, int, int, int) { note_input(); }
void note_char(GLFWwindow*, unsigned int) { note_input(); }
void note_enter(GLFWwindow*, int entered) {
    pointer_inside = entered != 0;
    note_input();
}
void note_focus(GLFWwindow*, int) { note_input(); }
void note_size(GLFWwindow*, int, int) { note_input(); }
void note_refresh(GLFWwindow*) { note_input(); }

void install_input_notes(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, note_cursor);
    glfwSetMouseButtonCallback(window, note_button);
    glfwSetScrollCallback(window, note_scroll);
    glfwSetKeyCallback(window, note_key);
    glfwSetCharCallback(window, note_char);
    glfwSetCursorEnterCallback(window, note_enter);
    glfwSetWindowFocusCallback(window, note_focus);
    glfwSetFramebufferSizeCallback(window, note_size);
    glfwSetWindowRefreshCallback(window, note_refresh);
}

void log_glfw_error(int code, const char* description) {
    log::error(kTarget, "GLFW error {}: {}", code, description != nullptr ? description : "");
}

std::string last_glfw_error() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description != nullptr ? description : "no description";
}

std::unexpected<ShellError> fail(ShellError::Kind kind, std::string message) {
    return std::unexpected(ShellError{kind, std::move(message)});
}

// The pieces of the shell that need tearing down, in reverse order.
struct GlfwSession {
    ~GlfwSession() { glfwTerminate(); }
};
struct WindowOwner {
    GLFWwindow* window;
    ~WindowOwner() { glfwDestroyWindow(window); }
};
struct ImGuiOwner {
    ImGuiContext* context = ImGui::CreateContext();
    ~ImGuiOwner() { ImGui::DestroyContext(context); }
};
struct Backends {
    bool glfw = false;
    bool opengl = false;
    ~Backends() {
        if (opengl) ImGui_ImplOpenGL3_Shutdown();
        if (glfw) ImGui_ImplGlfw_Shutdown();
    }
};

std::optional<state::Store> open_store(std::string_view app_name) {
    std::optional<std::filesystem::path> file = state::store_file(app_name);
    if (!file) {
        log::warn(kTarget, "Neither XDG_DATA_HOME nor HOME is set; nothing is stored");
        return std::nullopt;
    }
    return state::Store::open(std::move(*file));
}

// ImGui's GLFW backend reads the pointer of a focused window wherever it
// is, also outside the window. There the pointer is unknown, unless a
// button pressed inside is held: the window follows a drag that leaves it
// up to the frame of the release, which ends the drag where the pointer is.
void forget_pointer_outside() {
    ImGuiIO& io = ImGui::GetIO();
    const bool held = std::ranges::any_of(io.MouseDown, [](bool down) { return down; });
    if (!pointer_inside && !held && !button_held_before) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    button_held_before = held;
}

void draw_frame(GLFWwindow* window, Context& ctx, App& app, Frame& frame, GlTextures& textures) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    forget_pointer_outside();
    ImGui::NewFrame();
    ctx.begin_frame();
    app.update(ctx, frame);
    ctx.end_frame();
    ImGui::Render();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(kClearGrey, kClearGrey, kClearGrey, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    textures.end_frame();
}

// The application's entries and the widget memory go into the store, which
// is then written to disk.
void save_point(App& app, Context& ctx, state::Store* store) {
    if (store == nullptr) return;
    app.save(*store);
    store->set_string(kWidgetMemoryKey, widget_memory_text(ctx.memory()));
    if (auto written = store->flush(); !written) {
        log::error(kTarget, "Failed to write the store {}: {}", store->file().string(), written.error().text());
    }
}

void run_loop(GLFWwindow* window, Context& ctx, App& app, state::Store* store, GlTextures& textures) {
    Frame frame{store};
    auto last_save = std::chrono::steady_clock::now();
    std::chrono::duration<double> wait{0};
    int frames_due = 0;
    while (glfwWindowShouldClose(window) == 0) {
        if (wait.count() > 0.0) glfwWaitEventsTimeout(wait.count());
        else glfwPollEvents();
        frames_due = std::exchange(input_seen, false) ? kFramesAfterInput : std::max(frames_due - 1, 0);

        draw_frame(window, ctx, app, frame, textures);
        if (glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_FALSE) glfwShowWindow(window);

        wait = frames_due > 0 ? std::chrono::duration<double>::zero()
                              : std::min(ctx.repaint_delay().value_or(kLongestWait), kLongestWait);
        const auto now = std::chrono::steady_clock::now();
        if (now - last_save >= app.auto_save_interval()) {
            save_point(app, ctx, store);
            last_save = now;
        }
    }
}

}  // namespace

std::string ShellError::debug() const {
    std::string_view name;
    switch (kind) {
        case Kind::WindowSystem: name = "WindowSystem"; break;
        case Kind::Window: name = "Window"; break;
        case Kind::GlContext: name = "GlContext"; break;
    }
    return std::string(name) + " { message: " + debug_quoted(message) + " }";
}

std::expected<void, ShellError> run_native(std::string_view app_name, const AppCreator& create) {
    glfwSetErrorCallback(log_glfw_error);
    if (glfwInit() == GLFW_FALSE) return fail(ShellError::Kind::WindowSystem, "cannot initialise GLFW: " + last_glfw_error());
    const GlfwSession session;

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Shown once the first frame is drawn, so it never appears blank.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    const std::string title(app_name);
    GLFWwindow* window = glfwCreateWindow(kDefaultWidth, kDefaultHeight, title.c_str(), nullptr, nullptr);
    if (window == nullptr) {
        return fail(ShellError::Kind::Window, "cannot create the window with an OpenGL 3.3 context: " + last_glfw_error());
    }
    const WindowOwner window_owner{window};
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    install_input_notes(window);
    pointer_inside = glfwGetWindowAttrib(window, GLFW_HOVERED) != 0;

    const ImGuiOwner imgui;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    const Fonts fonts = load_fonts(*io.Fonts);
    Backends backends;
    backends.glfw = ImGui_ImplGlfw_InitForOpenGL(window, true);
    backends.opengl = ImGui_ImplOpenGL3_Init("#version 150");
    if (!backends.glfw || !backends.opengl) return fail(ShellError::Kind::GlContext, "cannot set up OpenGL drawing");

    std::optional<state::Store> store = open_store(app_name);
    state::Store* store_ptr = store ? &*store : nullptr;
    GlTextures textures;
    Context ctx(textures, fonts);
    if (store_ptr != nullptr) restore_widget_memory(ctx.memory(), store_ptr->get_string(kWidgetMemoryKey));
    CreationContext creation{ctx, store_ptr};
    std::unique_ptr<App> app = create(creation);
    run_loop(window, ctx, *app, store_ptr, textures);
    save_point(*app, ctx, store_ptr);
    return {};
}

}  // namespace kst::gui
