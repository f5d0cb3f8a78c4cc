/*
 * Lays out the metadata editor as one group padded by vertical space: a heading, the UUID as plain
 * text, then name and description fields that write straight into the referenced strings.
 */
#include "widgets/metadata_manager.h"

#include <imgui.h>

#include "platform/gui/items.h"

namespace kst::widgets {
namespace {

constexpr float kSpace = 10.0F;
constexpr int kDescriptionRows = 4;

void vertical_space() { ImGui::Dummy(ImVec2(0.0F, kSpace)); }

}  // namespace

void MetadataManager::ui() {
    vertical_space();
    ImGui::BeginGroup();
    vertical_space();
    gui::label("Metadata");

    gui::label("UUID:");
    ImGui::SameLine();
    gui::label(uuid.to_string());

    ImGui::AlignTextToFramePadding();
    gui::label("Experiment Name:");
    ImGui::SameLine();
    gui::text_field("##name", name);

    ImGui::AlignTextToFramePadding();
    gui::label("Description:");
    ImGui::SameLine();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Four text lines plus the frame's top and bottom padding; with a 13-point line and 3-point
    // padding that is 4*13+6 = 58 points.
    const float rows_height = ImGui::GetTextLineHeight() * kDescriptionRows + 2.0F * style.FramePadding.y;
    gui::text_field_multiline("##description", description, ImVec2(ImGui::CalcItemWidth(), rows_height));

    vertical_space();
    ImGui::EndGroup();
    vertical_space();
}

}  // namespace kst::widgets
