/*
 * Runs the whole application headless for UI tests: the constructor installs scripted file
 * dialogs, empties the notification queues, writes two empty images into the workspace and builds
 * Kestrane against a store in a temporary folder. draw runs one update on whichever driver is
 * current; restart saves and carries the widget memory into a new driver.
 */
#include "ui_support/app_harness.h"

#include "models/alert.h"
#include "models/toast.h"

namespace kst::test {

AppHarness::AppHarness() : store_(data_.path() / "kestrane-state.txt") {
    auto scripted = std::make_unique<dialogs::ScriptedFileDialogs>();
    // The raw pointer is kept before set_file_dialogs takes ownership, so tests can queue answers.
    dialogs_ = scripted.get();
    dialogs::set_file_dialogs(std::move(scripted));
    TOASTS().lock()->clear();
    ALERTS().lock()->clear();
    workspace_.write("gel1.png");
    workspace_.write("gel2.png");
    log_file_info.dir = data_.path();
    gui::CreationContext creation{driver_->ctx(), &store_};
    app_ = std::make_unique<Kestrane>(creation, &log_file_info);
    // draw reads driver_ on each call, so it keeps working after restart swaps the driver.
    draw = [this] {
        gui::Frame frame{&store_};
        app_->update(driver_->ctx(), frame);
    };
}

AppHarness::~AppHarness() {
    app_.reset();
    dialogs::set_file_dialogs(std::make_unique<dialogs::ScriptedFileDialogs>());
}

void AppHarness::open_workspace() {
    dialogs_->push_answer(workspace_.path());
    frame();
    driver_->click_item("File", draw);
    driver_->click_item("Open", draw);
}

void AppHarness::restart() {
    app_->save(store_);
    // Copied before the old driver goes, since the new one starts with empty memory.
    const std::vector<gui::StoredRecord> memory = driver_->ctx().memory().stored_records();
    app_.reset();
    driver_ = std::make_unique<FrameDriver>();
    driver_->ctx().memory().restore(memory);
    gui::CreationContext creation{driver_->ctx(), &store_};
    app_ = std::make_unique<Kestrane>(creation, &log_file_info);
}

std::vector<std::string> AppHarness::toast_messages() {
    std::vector<std::string> messages;
    for (const state::Toast& toast : *TOASTS().lock()) messages.push_back(toast.message);
    return messages;
}

}  // namespace kst::test
