/*
 * Draws the explorer's entries and turns a click into a tab change. The Metadata entry selects the
 * metadata category at index 0, and each image entry selects the Data category at that image's
 * index. Every change goes through select, which keeps the previous category and index beside the
 * new ones.
 */
#include "widgets/explorer_panel.h"

#include <cstddef>
#include <string>

#include <imgui.h>

#include "platform/gui/buttons.h"
#include "platform/gui/items.h"
#include "platform/log/log.h"
#include "platform/text_escape.h"

namespace kst::widgets {
namespace {

constexpr std::string_view kTarget = "kst_common::widgets::explorer_panel";

// Shows `category` at `ind`, remembering what was shown before.
void select(TabState& tab, TabCategory category, std::uint64_t ind) {
    tab.last_category = tab.category;
    tab.category = category;
    tab.last_ind = tab.ind;
    tab.ind = ind;
}

}  // namespace

void ExplorerPanel::ui() {
    if (gui::selectable("Metadata", current_tab.category == TabCategory::Metadata)) {
        log::info(kTarget, "Opening metadata tab");
        select(current_tab, TabCategory::Metadata, 0);
    }
    ImGui::Separator();
    if (gui::collapsing_header("Data", ImGuiTreeNodeFlags_DefaultOpen)) {
        for (std::size_t i = 0; i < images.size(); ++i) {
            // An image counts as shown only on the Data tab with the same index, so while the
            // Metadata tab is open no image entry is highlighted.
            const bool shown = current_tab.category == TabCategory::Data && current_tab.ind == i;
            ImGui::PushID(static_cast<int>(i));
            if (gui::selectable_text(display_text(images[i].rel_path.native()), shown)) {
                log::info(kTarget, "Opening image: {}", images[i].name);
                select(current_tab, TabCategory::Data, i);
            }
            ImGui::PopID();
        }
    }
    ImGui::Separator();
}

}  // namespace kst::widgets
