/*
 * Maps each tab category to the name shown for it.
 */
#include "models/tab.h"

namespace kst {

std::string_view tab_category_name(TabCategory category) {
    switch (category) {
        case TabCategory::Metadata: return "Metadata";
        case TabCategory::Design: return "Design";
        case TabCategory::Data: return "Data";
        case TabCategory::Analysis: return "Analysis";
        case TabCategory::Settings: return "Settings";
    }
    // A number cast to TabCategory outside the five enumerators reads as Metadata.
    return "Metadata";
}

}  // namespace kst
