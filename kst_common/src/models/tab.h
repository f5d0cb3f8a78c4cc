#pragma once

#include <cstdint>
#include <string_view>

namespace kst {

// The categories of the experiment view's tabs; the numbers are the ordinals
// the change-detection hash uses.
enum class TabCategory : std::uint8_t { Metadata = 0, Design = 1, Data = 2, Analysis = 3, Settings = 4 };

std::string_view tab_category_name(TabCategory category);

// The shown tab of the experiment view and the one shown before it.
struct TabState {
    std::uint64_t ind = 0;  // with Data: index of the shown image
    TabCategory category = TabCategory::Metadata;
    std::uint64_t last_ind = 0;
    TabCategory last_category = TabCategory::Metadata;

    friend bool operator==(const TabState&, const TabState&) = default;
};

}  // namespace kst
