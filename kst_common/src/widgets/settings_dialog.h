#pragma once

#include "platform/gui/context.h"
#include "ui_state/settings_dialog_ui_state.h"

namespace kst::widgets {

// The settings window: the colour theme (tab Appearance) and the AI band
// detection switch (tab Features). The page builds it every frame with its
// open flag; it is drawn while the flag is on, and only its "Done" button
// turns the flag off. The tab and the theme are kept in the persisted widget
// memory, the switch in the process-wide feature settings.
struct SettingsDialog {
    bool& show_settings;
    float width = 600.0F;
    float height = 400.0F;

    void show(gui::Context& ctx);
};

}  // namespace kst::widgets
