/*
 * Draws the status bar as one row of monospace labels: the model icon, the usage figures, the
 * pointer position, the mean frame time and the saved-state chip. Each label after the icon is
 * measured in the monospace font and placed by next_item, behind a vertical separator or on a new
 * line. Colours follow the current theme, except the fixed feature-off and loading colours.
 */
#include "widgets/status_bar.h"

#include <numeric>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "image_processing/band_detection_model.h"
#include "models/settings.h"
#include "platform/gui/context.h"
#include "platform/gui/labels.h"
#include "platform/gui/style.h"
#include "widgets/saved_state_chip.h"

namespace kst::widgets {
namespace {

// Maps 0–255 channels to ImGui's 0–1 floats, fully opaque; rgb(255, 128, 128) gives about (1.0,
// 0.502, 0.502, 1.0).
ImVec4 rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F, static_cast<float>(b) / 255.0F, 1.0F};
}

const ImVec4 kFeatureOffColour = rgb(255, 128, 128);
const ImVec4 kLoadingColour = rgb(230, 120, 0);
constexpr float kTrailingSpace = 10.0F;

// The model's load state, or "not loaded yet" while its lock is busy.
ModelLoadState model_load_state() {
    // try_lock does not wait: while the lock is held this frame shows NotLoaded rather than
    // stalling the draw.
    auto state = BAND_DETECTION_MODEL_LOAD_STATE().try_lock();
    return state ? **state : ModelLoadState::NotLoaded;
}

// The width `text` takes in the status bar's monospace font.
float monospace_width(std::string_view text) {
    ImGui::PushFont(gui::Context::current().fonts().monospace);
    const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    ImGui::PopFont();
    return width;
}

// Places the next item of the row, `width` wide, after a separator; when it
// does not fit beside the items before, it starts a new line instead, so
// that a narrow window cuts nothing off.
void next_item(float width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SameLine();
    // Room needed is item spacing on both sides of the separator, one point for the separator,
    // plus the item; spacing 8 and width 100 need 8*2+1+100 = 117 points.
    if (ImGui::GetContentRegionAvail().x < 2.0F * style.ItemSpacing.x + 1.0F + width) {
        ImGui::NewLine();
        return;
    }
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
}

// A label of the row after the ones before it.
void item(const std::string& text, ImVec4 colour, const char* tooltip = nullptr) {
    next_item(monospace_width(text));
    gui::monospace_label(text, colour, tooltip);
}

std::string pointer_text() {
    if (!ImGui::IsMousePosValid()) return "Pointer Position: N/A";
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    return fmt::format("Pointer Position: {:.1f}, {:.1f}", pointer.x, pointer.y);
}

std::string frame_time_text(const std::vector<double>& frame_times) {
    // An empty list would divide by zero below.
    if (frame_times.empty()) return "Mean CPU Usage: N/A ms / frame";
    const double sum = std::accumulate(frame_times.begin(), frame_times.end(), 0.0);
    // Arithmetic mean: frame times 16.0 and 18.0 give 17.00 ms.
    return fmt::format("Mean CPU Usage: {:.2f} ms / frame", sum / static_cast<double>(frame_times.size()));
}

}  // namespace

StatusColours StatusColours::for_theme(bool dark) {
    if (dark) return {rgb(255, 128, 128), rgb(144, 238, 144), rgb(173, 216, 230)};
    return {rgb(139, 0, 0), rgb(0, 100, 0), rgb(0, 0, 139)};
}

ModelStateIcon model_state_icon(bool feature_on, ModelLoadState load_state, const StatusColours& colours) {
    // The feature switch wins over the load state: when off, the model's state is not shown.
    if (!feature_on) return {"\u2716", kFeatureOffColour, "AI band detection is disabled in settings"};
    switch (load_state) {
        // NotLoaded falls through to the "?" icon below, as would any value outside the listed
        // ones.
        case ModelLoadState::NotLoaded: break;
        case ModelLoadState::Loading: return {"\u29D7", kLoadingColour, "Band detection model loading"};
        case ModelLoadState::Loaded: return {"\u25CF", colours.success, "Band detection model loaded"};
        case ModelLoadState::Failed:
            return {"\u2716", colours.error, "Failed to load band detection model. Expect reduced functionality."};
    }
    return {"?", colours.error, "Band detection model state unknown. Expect reduced functionality."};
}

void StatusBar::ui() const {
    const StatusColours colours = StatusColours::for_theme(gui::style_is_dark());
    const ModelStateIcon icon =
        model_state_icon(settings::feature_enabled(Feature::AiBandDetection), model_load_state(), colours);
    gui::monospace_label(icon.icon, icon.colour, icon.hover_text);
    // The total stored at load plus this session's runtime, so the figure grows while the app
    // runs.
    item(fmt::format("Runtime: {:.2f} hrs", stats.runtime_at_load + stats.session_runtime()), colours.information,
         "Cumulative runtime of the application on this machine in hours for the year.");
    item(fmt::format("Experiments Created: {}", stats.new_experiment_count), colours.success,
         "Cumulative number of experiments created by this application on this machine for the year.");
    item(fmt::format("Images Created: {}", stats.new_image_count), colours.information,
         "Cumulative number of images loaded by this application on this machine for the first time for the "
         "year.");
    item(pointer_text(), colours.success);
    item(frame_time_text(stats.frame_times), colours.information,
         "Average time to render a frame in milliseconds. A reasonable 60 frames per second would take ~16ms.");
    // The look is built once, so the measured width and the drawn text are the same string.
    const SavedStateChip::Look chip =
        SavedStateChip{last_change, last_saved, colours.information, colours.error}.look();
    // The trailing space is reserved with the chip, so a wrap moves both to the new line together.
    next_item(monospace_width(chip.text) + kTrailingSpace);
    SavedStateChip::draw(chip);
    ImGui::SameLine(0.0F, 0.0F);
    // Ten points of empty space right after the chip, with no item spacing, keep it off the right
    // edge.
    ImGui::Dummy(ImVec2(kTrailingSpace, 0.0F));
}

}  // namespace kst::widgets
