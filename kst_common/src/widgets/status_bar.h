#pragma once

#include <imgui.h>

#include "image_processing/band_detection_model.h"
#include "models/app_stats.h"
#include "platform/time.h"

namespace kst::widgets {

// The colours of the status bar and the saved-state chip in the current
// theme.
struct StatusColours {
    ImVec4 error;
    ImVec4 success;
    ImVec4 information;

    static StatusColours for_theme(bool dark);
};

// How the status bar shows the band detection model.
struct ModelStateIcon {
    const char* icon;
    ImVec4 colour;
    const char* hover_text;

    friend bool operator==(const ModelStateIcon&, const ModelStateIcon&) = default;
};

// The icon for the AI feature's switch and the model's load state.
ModelStateIcon model_state_icon(bool feature_on, ModelLoadState load_state, const StatusColours& colours);

// The bottom row of the window: model state, this year's usage figures,
// the pointer position, the mean frame time and the saved-state chip.
struct StatusBar {
    const AppStats& stats;
    time::UtcTime last_change;
    time::UtcTime last_saved;

    void ui() const;
};

}  // namespace kst::widgets
