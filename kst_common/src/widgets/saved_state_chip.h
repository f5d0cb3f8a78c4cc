#pragma once

#include <string>

#include <imgui.h>

#include "platform/time.h"

namespace kst::widgets {

// The status bar's last item: when the experiment was last saved, in the
// information colour while every change is saved and in the error colour
// while a change has not been written yet.
struct SavedStateChip {
    time::UtcTime last_change;
    time::UtcTime last_saved;
    ImVec4 information_colour;
    ImVec4 error_colour;

    // What the chip shows.
    struct Look {
        std::string text;
        ImVec4 colour;
        const char* hover_text;
    };
    [[nodiscard]] Look look() const;

    void ui() const;
    // Draws a look already made (the status bar measures it first).
    static void draw(const Look& shown);
};

}  // namespace kst::widgets
