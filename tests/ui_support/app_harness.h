#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/runtime/runtime.h"
#include "platform/state/store.h"
#include "support/temp_dir.h"
#include "ui_support/frame_driver.h"

namespace kst::test {

// The application as the window shell runs it, driven headless: a store, a
// save task on its runtime, scripted file dialogs, and a workspace folder
// holding two (empty) image files. Notification queues start empty.
class AppHarness {
public:
    AppHarness();
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    FrameDriver& driver() { return *driver_; }
    AppState& state() { return app_->state(); }
    dialogs::ScriptedFileDialogs& dialogs() { return *dialogs_; }
    [[nodiscard]] const std::filesystem::path& workspace() const { return workspace_.path(); }
    LogFileInfo log_file_info;

    // One frame of Kestrane::update; `draw` is the same for the driver.
    void frame() { driver_->frame(draw); }
    std::function<void()> draw;

    // File, Open with the workspace chosen in the folder dialog.
    void open_workspace();
    // Ends the run (the shell's last save point) and starts again in a new
    // window on the same store and widget memory, as a restart does.
    void restart();

    // The messages of the queued toasts, oldest first.
    static std::vector<std::string> toast_messages();

private:
    runtime::Runtime runtime_;
    runtime::Runtime::EnterGuard entered_ = runtime_.enter();
    TempDir workspace_;
    TempDir data_;
    state::Store store_;
    dialogs::ScriptedFileDialogs* dialogs_ = nullptr;
    std::unique_ptr<FrameDriver> driver_ = std::make_unique<FrameDriver>();
    std::unique_ptr<Kestrane> app_;
};

}  // namespace kst::test
