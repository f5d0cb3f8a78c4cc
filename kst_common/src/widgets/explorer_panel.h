#pragma once

#include <vector>

#include "models/image_data.h"
#include "models/tab.h"

namespace kst::widgets {

// The explorer listing in the left panel: the "Metadata" entry and the
// "Data" section with one entry per image. A click shows the entry's view
// by changing the experiment's tab, remembering the tab shown before.
struct ExplorerPanel {
    TabState& current_tab;
    const std::vector<ImageData>& images;

    void ui();
};

}  // namespace kst::widgets
