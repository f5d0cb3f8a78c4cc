#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/context.h"
#include "platform/state/store.h"

namespace kst::gui {

// What a frame offers the application besides the GUI context.
struct Frame {
    // The persistent store, when the shell has one.
    state::Store* store = nullptr;
};

// An application the window shell runs.
class App {
public:
    virtual ~App() = default;
    // Draws one frame and applies the user's input of the frame.
    virtual void update(Context& ctx, Frame& frame) = 0;
    // Writes what the application keeps into the store. Called at every save
    // point, right before the store is written to disk.
    virtual void save(state::Store& store) { (void)store; }
    // Time between the save points while the window is open; the last save
    // point is when the window closes.
    [[nodiscard]] virtual std::chrono::seconds auto_save_interval() const { return std::chrono::seconds(30); }
};

// What the application's creator gets: the GUI context (its widget memory
// already restored) and the store, when the shell has one.
struct CreationContext {
    Context& ctx;
    state::Store* store = nullptr;
};

using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;

// Why the shell could not run.
struct ShellError {
    enum class Kind { WindowSystem, Window, GlContext };
    Kind kind = Kind::WindowSystem;
    std::string message;

    // Kind { message: "..." } with the message quoted and escaped, for the
    // program's error line.
    [[nodiscard]] std::string debug() const;
};

// Opens a window titled `app_name`, creates the application in it and runs
// the frame loop until the user closes the window. A frame is drawn on
// input, and otherwise after the delay the application asked for, at most
// one second. The store lives in state::store_file(app_name) and holds
// the application's entries and the persisted widget memory; it is written
// at every save point.
std::expected<void, ShellError> run_native(std::string_view app_name, const AppCreator& create);

// The store key under which the shell keeps the persisted widget memory.
inline constexpr std::string_view kWidgetMemoryKey = "widget_memory";

}  // namespace kst::gui
